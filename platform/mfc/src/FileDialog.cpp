#include "platform/mfc/FileDialog.h"

#include <algorithm>
#include <cstring>

namespace {

INT_PTR CallCommonDialog(BOOL bOpenFileDialog, OPENFILENAMEA& ofn)
{
    const BOOL chosen = bOpenFileDialog ? ::GetOpenFileNameA(&ofn) : ::GetSaveFileNameA(&ofn);
    if (chosen) {
        return IDOK;
    }
    // No extended error means the user cancelled; anything else (a name too long for the
    // buffer, a dialog that could not be made) is a failure the caller should see.
    return ::CommDlgExtendedError() == 0 ? IDCANCEL : -1;
}

CFileDialog::SystemCall g_systemCall = &CallCommonDialog;

// "Text|*.txt||" to "Text\0*.txt\0\0": the system's list of pairs ends with an empty string.
std::string DoubleNullFilter(const char* filter)
{
    std::string converted = filter;
    std::replace(converted.begin(), converted.end(), '|', '\0');
    // A filter without its closing "||" still ends in the empty string the system looks
    // for; after a closed one the extra nulls are never read.
    converted.append(2, '\0');
    return converted;
}

} // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog)
{
    m_pParentWnd = pParentWnd;
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.hInstance = ::GetModuleHandle(nullptr);
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
    if (lpszDefExt != nullptr) {
        m_strDefExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_strDefExt.c_str();
    }
    if (lpszFileName != nullptr) {
        const size_t length = std::strlen(lpszFileName);
        m_nameFits = length < sizeof m_szFileName;
        if (m_nameFits) {
            std::memcpy(m_szFileName, lpszFileName, length + 1);
        }
    }
    if (lpszFilter != nullptr) {
        m_strFilter = DoubleNullFilter(lpszFilter);
        m_ofn.lpstrFilter = m_strFilter.c_str();
    }
}

CFileDialog::SystemCall CFileDialog::SetSystemCall(SystemCall call)
{
    const SystemCall previous = g_systemCall;
    g_systemCall = call != nullptr ? call : &CallCommonDialog;
    return previous;
}

INT_PTR CFileDialog::DoModal()
{
    if (!m_nameFits) {
        return -1; // an initial name the dialog cannot hold is refused, not cut short
    }
    m_ofn.hwndOwner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    return g_systemCall(m_bOpenFileDialog, m_ofn);
}

std::string CFileDialog::GetPathName() const
{
    return m_ofn.lpstrFile != nullptr ? m_ofn.lpstrFile : "";
}

std::string CFileDialog::GetFileName() const
{
    const std::string path = GetPathName();
    const size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CFileDialog::GetFileExt() const
{
    const std::string name = GetFileName();
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string CFileDialog::GetFileTitle() const
{
    const std::string name = GetFileName();
    return name.substr(0, name.rfind('.'));
}
IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

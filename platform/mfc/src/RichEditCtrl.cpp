/*
 * Wraps a rich edit control: Create makes sure the control's library is loaded before making the
 * window, the selection and default-format methods fill the structure and send the matching EM_
 * message, and StreamIn from memory feeds a string_view to the control through a read callback.
 */
#include "platform/mfc/RichEditCtrl.h"

#include <algorithm>
#include <cstring>

namespace {

// Where StreamIn from memory has got to; the control pulls the bytes in pieces.
struct MemorySource {
    std::string_view rest;
};

DWORD CALLBACK ReadFromMemory(DWORD_PTR cookie, LPBYTE buffer, LONG bytesWanted, LONG* bytesRead)
{
    auto* const source = reinterpret_cast<MemorySource*>(cookie);
    // A negative request counts as zero; e.g. 10 bytes left and 4096 wanted hands over 10, and the
    // next call reports 0 bytes, which ends the stream.
    const size_t count = std::min(source->rest.size(), static_cast<size_t>(std::max(bytesWanted, LONG{0})));
    std::memcpy(buffer, source->rest.data(), count);
    source->rest.remove_prefix(count);
    *bytesRead = static_cast<LONG>(count);
    return 0;
}

} // namespace

BOOL AfxInitRichEdit2()
{
    // Kept for the life of the process: every control of its classes needs it.
    static const HMODULE library = ::LoadLibraryA("riched20.dll");
    return library != nullptr;
}

BOOL CRichEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return AfxInitRichEdit2() && CWnd::Create(RICHEDIT_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CRichEditCtrl::SetSel(long nStartChar, long nEndChar)
{
    CHARRANGE range = {nStartChar, nEndChar};
    SetSel(range);
}

void CRichEditCtrl::GetSel(long& nStartChar, long& nEndChar) const
{
    CHARRANGE range = {};
    SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    nStartChar = range.cpMin;
    nEndChar = range.cpMax;
}

BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT& cf)
{
    // cbSize is set here so callers need not set it.
    cf.cbSize = sizeof cf;
    return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)));
}

DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT& cf) const
{
    cf.cbSize = sizeof cf;
    return static_cast<DWORD>(SendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)));
}

long CRichEditCtrl::StreamIn(int nFormat, EDITSTREAM& es)
{
    return static_cast<long>(SendMessage(EM_STREAMIN, static_cast<WPARAM>(nFormat), reinterpret_cast<LPARAM>(&es)));
}

long CRichEditCtrl::StreamOut(int nFormat, EDITSTREAM& es)
{
    return static_cast<long>(SendMessage(EM_STREAMOUT, static_cast<WPARAM>(nFormat), reinterpret_cast<LPARAM>(&es)));
}

long CRichEditCtrl::StreamIn(int nFormat, std::string_view data)
{
    MemorySource source = {data};
    EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&source), 0, &ReadFromMemory};
    const long read = StreamIn(nFormat, stream);
    // dwError starts at 0; anything the stream leaves there turns the result into -1.
    return stream.dwError == 0 ? read : -1;
}
IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

// The common open and save dialogs, MFC's way: a filter written "Text|*.txt||", a default
// extension, an initial name, OPENFILENAME flags and the chosen path afterwards.
#pragma once

#include "platform/mfc/Dialog.h"

#include <commdlg.h>

#include <string>

class CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)

public:
    // lpszFilter: pairs of description and pattern, each followed by '|', ended by "||".
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr);

    // IDOK with the chosen path, IDCANCEL when the user closed the dialog, and -1 when
    // it could not be shown or could not return the choice (MFC says IDCANCEL there too).
    INT_PTR DoModal() override;

    std::string GetPathName() const;
    // The path's last component, its extension (without the dot), its name without it.
    std::string GetFileName() const;
    std::string GetFileExt() const;
    std::string GetFileTitle() const;

    // The system call, replaceable so a test can see what would be asked and answer it.
    // It returns IDOK, IDCANCEL or -1 as DoModal does; returns the call it replaced.
    using SystemCall = INT_PTR (*)(BOOL bOpenFileDialog, OPENFILENAMEA& ofn);
    static SystemCall SetSystemCall(SystemCall call);

    OPENFILENAMEA m_ofn = {};

protected:
    BOOL m_bOpenFileDialog;

private:
    std::string m_strFilter;  // the double-null form the system reads
    std::string m_strDefExt;
    bool m_nameFits = true;
    char m_szFileName[MAX_PATH] = {};
    char m_szFileTitle[MAX_PATH] = {};
};

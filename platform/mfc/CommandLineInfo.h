// The program's command line: split as Windows programs split theirs, and each parameter
// handed to a parser object that derived classes extend with their own flags.
#pragma once

#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"

#include <vector>

class CCommandLineInfo : public CObject {
public:
    // What the shell asked the program to do.
    enum ShellCommand {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister,
        FileNothing = -1,
    };

    CCommandLineInfo() = default;

    // One parameter: its text without the leading '/' or '-' when bFlag, and whether it is
    // the last one. The base knows the shell's flags (p, pt, dde, Embedding, Automation,
    // Register, Regserver, Unregister, Unregserver; any case) and takes the first plain
    // parameter as the file name (after /pt also the printer, driver and port); other
    // flags are left to derived classes.
    virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    ShellCommand m_nShellCommand = FileNew;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;

protected:
    void ParseParamFlag(const char* pszParam);
    void ParseParamNotFlag(const char* pszParam);
    void ParseLast(BOOL bLast);
};

// The parameters of a command line that holds no program name, split by the C run-time's
// rules: white space separates, double quotes group and are dropped (a doubled quote inside
// quotes is one quote), and backslashes are literal unless they precede a quote, where
// each pair gives one backslash and an odd one out makes the quote literal.
std::vector<CString> AfxCommandLineToArgv(LPCSTR lpszArgs);
// The parameters part of a whole command line: after the program name (whose quotes only
// group, backslashes there are part of the path) and the white space that follows it.
LPCSTR AfxSkipProgramName(LPCSTR lpszCommandLine);

/*
 * Splits a command line into parameters and fills CCommandLineInfo from them. AfxSkipProgramName
 * steps past the program's name. AfxCommandLineToArgv reads each later parameter through ReadParam
 * and ReadBackslashes. ParseParam sorts one parameter as a flag or not, and on the last one it
 * settles the shell command and the splash setting.
 */
#include "platform/mfc/CommandLineInfo.h"

namespace {

bool IsBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

bool Is(const char* pszParam, const char* name)
{
    return lstrcmpiA(pszParam, name) == 0;
}

// Reads one run of backslashes at p and what it means; p ends past what was consumed.
void ReadBackslashes(const char*& p, std::string& arg)
{
    size_t count = 0;
    for (; *p == '\\'; ++p) {
        ++count;
    }
    // Backslashes not followed by a quote stay as they are, so a\\b keeps both.
    if (*p != '"') {
        arg.append(count, '\\');
        return;
    }
    // Before a quote, each pair becomes one backslash and an odd one left over escapes the quote.
    // Three backslashes and a quote give one backslash and a literal quote; four give two
    // backslashes and leave the quote to ReadParam.
    arg.append(count / 2, '\\');
    if (count % 2 == 1) {
        arg += '"';
        ++p;
    } // else the quote opens or closes a quoted part, read by the caller
}

// One parameter starting at p (not blank, not the end); p ends past it.
CString ReadParam(const char*& p)
{
    std::string arg;
    bool quoted = false;
    // Blanks end the parameter only outside quotes, so "a b" is read as one parameter, a b.
    while (*p != '\0' && (quoted || !IsBlank(*p))) {
        if (*p == '\\') {
            ReadBackslashes(p, arg);
        } else if (*p == '"') {
            // Inside quotes, two quotes in a row add one literal quote and stay quoted: "x""y"
            // gives x"y.
            if (quoted && p[1] == '"') {
                arg += '"';
                p += 2;
            } else {
                quoted = !quoted;
                ++p;
            }
        } else {
            arg += *p++;
        }
    }
    return CString(std::move(arg));
}

} // namespace

std::vector<CString> AfxCommandLineToArgv(LPCSTR lpszArgs)
{
    std::vector<CString> params;
    // A null line is read as empty and yields no parameters.
    const char* p = lpszArgs != nullptr ? lpszArgs : "";
    for (;;) {
        while (IsBlank(*p)) {
            ++p;
        }
        // Trailing blanks produce no empty parameter.
        if (*p == '\0') {
            return params;
        }
        params.push_back(ReadParam(p));
    }
}

LPCSTR AfxSkipProgramName(LPCSTR lpszCommandLine)
{
    const char* p = lpszCommandLine != nullptr ? lpszCommandLine : "";
    // The program name ends at the first blank outside quotes, with no backslash rules, so a
    // quoted path with spaces stays whole.
    for (bool quoted = false; *p != '\0' && (quoted || !IsBlank(*p)); ++p) {
        if (*p == '"') {
            quoted = !quoted;
        }
    }
    while (IsBlank(*p)) {
        ++p;
    }
    return p;
}

void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast)
{
    // A null parameter is read as empty, so the comparisons below need no null check.
    pszParam = pszParam != nullptr ? pszParam : "";
    if (bFlag) {
        ParseParamFlag(pszParam);
    } else {
        ParseParamNotFlag(pszParam);
    }
    ParseLast(bLast);
}

void CCommandLineInfo::ParseParamFlag(const char* pszParam)
{
    // Names compare case-insensitively and must match in full; unknown flags change nothing.
    if (Is(pszParam, "pt")) {
        m_nShellCommand = FilePrintTo;
    } else if (Is(pszParam, "p")) {
        m_nShellCommand = FilePrint;
    } else if (Is(pszParam, "dde")) {
        m_nShellCommand = FileDDE;
    } else if (Is(pszParam, "Register") || Is(pszParam, "Regserver")) {
        m_nShellCommand = AppRegister;
    } else if (Is(pszParam, "Unregister") || Is(pszParam, "Unregserver")) {
        m_nShellCommand = AppUnregister;
    } else if (Is(pszParam, "Embedding")) {
        m_bRunEmbedded = TRUE;
    } else if (Is(pszParam, "Automation")) {
        m_bRunAutomated = TRUE;
    }
}

void CCommandLineInfo::ParseParamNotFlag(const char* pszParam)
{
    // The first plain parameter is the file. After /pt, the next three fill printer, driver and
    // port in that order, and any further ones are dropped.
    if (m_strFileName.IsEmpty()) {
        m_strFileName = pszParam;
    } else if (m_nShellCommand == FilePrintTo) {
        CString* const next = m_strPrinterName.IsEmpty()  ? &m_strPrinterName
                              : m_strDriverName.IsEmpty() ? &m_strDriverName
                              : m_strPortName.IsEmpty()   ? &m_strPortName
                                                          : nullptr;
        if (next != nullptr) {
            *next = pszParam;
        }
    }
}

void CCommandLineInfo::ParseLast(BOOL bLast)
{
    // Only the last parameter settles these, when every flag has been seen.
    if (!bLast) {
        return;
    }
    // A file name with no other command means open it: "doc.txt" alone ends as FileOpen, while "/p
    // doc.txt" stays FilePrint.
    if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty()) {
        m_nShellCommand = FileOpen;
    }
    // A program started by COM shows no splash screen.
    m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
}

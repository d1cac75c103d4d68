// CMixerCommandLineInfo: the program's command line as flags and their values. A
// flag ("/minimize" or "-minimize") is stored as "TRUE"; a plain parameter right
// after a flag becomes that flag's value. Flags are looked up by their exact name.
#pragma once

#include "platform/mfc/CommandLineInfo.h"

#include <map>
#include <string>

class CMixerCommandLineInfo : public CCommandLineInfo {
public:
    void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) override;

    bool HasFlag(const std::string& name) const { return m_flags.count(name) != 0; }
    // The flag's value ("TRUE" for a bare flag); empty when the flag was not given.
    std::string Value(const std::string& name) const;

private:
    std::map<std::string, std::string> m_flags;
    std::string m_lastFlag;
};

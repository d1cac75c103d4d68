/*
 * Stores each command-line flag with the plain parameter that follows it, so "/gain 5" keeps "5"
 * under the flag's name, while the base class still sees every parameter.
 */
#include "mixer/app/MixerCommandLineInfo.h"

void CMixerCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast)
{
    if (bFlag) {
        m_flags[pszParam] = "TRUE";
        m_lastFlag = pszParam;
    } else if (!m_lastFlag.empty()) {
        m_flags[m_lastFlag] = pszParam;
        m_lastFlag.clear();
    }
    CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
}

std::string CMixerCommandLineInfo::Value(const std::string& name) const
{
    const auto flag = m_flags.find(name);
    return flag != m_flags.end() ? flag->second : std::string();
}

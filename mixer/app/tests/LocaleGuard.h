// Puts the thread's locale and the C runtime's locale back as a test found them.
#pragma once

#include <windows.h>

#include <clocale>
#include <string>

class LocaleGuard {
public:
    LocaleGuard() : m_thread(::GetThreadLocale()), m_runtime(std::setlocale(LC_ALL, nullptr)) {}
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;
    ~LocaleGuard()
    {
        ::SetThreadLocale(m_thread);
        std::setlocale(LC_ALL, m_runtime.c_str());
    }

private:
    LCID m_thread;
    std::string m_runtime;
};

// "%5.3f" of 3.5 as the runtime's current locale writes it.
inline std::string FormatThreeAndAHalf()
{
    char text[32];
    std::snprintf(text, sizeof text, "%5.3f", 3.5);
    return text;
}

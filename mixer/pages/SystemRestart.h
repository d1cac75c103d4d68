// The two steps of restarting the system, kept behind an interface: a test must never
// restart the machine it runs on (under Wine a restart ends every program of the
// prefix), and the page's handling of a refused step is tested through it.
#pragma once

#include <windows.h>

class ISystemRestart {
public:
    virtual ~ISystemRestart() = default;
    // Each returns 0, or the system's error code of the step that failed.
    virtual DWORD EnableShutdownPrivilege() = 0;
    virtual DWORD Restart() = 0;
};

class CSystemRestart final : public ISystemRestart {
public:
    // On the NT family a process may restart the system only with the shutdown
    // privilege enabled in its token; other systems have no such privilege.
    DWORD EnableShutdownPrivilege() override;
    // Forced: programs that do not end in time are ended.
    DWORD Restart() override;
};

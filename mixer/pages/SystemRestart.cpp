/*
 * Enables the process's shutdown privilege where the system has one, then forces a restart. Each
 * step answers 0 or the failing call's error code.
 */
#include "mixer/pages/SystemRestart.h"

namespace {

bool IsNtFamily()
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const BOOL known = ::GetVersionExA(&version);
#pragma GCC diagnostic pop
    // When the version query itself fails, the system is taken as NT, so the privilege step is
    // tried rather than skipped.
    return known == FALSE || version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

DWORD LastErrorOr(DWORD fallback)
{
    const DWORD error = ::GetLastError();
    // A failing call may leave the last error at zero, which callers would read as success; the
    // fallback keeps the result nonzero.
    return error != ERROR_SUCCESS ? error : fallback;
}

} // namespace

DWORD CSystemRestart::EnableShutdownPrivilege()
{
    if (!IsNtFamily()) {
        return 0;
    }
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        return LastErrorOr(ERROR_ACCESS_DENIED);
    }
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    DWORD result = 0;
    if (!::LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
        result = LastErrorOr(ERROR_NO_SUCH_PRIVILEGE);
    } else {
        // The call succeeds also when it could not enable the privilege: only the
        // last error tells (ERROR_NOT_ALL_ASSIGNED).
        ::SetLastError(ERROR_SUCCESS);
        ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        result = ::GetLastError();
    }
    ::CloseHandle(token);
    return result;
}

DWORD CSystemRestart::Restart()
{
    return ::ExitWindowsEx(EWX_FORCE | EWX_REBOOT, 0) ? 0 : LastErrorOr(ERROR_GEN_FAILURE);
}

// The library's entry routine: no thread notifications, the module and platform
// noted for the rest of the library.
#include "asio/ComServer.h"

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(module);
        asiokrv5::ProcessAttach(module);
    } else if (reason == DLL_PROCESS_DETACH) {
        asiokrv5::ProcessDetach();
    }
    return TRUE;
}

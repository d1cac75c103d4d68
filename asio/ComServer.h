// The library as an in-process COM server: its module, the process-wide counters
// that DllCanUnloadNow reads, and the class table.
#pragma once

#include <objbase.h>

namespace asiokrv5 {

// One class the library serves. `create` makes a new object and returns its
// non-delegating IUnknown with no reference taken, or null when out of memory.
struct ClassEntry {
    const wchar_t* name;
    const CLSID* clsid;
    IUnknown* (*create)(IUnknown* outer);
    void (*initRoutine)(bool attach);  // optional, run at process attach and detach
};

const ClassEntry* FindClass(REFCLSID clsid);

// The entry routine's work.
void ProcessAttach(HMODULE module);
void ProcessDetach();

// The DLL when loaded as one; null when the code is linked into a program.
HMODULE DllModule();
// Where the string table lives: the DLL, or the program that links the code.
HMODULE ResourceModule();
// The platform id that the version query reported at load (1 when it failed).
DWORD PlatformId();

void ObjectCreated();
void ObjectDestroyed();
void LockServer(bool lock);

} // namespace asiokrv5

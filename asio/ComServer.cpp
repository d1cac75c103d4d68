/*
 * Holds the module handle, the platform id, the counts of live objects and server locks that
 * DllCanUnloadNow reads, and the one-entry class table. DllGetClassObject looks a CLSID up in that
 * table and returns a new ClassFactory for it. ProcessAttach records the module and platform and
 * then runs each entry's init routine with true; ProcessDetach runs them again with false.
 */
#include "asio/ComServer.h"

#include "asio/AsioDriver.h"
#include "asio/AsioInterface.h"
#include "asio/ClassFactory.h"

#include <atomic>
#include <new>

namespace asiokrv5 {

namespace {

HMODULE g_Module = nullptr;
// The value is 1 until ProcessAttach has run, as well as when the version query fails.
DWORD g_PlatformId = 1;
std::atomic<long> g_LiveObjects{0};
std::atomic<long> g_ServerLocks{0};

const ClassEntry g_Classes[] = {
    {L"KRV5", &CLSID_AsioKRV5, &AsioDriver::CreateForFactory, nullptr},
};

void RunInitRoutines(bool attach)
{
    for (const ClassEntry& entry : g_Classes) {
        // Entries without an init routine, such as the only one in the table, are skipped.
        if (entry.initRoutine != nullptr) {
            entry.initRoutine(attach);
        }
    }
}

} // namespace

const ClassEntry* FindClass(REFCLSID clsid)
{
    for (const ClassEntry& entry : g_Classes) {
        if (IsEqualCLSID(*entry.clsid, clsid)) {
            return &entry;
        }
    }
    return nullptr;
}

void ProcessAttach(HMODULE module)
{
    g_Module = module;
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    g_PlatformId = GetVersionExA(&version) ? version.dwPlatformId : 1;
    RunInitRoutines(true);
}

void ProcessDetach()
{
    RunInitRoutines(false);
}

HMODULE DllModule()
{
    return g_Module;
}

HMODULE ResourceModule()
{
    return g_Module != nullptr ? g_Module : GetModuleHandleA(nullptr);
}

DWORD PlatformId()
{
    return g_PlatformId;
}

void ObjectCreated()
{
    ++g_LiveObjects;
}

void ObjectDestroyed()
{
    --g_LiveObjects;
}

void LockServer(bool lock)
{
    if (lock) {
        ++g_ServerLocks;
    } else {
        --g_ServerLocks;
    }
}

} // namespace asiokrv5

using namespace asiokrv5;

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out)
{
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    // Only the factory's own interfaces are served here; the class's interface is asked for later,
    // through CreateInstance.
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) {
        return E_NOINTERFACE;
    }
    const ClassEntry* entry = FindClass(clsid);
    if (entry == nullptr) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    auto* factory = new (std::nothrow) ClassFactory(*entry);
    if (factory == nullptr) {
        return E_OUTOFMEMORY;
    }
    // This AddRef gives the caller its reference, since the factory's count starts at zero.
    factory->AddRef();
    *out = static_cast<IClassFactory*>(factory);
    return S_OK;
}

STDAPI DllCanUnloadNow()
{
    // Unloading is allowed only when no lock and no live object remain. The two counts are read
    // one after the other, not as a single snapshot.
    return g_ServerLocks.load() > 0 || g_LiveObjects.load() > 0 ? S_FALSE : S_OK;
}

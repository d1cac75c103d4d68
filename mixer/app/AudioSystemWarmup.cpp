/*
 * Runs DirectSound device enumeration on a thread that the constructor starts; the destructor
 * joins it, so the owner's destruction waits until enumeration has finished.
 */
#include "mixer/app/AudioSystemWarmup.h"

#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

namespace {

BOOL CALLBACK IgnoreDevice(LPGUID, LPCSTR, LPCSTR, LPVOID)
{
    return TRUE;
}

void ListSoundDevices()
{
    // COM is uninitialised only if this thread's CoInitializeEx succeeded.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ::DirectSoundEnumerateA(IgnoreDevice, nullptr);
    if (SUCCEEDED(com)) {
        ::CoUninitialize();
    }
}

} // namespace

CAudioSystemWarmup::CAudioSystemWarmup() : m_thread(ListSoundDevices) {}

CAudioSystemWarmup::~CAudioSystemWarmup()
{
    m_thread.join();
}

#include "asio/WindowsSystem.h"

#include "asio/CardHostLinks.h"
#include "asio/KernelLinks.h"

#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <vector>

namespace asiokrv5 {

namespace {

constexpr char kMixerAppPathKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\KRV5Mixer.exe";

} // namespace

std::unique_ptr<DeviceLink> WindowsSystem::OpenDevice(const char* path)
{
    if (auto link = OpenKernelDevice(path)) {
        return link;
    }
    return OpenCardHostDevice(path);
}

std::unique_ptr<NotifyLink> WindowsSystem::OpenNotify(const char* path)
{
    if (auto link = OpenKernelNotify(path)) {
        return link;
    }
    return OpenCardHostNotify(path);
}

uint32_t WindowsSystem::Milliseconds()
{
    return timeGetTime();
}

bool WindowsSystem::ReadMixerFolder(std::string* folder, uint32_t maxBytes)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMixerAppPathKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    std::vector<char> text(maxBytes + 1, '\0');
    DWORD type = 0;
    DWORD bytes = maxBytes;
    const LONG result = RegQueryValueExA(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return false;
    }
    text[bytes] = '\0';  // a value stored without its terminating zero
    *folder = text.data();
    return true;
}

bool WindowsSystem::ShellOpen(const std::string& file, const char* parameters)
{
    const HINSTANCE result = ShellExecuteA(nullptr, "open", file.c_str(), parameters, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

void WindowsSystem::ShowMessage(const char* text, const char* caption)
{
    MessageBoxA(nullptr, text, caption, MB_OK);
}

WindowsSystem& WindowsSystem::Instance()
{
    static WindowsSystem system;
    return system;
}

} // namespace asiokrv5

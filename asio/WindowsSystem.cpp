/*
 * Implements AsioSystem on Windows. For each link it tries the kernel device first and falls back
 * to the card host, takes its time from timeGetTime, and hands the registry and shell work to the
 * panel helpers.
 */
#include "asio/WindowsSystem.h"

#include "asio/CardHostLinks.h"
#include "asio/KernelLinks.h"
#include "asio/panel/ControlPanelLauncher.h"

#include <windows.h>
#include <mmsystem.h>

namespace asiokrv5 {

std::unique_ptr<DeviceLink> WindowsSystem::OpenDevice(const char* path)
{
    // The device link and the notify link are chosen independently, so one could come from the
    // kernel and the other from the card host.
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
    return asiopanel::ReadMixerFolder(folder, maxBytes);
}

bool WindowsSystem::ShellOpen(const std::string& file, const char* parameters)
{
    return asiopanel::ShellOpen(file, parameters);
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

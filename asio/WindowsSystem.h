// The machine as the driver meets it on Windows (and under Wine): the kernel's
// control device where it exists, else the card host; timeGetTime; the registry,
// the shell and message boxes for the control panel.
#pragma once

#include "asio/AsioSystem.h"

namespace asiokrv5 {

class WindowsSystem final : public AsioSystem {
public:
    std::unique_ptr<DeviceLink> OpenDevice(const char* path) override;
    std::unique_ptr<NotifyLink> OpenNotify(const char* path) override;
    uint32_t Milliseconds() override;
    bool ReadMixerFolder(std::string* folder, uint32_t maxBytes) override;
    bool ShellOpen(const std::string& file, const char* parameters) override;
    void ShowMessage(const char* text, const char* caption) override;

    // The one instance that objects made by the class factory use.
    static WindowsSystem& Instance();
};

} // namespace asiokrv5

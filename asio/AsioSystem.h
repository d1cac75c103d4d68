// What the ASIO driver needs from the machine around it: the control device, the
// millisecond clock, and the shell for the control panel. AsioDriver reaches the
// world only through this, so that its tests can run it against a fake kernel
// service whose periods and clock they drive.
#pragma once

#include "asio/DeviceLink.h"
#include "asio/NotifyLink.h"

#include <cstdint>
#include <memory>
#include <string>

namespace asiokrv5 {

class AsioSystem {
public:
    virtual ~AsioSystem() = default;
    // Null when the device cannot be opened.
    virtual std::unique_ptr<DeviceLink> OpenDevice(const char* path) = 0;
    virtual std::unique_ptr<NotifyLink> OpenNotify(const char* path) = 0;
    virtual uint32_t Milliseconds() = 0;
    // The mixer program's folder from its App Paths key; false when the key or its
    // value is missing or longer than `maxBytes`.
    virtual bool ReadMixerFolder(std::string* folder, uint32_t maxBytes) = 0;
    // Asks the shell to open `file` with `parameters` in a normal window; true when
    // the shell reports that it started.
    virtual bool ShellOpen(const std::string& file, const char* parameters) = 0;
    // A modal box with an OK button.
    virtual void ShowMessage(const char* text, const char* caption) = 0;
};

} // namespace asiokrv5

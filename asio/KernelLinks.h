// The control device as the kernel offers it on Windows: \\.\KRV5Cntrl through
// CreateFileA and DeviceIoControl. Each open returns null when the device is absent.
#pragma once

#include "asio/DeviceLink.h"
#include "asio/NotifyLink.h"

#include <memory>

namespace asiokrv5 {

std::unique_ptr<DeviceLink> OpenKernelDevice(const char* path);
std::unique_ptr<NotifyLink> OpenKernelNotify(const char* path);

} // namespace asiokrv5

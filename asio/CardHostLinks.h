// The control device as the card host serves it over its loopback socket, for
// machines where \\.\KRV5Cntrl does not exist (Wine). Each open returns null when
// the card host cannot be reached or refuses the device.
#pragma once

#include "asio/DeviceLink.h"
#include "asio/NotifyLink.h"

#include <memory>

namespace asiokrv5 {

std::unique_ptr<DeviceLink> OpenCardHostDevice(const char* path);
std::unique_ptr<NotifyLink> OpenCardHostNotify(const char* path);

} // namespace asiokrv5

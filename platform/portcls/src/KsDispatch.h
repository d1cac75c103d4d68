// Requests for the kernel-streaming objects of a port class device: opening a
// filter by its subdevice's name or a pin relative to a filter, closing them, and
// their device control requests.
#pragma once

#include "platform/portcls/src/DeviceContext.h"

namespace portcls::detail {

NTSTATUS DispatchKsCreate(DeviceContext& context, PIRP irp);
NTSTATUS DispatchKsClose(PIRP irp);
NTSTATUS DispatchKsDeviceControl(PIRP irp);

}  // namespace portcls::detail

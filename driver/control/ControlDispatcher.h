// Device-control requests to the private control device: the card requests, the
// card list, card information, the codec write and the ASIO group.
#pragma once

#include "platform/kernel/Wdm.h"

// Carries out (or, for the ASIO notification, queues) one device-control request
// of the control device and returns its status.
NTSTATUS DispatchControlDeviceIoControl(PIRP irp);

// The last handle of a file object of the control device closed: releases what that
// client held (the ASIO service it opened).
VOID ControlDeviceCleanup(PIRP irp);

// The user side of the I/O manager: what a client process (through the card host)
// or a test does to reach a driver's device.
#pragma once

#include "platform/kernel/Io.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kernel {

struct IoResult {
    NTSTATUS status;
    ULONG_PTR information; // bytes returned, or the driver's value for METHOD_NEITHER
};

// A piece of the requesting process's memory. A request sent through a file is a
// user-mode caller's: while the driver dispatches it, ProbeForWrite accepts the
// caller's buffers (the input read-only, the output writable) and the ranges the
// sender adds; nothing else is the caller's memory.
struct UserRange {
    const void* start;
    size_t length;
    bool writable;
};

// Called exactly once per request, on the thread that completed it (possibly the
// sending thread, before the sending call returns, or a DPC at DISPATCH_LEVEL):
// it must not block.
using IoCompletion = std::function<void(const IoResult&)>;

// Opens a device by a user path "\\.\NAME[\rest]" (through the link
// "\DosDevices\NAME"), or a kernel path "\DosDevices\NAME", "\??\NAME" or
// "\Device\NAME". "\rest" becomes the file object's FileName. Sends IRP_MJ_CREATE;
// on success *file is the open file object. A device whose driver has not cleared
// DO_DEVICE_INITIALIZING cannot be opened (STATUS_NO_SUCH_DEVICE).
NTSTATUS OpenDevice(std::u16string_view path, PFILE_OBJECT* file);
NTSTATUS OpenDevice(std::string_view path, PFILE_OBJECT* file);

// Opens a file relative to an open one (as the platform's kernel-streaming clients
// open a pin relative to its filter): IRP_MJ_CREATE to the related file's device
// with RelatedFileObject = related and FileName = name, which may carry binary
// data after a leading text. The related file object stays valid (though it may be
// closed) until the relative one is closed. STATUS_NO_SUCH_DEVICE once the related
// file's device is deleted.
//
// An open file keeps its device object and extension after IoDeleteDevice: requests,
// cleanup and close still reach the driver, and the device goes with the last file.
NTSTATUS OpenRelative(PFILE_OBJECT related, std::u16string_view name, PFILE_OBJECT* file);

// User paths ("\\.\<link>\<reference string>") of the enabled device interfaces of
// the category, in the order they were registered.
std::vector<std::u16string> DeviceInterfacePaths(const GUID& category);

// Sends IRP_MJ_DEVICE_CONTROL and waits until the request completes, also when
// the driver pends it. METHOD_BUFFERED: the driver sees one system buffer of
// max(inLength, outLength) bytes holding the input; IoStatus.Information bytes of
// it reach output, also on failure. METHOD_NEITHER: the driver gets the caller's
// pointers (Type3InputBuffer, UserBuffer). The direct methods are refused with
// STATUS_NOT_SUPPORTED.
// callerMemory: more of the caller's memory than its two buffers (a method-neither
// request whose input pointer leads to a larger region).
IoResult DeviceIoControl(PFILE_OBJECT file, ULONG ioControlCode, const void* input, ULONG inLength, void* output,
                         ULONG outLength, std::vector<UserRange> callerMemory = {});

// The same without waiting; the buffers must stay valid until done runs.
void DeviceIoControlAsync(PFILE_OBJECT file, ULONG ioControlCode, const void* input, ULONG inLength, void* output,
                          ULONG outLength, IoCompletion done, std::vector<UserRange> callerMemory = {});

// Requests of the file still in the driver's hands.
size_t OutstandingRequests(PFILE_OBJECT file);

// Cancels (IoCancelIrp) every request of the file still in the driver's hands.
void CancelIo(PFILE_OBJECT file);

// Cancels the file's outstanding requests, sends IRP_MJ_CLEANUP, waits until the
// driver has completed every request of the file, sends IRP_MJ_CLOSE and frees the
// file object. Returns the status of the close request.
NTSTATUS CloseDevice(PFILE_OBJECT file);

// Sends a request without a file (as the plug-and-play and power managers do) to
// the device and waits for its completion. setup fills the stack location.
IoResult SendDeviceRequest(PDEVICE_OBJECT device, UCHAR majorFunction, UCHAR minorFunction,
                           const std::function<void(IO_STACK_LOCATION&)>& setup);

// Named objects, for tests.
PDEVICE_OBJECT FindDevice(std::u16string_view deviceName);
bool FindSymbolicLink(std::u16string_view linkName, std::u16string* target);

}  // namespace kernel

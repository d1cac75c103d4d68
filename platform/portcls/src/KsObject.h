// IKsObject: what a file object of a port class device stands for (a filter or a
// pin); the file's FsContext holds one reference to it while the file is open.
#pragma once

#include "platform/portcls/PortCls.h"

namespace portcls::detail {

// Private to this runtime; not a platform identifier.
DEFINE_GUID(IID_IKsObject, 0x3B2F6C0E, 0x81D4, 0x4A57, 0xB0, 0x6E, 0x2C, 0x9A, 0x51, 0x7D, 0x44, 0x13);

DECLARE_INTERFACE_(IKsObject, IUnknown)
{
    // IRP_MJ_DEVICE_CONTROL: completes the request or holds it pending.
    STDMETHOD_(NTSTATUS, DeviceControl)(THIS_ PIRP irp) PURE;
    // IRP_MJ_CLOSE: lets go of what the open handle held.
    STDMETHOD_(void, Close)(THIS) PURE;
    // IRP_MJ_CREATE relative to this object's file (a pin opened on a filter):
    // *child referenced on success.
    STDMETHOD_(NTSTATUS, CreateChild)(THIS_ const UNICODE_STRING& name, IKsObject * *child) PURE;
};

// The method-neither buffers of a device control request.
struct KsRequest {
    ULONG code;
    const void* input;
    ULONG inputLength;
    void* output;
    ULONG outputLength;
};

inline KsRequest KsRequestOf(PIRP irp)
{
    const auto& parameters = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl;
    return KsRequest{parameters.IoControlCode, parameters.Type3InputBuffer, parameters.InputBufferLength,
                     irp->UserBuffer, parameters.OutputBufferLength};
}

// Completes a request with status and information.
inline NTSTATUS CompleteKsRequest(PIRP irp, NTSTATUS status, ULONG_PTR information)
{
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

// A property request's outcome as the request reports it: bytes produced, the
// bytes needed with STATUS_BUFFER_OVERFLOW, nothing on any other failure.
inline NTSTATUS CompletePropertyRequest(PIRP irp, NTSTATUS status, ULONG valueSize)
{
    const bool sized = NT_SUCCESS(status) || status == STATUS_BUFFER_OVERFLOW;
    return CompleteKsRequest(irp, status, sized ? valueSize : 0);
}

}  // namespace portcls::detail

/*
 * Routes create, close and device-control requests of a port class device to the kernel-streaming
 * object kept in each file object's FsContext. A create with no related file opens a filter: the
 * file name, after a leading backslash, is matched against the registered subdevices. A create
 * relative to an open file asks that file's object to make a child. Each successful open leaves
 * one reference in FsContext, which close drops after calling Close, and device control hands the
 * request to that object to complete or hold.
 */
#include "platform/portcls/src/KsDispatch.h"

#include "platform/kernel/host/Strings.h"
#include "platform/portcls/src/KsFilter.h"
#include "platform/portcls/src/KsObject.h"

namespace portcls::detail {

namespace {

// The subdevice's ISubdevice (referenced), null when the name names none.
ISubdevice* FindSubdevice(DeviceContext& context, std::u16string_view name)
{
    // A name such as "\wave" matches a subdevice named "Wave", since the comparison ignores case;
    // an empty name or one without the leading backslash names none.
    if (name.empty() || name[0] != u'\\') {
        return nullptr;
    }
    name.remove_prefix(1);
    for (const SubdeviceInfo& subdevice : context.Subdevices()) {
        PVOID object = nullptr;
        // The reference returned comes from QueryInterface. A name that matches but whose query
        // fails does not end the search, so a later subdevice with the same name can still answer.
        if (kernel::EqualsIgnoreCase(subdevice.name, name) &&
            NT_SUCCESS(subdevice.unknown->QueryInterface(IID_ISubdevice, &object))) {
            return static_cast<ISubdevice*>(object);
        }
    }
    return nullptr;
}

NTSTATUS OpenFilter(DeviceContext& context, PFILE_OBJECT file)
{
    ISubdevice* subdevice = FindSubdevice(context, kernel::View(file->FileName));
    if (!subdevice) {
        return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    CKsFilter* filter = nullptr;
    const NTSTATUS status = CKsFilter::Create(subdevice, &filter);
    // The filter takes its own subdevice reference in its constructor, so the one from
    // FindSubdevice is dropped whether or not Create succeeded.
    subdevice->Release();
    if (NT_SUCCESS(status)) {
        file->FsContext = static_cast<IKsObject*>(filter);
    }
    return status;
}

NTSTATUS OpenChild(PFILE_OBJECT file)
{
    // A related file whose FsContext is null (close clears it) cannot parent a child.
    auto* parent = static_cast<IKsObject*>(file->RelatedFileObject->FsContext);
    if (!parent) {
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    IKsObject* child = nullptr;
    const NTSTATUS status = parent->CreateChild(file->FileName, &child);
    if (NT_SUCCESS(status)) {
        file->FsContext = child;
    }
    return status;
}

}  // namespace

NTSTATUS DispatchKsCreate(DeviceContext& context, PIRP irp)
{
    const PFILE_OBJECT file = IoGetCurrentIrpStackLocation(irp)->FileObject;
    NTSTATUS status = STATUS_INVALID_DEVICE_REQUEST;
    if (file) {
        status = file->RelatedFileObject ? OpenChild(file) : OpenFilter(context, file);
    }
    // Every create is completed here with no information, whatever the outcome.
    return CompleteKsRequest(irp, status, 0);
}

NTSTATUS DispatchKsClose(PIRP irp)
{
    const PFILE_OBJECT file = IoGetCurrentIrpStackLocation(irp)->FileObject;
    if (auto* object = file ? static_cast<IKsObject*>(file->FsContext) : nullptr) {
        // FsContext is cleared before Close and Release, so the file no longer points at an object
        // that the Release may free.
        file->FsContext = nullptr;
        object->Close();
        object->Release();
    }
    // Close always reports success, even when there was no file or no object.
    return CompleteKsRequest(irp, STATUS_SUCCESS, 0);
}

NTSTATUS DispatchKsDeviceControl(PIRP irp)
{
    const PFILE_OBJECT file = IoGetCurrentIrpStackLocation(irp)->FileObject;
    auto* object = file ? static_cast<IKsObject*>(file->FsContext) : nullptr;
    if (!object) {
        return CompleteKsRequest(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    }
    // The object completes the request itself or holds it pending, so nothing here completes it
    // again.
    return object->DeviceControl(irp);
}

}  // namespace portcls::detail

// The sender's side of the I/O manager: opening devices, sending requests,
// cancelling and closing.
#include "platform/kernel/host/IoManager.h"

#include "platform/kernel/host/Strings.h"
#include "platform/kernel/src/DeviceObjects.h"
#include "platform/kernel/src/Fatal.h"
#include "platform/kernel/src/IrpRequest.h"
#include "platform/kernel/src/IrpTable.h"
#include "platform/kernel/src/ObjectNamespace.h"

#include <future>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace kernel {

namespace {

using detail::Fatal;
using detail::IrpRequest;
using detail::ObjectNamespace;

// The Type code stored in each file object created here.
constexpr CSHORT kIoTypeFile = 5;

// FileName.Buffer points into name, so an OpenFile must not move. The map keeps it behind a
// unique_ptr for that reason.
struct OpenFile {
    FILE_OBJECT file{};
    std::u16string name;
    // The file itself while open, and each file opened relative to it.
    int references = 1;
    // Set to false by Remove. The entry may stay while relative files still reference it, but
    // Check rejects it.
    bool open = true;
};

// File objects live here until closed and no longer related to an open file.
class OpenFiles {
public:
    static OpenFiles& Instance()
    {
        static OpenFiles* const instance = new OpenFiles();
        return *instance;
    }

    // related (open, or null) and the device are referenced until the new file is
    // gone. Null for a device deleted meanwhile.
    PFILE_OBJECT Add(PDEVICE_OBJECT device, std::u16string name, PFILE_OBJECT related)
    {
        // The device reference is taken before anything is allocated or locked, and fails once the
        // device is being deleted.
        if (!detail::ReferenceDevice(device)) {
            return nullptr;
        }
        auto entry = std::make_unique<OpenFile>();
        entry->name = std::move(name);
        entry->file.Type = kIoTypeFile;
        entry->file.Size = sizeof(FILE_OBJECT);
        entry->file.DeviceObject = device;
        // Length is in bytes, so a 5-character name gives 10. An empty name gets a null Buffer.
        entry->file.FileName.Length = static_cast<USHORT>(entry->name.size() * sizeof(WCHAR));
        entry->file.FileName.MaximumLength = entry->file.FileName.Length;
        entry->file.FileName.Buffer = entry->name.empty() ? nullptr : entry->name.data();
        entry->file.RelatedFileObject = related;
        PFILE_OBJECT file = &entry->file;
        std::lock_guard lock(mutex_);
        if (related) {
            // at() assumes related is still in the map. OpenRelative checks this with Check before
            // getting here.
            ++files_.at(related)->references;
        }
        files_.emplace(file, std::move(entry));
        return file;
    }

    // The file is closed (or was never opened); it goes once nothing relates to it.
    void Remove(PFILE_OBJECT file)
    {
        // Called once per file. It marks the file closed and then drops the reference the file
        // holds on itself.
        std::lock_guard lock(mutex_);
        files_.at(file)->open = false;
        Dereference(file);
    }

    // Ends the process unless file is open.
    void Check(PFILE_OBJECT file, const char* caller)
    {
        std::lock_guard lock(mutex_);
        const auto it = files_.find(file);
        if (it == files_.end() || !it->second->open) {
            Fatal("%s: %p is not an open file", caller, static_cast<void*>(file));
        }
    }

private:
    // With mutex_ held.
    void Dereference(PFILE_OBJECT file)
    {
        // The last reference of a file releases its device, erases it, and then drops one
        // reference on its related file. For example, A with a relative B: closing A takes it from
        // 2 to 1 and keeps it; closing B frees B and then takes A to 0.
        while (file) {
            const auto it = files_.find(file);
            if (--it->second->references > 0) {
                return;
            }
            const PFILE_OBJECT related = it->second->file.RelatedFileObject;
            // Called with mutex_ held and takes the device list mutex, so the lock order is
            // OpenFiles first, then devices.
            detail::DereferenceDevice(it->second->file.DeviceObject);
            files_.erase(it);
            file = related;
        }
    }

    std::mutex mutex_;
    std::unordered_map<PFILE_OBJECT, std::unique_ptr<OpenFile>> files_;
};

struct ParsedPath {
    std::u16string objectName; // "\Device\X" or "\DosDevices\X"
    std::u16string rest;       // "" or "\..."
};

// The user form "\\.\X" becomes "\DosDevices\X"; other paths are canonicalized. Splits after the
// first two components: "\Device\Foo\bar" gives "\Device\Foo" and "\bar".
bool ParsePath(std::u16string_view path, ParsedPath* parsed)
{
    std::u16string canonical;
    constexpr std::u16string_view kUserPrefix = u"\\\\.\\";
    if (path.substr(0, kUserPrefix.size()) == kUserPrefix) {
        canonical = u"\\DosDevices\\" + std::u16string(path.substr(kUserPrefix.size()));
    } else {
        canonical = ObjectNamespace::Canonical(path);
    }
    if (canonical.empty() || canonical[0] != u'\\') {
        return false;
    }
    const size_t directoryEnd = canonical.find(u'\\', 1);
    // Rejects paths with no second component, such as "\Device" or "\Device\".
    if (directoryEnd == std::u16string::npos || directoryEnd + 1 >= canonical.size()) {
        return false;
    }
    const size_t nameEnd = canonical.find(u'\\', directoryEnd + 1);
    parsed->objectName = canonical.substr(0, nameEnd);
    parsed->rest = nameEnd == std::u16string::npos ? std::u16string() : canonical.substr(nameEnd);
    return true;
}

// Blocks until the completion callback sets the promise, whichever thread the driver completes on.
IoResult SendAndWait(IrpRequest* request)
{
    std::promise<IoResult> completion;
    std::future<IoResult> result = completion.get_future();
    request->SetCompletion([&completion](const IoResult& r) { completion.set_value(r); });
    request->Send();
    return result.get();
}

IoResult SendFileRequest(PFILE_OBJECT file, UCHAR majorFunction)
{
    // File requests always go to the top of the device's stack.
    auto* request = new IrpRequest(detail::AttachedDeviceOf(file->DeviceObject), file, majorFunction, 0);
    return SendAndWait(request);
}

// Sends IRP_MJ_CREATE for a new file object of the device; *file on success.
NTSTATUS CreateFile(PDEVICE_OBJECT device, std::u16string name, PFILE_OBJECT related, PFILE_OBJECT* file)
{
    // The file entry exists before IRP_MJ_CREATE so the driver sees a FILE_OBJECT. On failure,
    // Remove drops it along with its device and related references.
    PFILE_OBJECT opened = OpenFiles::Instance().Add(device, std::move(name), related);
    if (!opened) {
        return STATUS_NO_SUCH_DEVICE;
    }
    const IoResult result = SendFileRequest(opened, IRP_MJ_CREATE);
    if (!NT_SUCCESS(result.status)) {
        OpenFiles::Instance().Remove(opened);
        return result.status;
    }
    *file = opened;
    return result.status;
}

}  // namespace

NTSTATUS OpenDevice(std::u16string_view path, PFILE_OBJECT* file)
{
    *file = nullptr;
    ParsedPath parsed;
    if (!ParsePath(path, &parsed)) {
        return STATUS_OBJECT_NAME_INVALID;
    }
    PDEVICE_OBJECT device = ObjectNamespace::Instance().ResolveDevice(parsed.objectName);
    if (!device) {
        return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    // A device still initializing cannot be opened yet.
    if (device->Flags & DO_DEVICE_INITIALIZING) {
        return STATUS_NO_SUCH_DEVICE;
    }
    return CreateFile(device, parsed.rest, nullptr, file);
}

NTSTATUS OpenRelative(PFILE_OBJECT related, std::u16string_view name, PFILE_OBJECT* file)
{
    *file = nullptr;
    OpenFiles::Instance().Check(related, "OpenRelative");
    // The name's byte length must fit FileName.Length: 32768 characters (65536 bytes) are
    // rejected.
    if (name.size() * sizeof(WCHAR) > 0xFFFF) {
        return STATUS_OBJECT_NAME_INVALID;
    }
    return CreateFile(related->DeviceObject, std::u16string(name), related, file);
}

NTSTATUS OpenDevice(std::string_view path, PFILE_OBJECT* file) { return OpenDevice(ToU16(path), file); }

void DeviceIoControlAsync(PFILE_OBJECT file, ULONG ioControlCode, const void* input, ULONG inLength, void* output,
                          ULONG outLength, IoCompletion done, std::vector<UserRange> callerMemory)
{
    OpenFiles::Instance().Check(file, "DeviceIoControl");
    // Only buffered and neither methods are supported. Any other method completes at once with
    // STATUS_NOT_SUPPORTED, and no IRP is built.
    const ULONG method = METHOD_FROM_CTL_CODE(ioControlCode);
    if (method != METHOD_BUFFERED && method != METHOD_NEITHER) {
        done(IoResult{STATUS_NOT_SUPPORTED, 0});
        return;
    }
    auto* request = new IrpRequest(detail::AttachedDeviceOf(file->DeviceObject), file, IRP_MJ_DEVICE_CONTROL, 0);
    auto& parameters = request->Stack().Parameters.DeviceIoControl;
    parameters.IoControlCode = ioControlCode;
    parameters.InputBufferLength = inLength;
    parameters.OutputBufferLength = outLength;
    if (method == METHOD_BUFFERED) {
        request->SetBuffered(input, inLength, output, outLength);
    } else {
        request->SetNeither(input, output);
    }
    // The input and output ranges are added to the caller's ranges, and only the output is marked
    // writable. They serve as the caller's memory while a user-mode dispatch runs.
    callerMemory.push_back({input, inLength, false});
    callerMemory.push_back({output, outLength, true});
    request->SetCallerMemory(std::move(callerMemory));
    request->SetCompletion(std::move(done));
    request->Send();
}

// Synchronous form: waits on a promise that the completion callback fulfils.
IoResult DeviceIoControl(PFILE_OBJECT file, ULONG ioControlCode, const void* input, ULONG inLength, void* output,
                         ULONG outLength, std::vector<UserRange> callerMemory)
{
    std::promise<IoResult> completion;
    std::future<IoResult> result = completion.get_future();
    DeviceIoControlAsync(
        file, ioControlCode, input, inLength, output, outLength,
        [&completion](const IoResult& r) { completion.set_value(r); }, std::move(callerMemory));
    return result.get();
}

size_t OutstandingRequests(PFILE_OBJECT file) { return detail::IrpTable::Instance().CountFor(file); }

// Each returned request is referenced, so it outlives IoCancelIrp even if cancelling completes it.
// Release drops that reference.
void CancelIo(PFILE_OBJECT file)
{
    for (IrpRequest* request : detail::IrpTable::Instance().ReferenceRequestsOf(file)) {
        IoCancelIrp(request->Irp());
        request->Release();
    }
}

// Order of steps: cancel what is outstanding, send cleanup, wait until no IRP of the file is left,
// send close, then drop the file. The cleanup status is ignored.
NTSTATUS CloseDevice(PFILE_OBJECT file)
{
    OpenFiles::Instance().Check(file, "CloseDevice");
    CancelIo(file);
    SendFileRequest(file, IRP_MJ_CLEANUP);
    // The driver never receives close while requests of the file are still in its hands.
    detail::IrpTable::Instance().WaitUntilNoneFor(file);
    const IoResult result = SendFileRequest(file, IRP_MJ_CLOSE);
    OpenFiles::Instance().Remove(file);
    return result.status;
}

IoResult SendDeviceRequest(PDEVICE_OBJECT device, UCHAR majorFunction, UCHAR minorFunction,
                           const std::function<void(IO_STACK_LOCATION&)>& setup)
{
    // No file object, so the request is sent in KernelMode.
    auto* request = new IrpRequest(device, nullptr, majorFunction, minorFunction);
    if (majorFunction == IRP_MJ_PNP || majorFunction == IRP_MJ_POWER) {
        // What a driver that does not handle the request leaves in it.
        request->Irp()->IoStatus.Status = STATUS_NOT_SUPPORTED;
    }
    if (setup) {
        // setup fills in the stack parameters before the request is sent.
        setup(request->Stack());
    }
    return SendAndWait(request);
}

PDEVICE_OBJECT FindDevice(std::u16string_view deviceName)
{
    return ObjectNamespace::Instance().ResolveDevice(deviceName);
}

bool FindSymbolicLink(std::u16string_view linkName, std::u16string* target)
{
    return ObjectNamespace::Instance().FindLink(linkName, target);
}

}  // namespace kernel

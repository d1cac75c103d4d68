/*
 * Routes each backend call by handle. Handles that the software mixer store owns go to the store;
 * all others are file object pointers passed to the kernel layer's open, close, cancel and
 * device-control routines. Control picks one of three buffer schemes by control code: kernel
 * streaming, method neither or buffered. Each request's buffers live in a shared InFlight that the
 * completion captures, so they last until the driver completes. Board descriptions and board audio
 * reach the simulated cards by slot.
 */
#include "cardhost/KernelBackend.h"

#include "cardhost/BoardReport.h"
#include "common/ControlProtocol.h"
#include "platform/kernel/host/IoManager.h"
#include "platform/kernel/host/Strings.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace cardhost {

namespace {

// A kernel handle is the file object's address, converted back and forth without any table.
PFILE_OBJECT FileOf(DeviceBackend::Handle handle) { return reinterpret_cast<PFILE_OBJECT>(handle); }

// The buffers of one request, alive until the driver completes it.
struct InFlight {
    IoRequest request;
    std::vector<uint8_t> output;
};

} // namespace

KernelBackend::KernelBackend(CardSystem& cards)
    : cards_(cards), boardAudio_([&cards](uint32_t index) -> sim::Envy24htBoard* {
          // An index past the last card yields null rather than a board.
          return index < cards.CardCount() ? &cards.Card(index).Board() : nullptr;
      })
{
}

int32_t KernelBackend::Open(const std::string& path, Handle* handle)
{
    // The mixer's path is checked before the kernel, so that path never reaches the I/O manager.
    if (SoftwareMixerStore::IsDevicePath(path)) {
        *handle = softwareMixer_.Open();
        return STATUS_SUCCESS;
    }
    PFILE_OBJECT file = nullptr;
    const NTSTATUS status = kernel::OpenDevice(path, &file);
    if (NT_SUCCESS(status)) {
        *handle = reinterpret_cast<Handle>(file);
    }
    return status;
}

void KernelBackend::Close(Handle handle)
{
    // Owns checks the store's set of the handles it issued, so only those handles are diverted.
    if (softwareMixer_.Owns(handle)) {
        softwareMixer_.Close(handle);
        return;
    }
    kernel::CloseDevice(FileOf(handle));
}

void KernelBackend::Cancel(Handle handle)
{
    if (softwareMixer_.Owns(handle)) {
        softwareMixer_.Cancel(handle);
        return;
    }
    kernel::CancelIo(FileOf(handle));
}

int32_t KernelBackend::OpenRelative(Handle related, const std::u16string& name, Handle* handle)
{
    if (softwareMixer_.Owns(related)) {
        return STATUS_INVALID_DEVICE_REQUEST;  // the store has no pins
    }
    PFILE_OBJECT file = nullptr;
    const NTSTATUS status = kernel::OpenRelative(FileOf(related), name, &file);
    if (NT_SUCCESS(status)) {
        *handle = reinterpret_cast<Handle>(file);
    }
    return status;
}

int32_t KernelBackend::ListInterfaces(const kswire::Guid& category, std::vector<std::string>* paths)
{
    GUID guid;
    static_assert(sizeof guid == sizeof category);
    // The two sizes are asserted equal, so a byte copy converts the wire GUID into the kernel's
    // GUID.
    std::memcpy(&guid, &category, sizeof guid);
    paths->clear();
    for (const std::u16string& path : kernel::DeviceInterfacePaths(guid)) {
        paths->push_back(kernel::ToUtf8(path));
    }
    // Always returns success; a category with no enabled interfaces gives an empty list.
    return STATUS_SUCCESS;
}

int32_t KernelBackend::BoardAudio(uint32_t cardIndex, uint32_t op, const std::vector<uint8_t>& payload,
                                  std::vector<uint8_t>* reply)
{
    return boardAudio_.Handle(cardIndex, op, payload, reply);
}

// Kernel-streaming requests are method neither: the driver reads the input and
// writes the output through the pointers it is given, so both live here until done.
void KernelBackend::ControlKs(Handle handle, IoRequest request, IoDone done)
{
    auto io = std::make_shared<InFlight>();
    io->request = std::move(request);
    // The output starts from the bytes the client sent. It is then sized to outputLength, padded
    // with zeros or cut short.
    io->output = std::move(io->request.output);
    io->output.resize(io->request.outputLength);
    const IoRequest& r = io->request;
    kernel::DeviceIoControlAsync(
        FileOf(handle), r.code, io->request.data.data(), r.inputLength, io->output.data(), r.outputLength,
        [io, done](const kernel::IoResult& result) {
            // With STATUS_BUFFER_OVERFLOW information is the size needed, not bytes written.
            const size_t bytes = result.status == STATUS_BUFFER_OVERFLOW
                                     ? 0
                                     : std::min<size_t>(result.information, io->output.size());
            // Other results are clamped to the buffer: information 200 with a 128-byte output
            // returns 128 bytes, while the reported information stays the driver's 200.
            io->output.resize(bytes);
            done({result.status, static_cast<uint32_t>(result.information)}, io->output);
        });
}

void KernelBackend::Control(Handle handle, IoRequest request, IoDone done)
{
    if (softwareMixer_.Owns(handle)) {
        softwareMixer_.Control(handle, request, std::move(done));
        return;
    }
    if (kswire::IsKsCode(request.code)) {
        ControlKs(handle, std::move(request), std::move(done));
        return;
    }
    auto io = std::make_shared<InFlight>();
    io->request = std::move(request);
    const IoRequest& r = io->request;
    const bool neither = krv5::ControlCodeMethod(r.code) == krv5::kMethodNeither;
    if (neither) {
        // The driver reads and writes the caller's region through the input pointer;
        // the copy of it that travelled here is all of the caller's memory it may reach.
        std::vector<kernel::UserRange> region = {{io->request.data.data(), io->request.data.size(), true}};
        kernel::DeviceIoControlAsync(
            FileOf(handle), r.code, io->request.data.data(), r.inputLength, nullptr, r.outputLength,
            [io, done](const kernel::IoResult& result) {
                // The reply is the whole region as the driver left it, whatever information says.
                done({result.status, static_cast<uint32_t>(result.information)}, io->request.data);
            },
            std::move(region));
        return;
    }
    io->output.resize(r.outputLength);
    kernel::DeviceIoControlAsync(
        FileOf(handle), r.code, io->request.data.data(), r.inputLength, io->output.data(), r.outputLength,
        [io, done](const kernel::IoResult& result) {
            const size_t bytes = std::min<size_t>(result.information, io->output.size());
            io->output.resize(bytes);
            // Unlike kernel streaming, the reported information here is the clamped byte count, so
            // it never exceeds what is sent.
            done({result.status, static_cast<uint32_t>(bytes)}, io->output);
        });
}

int32_t KernelBackend::DescribeBoard(uint32_t cardIndex, std::string* text)
{
    // Because kBoardQueryJson is bit 16, 0x10002 means slot 2 in JSON. A slot past the last card
    // is an invalid parameter.
    const uint32_t slot = cardIndex & 0xFFFF;
    if (slot >= cards_.CardCount()) {
        return STATUS_INVALID_PARAMETER;
    }
    SimulatedCard& card = cards_.Card(slot);
    const ReportFormat format = (cardIndex & kBoardQueryJson) ? ReportFormat::Json : ReportFormat::Text;
    *text = cardhost::DescribeBoard(card.Board(), slot, card.BoardId(), format);
    return STATUS_SUCCESS;
}

} // namespace cardhost

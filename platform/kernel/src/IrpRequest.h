// One request in flight: the IRP with its stack locations, the sender's buffers
// and what to do on completion. Reference-counted so that the I/O manager can
// still cancel an IRP that a driver completes at the same moment.
#pragma once

#include "platform/kernel/Io.h"
#include "platform/kernel/host/IoManager.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace kernel::detail {

class IrpRequest {
public:
    // One reference, owned by the sender until Send.
    IrpRequest(PDEVICE_OBJECT device, PFILE_OBJECT file, UCHAR majorFunction, UCHAR minorFunction);
    IrpRequest(const IrpRequest&) = delete;
    IrpRequest& operator=(const IrpRequest&) = delete;

    PIRP Irp() { return &irp_; }
    IO_STACK_LOCATION& Stack() { return stack_.back(); }
    PFILE_OBJECT File() const { return file_; }

    void SetBuffered(const void* input, ULONG inLength, void* output, ULONG outLength);
    void SetNeither(const void* input, void* output);
    void SetCompletion(IoCompletion done) { done_ = std::move(done); }
    // The user memory of a user-mode sender, reachable while the driver dispatches.
    void SetCallerMemory(std::vector<UserRange> ranges) { callerMemory_ = std::move(ranges); }

    // Hands the IRP to the device's driver; done runs when it completes. Consumes
    // the sender's reference.
    void Send();
    // From IoCompleteRequest.
    void Complete();

    void AddRef() { references_.fetch_add(1); }
    void Release();

private:
    ~IrpRequest() = default;
    void CheckDispatchResult(NTSTATUS status);

    IRP irp_{};
    std::vector<IO_STACK_LOCATION> stack_;
    PDEVICE_OBJECT device_;
    PFILE_OBJECT file_;
    std::unique_ptr<std::max_align_t[]> systemBuffer_;
    void* callerOutput_ = nullptr;
    ULONG outputLength_ = 0;
    bool buffered_ = false;
    IoCompletion done_;
    std::vector<UserRange> callerMemory_;
    std::atomic<bool> completed_{false};
    std::atomic<int> references_{1};
};

}  // namespace kernel::detail

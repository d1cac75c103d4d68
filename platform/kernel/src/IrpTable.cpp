/*
 * Tracks the requests currently handed to drivers, keyed by their IRP, under one mutex.
 * TakeForCompletion removes an entry and wakes every WaitUntilNoneFor sleeper, which then checks
 * again whether any request of its file remains. ReferenceRequestsOf takes a reference on each
 * match while the lock is held, so those requests outlive a completion that races with it. The
 * caller owns those references and releases them.
 */
#include "platform/kernel/src/IrpTable.h"

#include <new>

namespace kernel::detail {

IrpTable& IrpTable::Instance()
{
    // Built in static storage and never destroyed, so calls made during static destruction still
    // find the table.
    alignas(IrpTable) static unsigned char storage[sizeof(IrpTable)];
    static IrpTable* const instance = new (storage) IrpTable();
    return *instance;
}

void IrpTable::Register(IrpRequest* request)
{
    std::lock_guard lock(mutex_);
    // An IRP already present keeps its first entry, because emplace does not replace it.
    requests_.emplace(request->Irp(), request);
}

IrpRequest* IrpTable::TakeForCompletion(PIRP irp)
{
    std::lock_guard lock(mutex_);
    const auto it = requests_.find(irp);
    if (it == requests_.end()) {
        return nullptr;
    }
    IrpRequest* request = it->second;
    requests_.erase(it);
    drained_.notify_all();
    return request;
}

std::vector<IrpRequest*> IrpTable::ReferenceRequestsOf(PFILE_OBJECT file)
{
    std::lock_guard lock(mutex_);
    std::vector<IrpRequest*> found;
    for (const auto& [irp, request] : requests_) {
        if (request->File() == file) {
            request->AddRef();
            found.push_back(request);
        }
    }
    return found;
}

size_t IrpTable::CountFor(PFILE_OBJECT file)
{
    std::lock_guard lock(mutex_);
    size_t count = 0;
    for (const auto& [irp, request] : requests_) {
        count += request->File() == file ? 1 : 0;
    }
    return count;
}

void IrpTable::WaitUntilNoneFor(PFILE_OBJECT file)
{
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [&] {
        for (const auto& [irp, request] : requests_) {
            if (request->File() == file) {
                if (waitObserver_) {
                    waitObserver_(file);
                }
                return false;
            }
        }
        return true;
    });
}

void IrpTable::SetWaitObserver(std::function<void(PFILE_OBJECT)> observer)
{
    std::lock_guard lock(mutex_);
    waitObserver_ = std::move(observer);
}

}  // namespace kernel::detail

/*
 * Maps handle values to shared objects under one mutex. Insert hands out the next value, Lookup
 * shares the object, and Remove (and ZwClose through it) drops the table's reference.
 */
#include "platform/kernel/src/HandleTable.h"

#include "platform/kernel/Object.h"

#include <new>

namespace kernel::detail {

HandleTable& HandleTable::Instance()
{
    // The table is built with placement new in static storage and is never destroyed, so it stays
    // usable while other statics are being destroyed at exit.
    alignas(HandleTable) static unsigned char storage[sizeof(HandleTable)];
    static HandleTable* const instance = new (storage) HandleTable();
    return *instance;
}

HANDLE HandleTable::Insert(std::shared_ptr<HandleObject> object)
{
    std::lock_guard lock(mutex_);
    // Handle values are multiples of 4, never reused, never null.
    const ULONG_PTR value = next_;
    // The first handles are 4, 8 and 12.
    next_ += 4;
    objects_.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<HandleObject> HandleTable::Lookup(HANDLE handle)
{
    std::lock_guard lock(mutex_);
    const auto it = objects_.find(reinterpret_cast<ULONG_PTR>(handle));
    // The shared_ptr is copied out, so the caller's object survives a concurrent Remove.
    return it == objects_.end() ? nullptr : it->second;
}

bool HandleTable::Remove(HANDLE handle)
{
    std::shared_ptr<HandleObject> removed;
    {
        std::lock_guard lock(mutex_);
        const auto it = objects_.find(reinterpret_cast<ULONG_PTR>(handle));
        if (it == objects_.end()) {
            return false;
        }
        removed = std::move(it->second);
        objects_.erase(it);
    }
    // The object is released outside the lock: releasing may call back into the kernel.
    removed.reset();
    return true;
}

}  // namespace kernel::detail

NTSTATUS ZwClose(HANDLE handle)
{
    // An unknown or already closed handle gives STATUS_INVALID_HANDLE.
    return kernel::detail::HandleTable::Instance().Remove(handle) ? STATUS_SUCCESS : STATUS_INVALID_HANDLE;
}

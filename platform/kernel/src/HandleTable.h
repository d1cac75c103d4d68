// The kernel's handle table: threads and registry keys opened by drivers.
#pragma once

#include "platform/kernel/NtDef.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace kernel::detail {

// What a handle refers to; released when the last handle or user lets go of it.
class HandleObject {
public:
    virtual ~HandleObject() = default;
};

class HandleTable {
public:
    static HandleTable& Instance();

    HANDLE Insert(std::shared_ptr<HandleObject> object);
    // Null for an unknown handle.
    std::shared_ptr<HandleObject> Lookup(HANDLE handle);
    // False for an unknown handle.
    bool Remove(HANDLE handle);

    template <class T>
    std::shared_ptr<T> LookupAs(HANDLE handle)
    {
        return std::dynamic_pointer_cast<T>(Lookup(handle));
    }

private:
    HandleTable() = default;

    std::mutex mutex_;
    std::unordered_map<ULONG_PTR, std::shared_ptr<HandleObject>> objects_;
    ULONG_PTR next_ = 4;
};

}  // namespace kernel::detail

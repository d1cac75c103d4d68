// Pool allocation, and the process's operator new/delete: a driver deletes its pool
// objects with a plain delete (as the port class system's own operator delete
// allows on the platform), so delete must recognise pool memory. Everything else
// goes to malloc/free as the standard library's operators would.
#include "platform/kernel/Pool.h"

#include "platform/kernel/host/PoolStats.h"
#include "platform/kernel/src/Fatal.h"
#include "platform/kernel/src/Irql.h"
#include "platform/kernel/src/PoolTracker.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

using kernel::detail::PoolTracker;

// Tag given to objects from the pool operator new forms that take no tag argument.
constexpr ULONG kDefaultNewTag = 'PcNw';

// Renders a tag as four characters for fatal messages, most significant byte first; any byte
// outside printable ASCII (0x20 to 0x7E) shows as '?'. For example, a tag whose top byte is 0x01
// prints '?' first.
std::string TagText(ULONG tag)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((tag >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

// Goes through ExAllocatePoolWithTag, so pool objects get the IRQL checks, the tracking and any
// injected failure. The memory is zeroed only on success. Null passes straight back because these
// operators are noexcept, so the new-expression yields null instead of throwing.
void* ZeroedPoolObject(size_t size, POOL_TYPE poolType, ULONG tag)
{
    void* p = ExAllocatePoolWithTag(poolType, size, tag);
    if (p) {
        std::memset(p, 0, size);
    }
    return p;
}

// Follows the standard operator new loop. A zero size becomes one byte so each call still returns
// a distinct pointer. On failure the installed new_handler runs and the malloc is retried; with no
// handler installed, bad_alloc is thrown.
void* HeapAllocate(size_t size)
{
    for (;;) {
        if (void* p = std::malloc(size == 0 ? 1 : size)) {
            return p;
        }
        std::new_handler handler = std::get_new_handler();
        if (!handler) {
            throw std::bad_alloc();
        }
        handler();
    }
}

// Asks the tracker first: if p is a live pool block, the tracker frees it and the tag is
// discarded. Otherwise the block is heap memory and goes to free. A null pointer does nothing.
void HeapOrPoolFree(void* p) noexcept
{
    ULONG tag = 0;
    if (p && !PoolTracker::Instance().Free(p, &tag)) {
        std::free(p);
    }
}

}  // namespace

// Paged pool types require IRQL at most APC_LEVEL, and every other type requires at most
// DISPATCH_LEVEL. The check runs before the tracker, which returns null when malloc fails or an
// injected failure fires.
PVOID ExAllocatePoolWithTag(POOL_TYPE poolType, SIZE_T numberOfBytes, ULONG tag)
{
    if (poolType == PagedPool || poolType == PagedPoolCacheAligned) {
        kernel::detail::RequireIrqlAtMost(APC_LEVEL, "paged pool allocation");
    } else {
        kernel::detail::RequireIrqlAtMost(DISPATCH_LEVEL, "nonpaged pool allocation");
    }
    return PoolTracker::Instance().Allocate(numberOfBytes, tag);
}

// The tracker releases the block before the tags are compared, so on a tag mismatch the memory is
// already gone when Fatal runs. A pointer that is not live, including null or a second free, is
// fatal.
VOID ExFreePoolWithTag(PVOID p, ULONG tag)
{
    ULONG allocatedTag = 0;
    if (!PoolTracker::Instance().Free(p, &allocatedTag)) {
        kernel::detail::Fatal("ExFreePoolWithTag(%p, '%s'): not a live pool allocation", p, TagText(tag).c_str());
    }
    if (allocatedTag != tag) {
        kernel::detail::Fatal("ExFreePoolWithTag(%p): freed with tag '%s' but allocated with '%s'", p,
                              TagText(tag).c_str(), TagText(allocatedTag).c_str());
    }
}

// Same as ExFreePoolWithTag, but it does not compare the tag.
VOID ExFreePool(PVOID p)
{
    ULONG tag = 0;
    if (!PoolTracker::Instance().Free(p, &tag)) {
        kernel::detail::Fatal("ExFreePool(%p): not a live pool allocation", p);
    }
}

// The pool new forms are noexcept, so a failed allocation gives the new-expression a null result
// rather than an exception.
void* operator new(size_t size, POOL_TYPE poolType, ULONG tag) noexcept { return ZeroedPoolObject(size, poolType, tag); }
void* operator new[](size_t size, POOL_TYPE poolType, ULONG tag) noexcept { return ZeroedPoolObject(size, poolType, tag); }
void* operator new(size_t size, POOL_TYPE poolType) noexcept { return ZeroedPoolObject(size, poolType, kDefaultNewTag); }
void* operator new[](size_t size, POOL_TYPE poolType) noexcept
{
    return ZeroedPoolObject(size, poolType, kDefaultNewTag);
}
// These deletes run only when a constructor throws inside a pool new-expression. They share the
// ordinary delete path.
void operator delete(void* p, POOL_TYPE, ULONG) noexcept { HeapOrPoolFree(p); }
void operator delete[](void* p, POOL_TYPE, ULONG) noexcept { HeapOrPoolFree(p); }
void operator delete(void* p, POOL_TYPE) noexcept { HeapOrPoolFree(p); }
void operator delete[](void* p, POOL_TYPE) noexcept { HeapOrPoolFree(p); }

// ---- The process's ordinary operators ----------------------------------------------
void* operator new(size_t size) { return HeapAllocate(size); }
void* operator new[](size_t size) { return HeapAllocate(size); }
// HeapAllocate still consults the new_handler here; only the final bad_alloc is turned into null.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return HeapAllocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Every ordinary delete checks the tracker first, so a plain delete of an object made with pool
// new frees pool memory. The sized forms ignore the size.
void operator delete(void* p) noexcept { HeapOrPoolFree(p); }
void operator delete[](void* p) noexcept { HeapOrPoolFree(p); }
void operator delete(void* p, size_t) noexcept { HeapOrPoolFree(p); }
void operator delete[](void* p, size_t) noexcept { HeapOrPoolFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { HeapOrPoolFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { HeapOrPoolFree(p); }

// ---- Host side ------------------------------------------------------------------------
namespace kernel {

size_t OutstandingPoolAllocations(ULONG tag) { return PoolTracker::Instance().Outstanding(tag, false); }
// Counts live blocks of every tag, because the tag argument is ignored when anyTag is true.
size_t OutstandingPoolAllocations() { return PoolTracker::Instance().Outstanding(0, true); }
size_t OutstandingPoolBytes(ULONG tag) { return PoolTracker::Instance().OutstandingBytes(tag); }
// The next skip allocations that match the tag succeed and the one after fails. A tag of 0 matches
// any tag.
void InjectPoolFailure(ULONG tag, unsigned skip) { PoolTracker::Instance().InjectFailure(tag, skip); }
void ClearPoolFailure() { PoolTracker::Instance().ClearFailure(); }

}  // namespace kernel

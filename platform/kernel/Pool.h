// Pool allocation. Allocations carry their tag so that tests can find leaks per
// tag (host/PoolStats.h).
#pragma once

#include "platform/kernel/NtDef.h"

typedef enum _POOL_TYPE {
    NonPagedPool = 0,
    PagedPool = 1,
    NonPagedPoolMustSucceed = 2,
    NonPagedPoolCacheAligned = 4,
    PagedPoolCacheAligned = 5,
    NonPagedPoolNx = 512,
} POOL_TYPE;

// Returns null when the pool cannot satisfy the request. The contents are not cleared.
PVOID ExAllocatePoolWithTag(POOL_TYPE poolType, SIZE_T numberOfBytes, ULONG tag);
// Freeing with a tag other than the one allocated with, or a pointer that is not a
// live pool allocation, is a driver bug and ends the process with a message.
VOID ExFreePoolWithTag(PVOID p, ULONG tag);
VOID ExFreePool(PVOID p);

// The driver's form of new: zero-filled pool memory, null when the pool is out
// (non-throwing, so the new-expression yields null and runs no constructor).
// A plain delete of such an object returns it to the pool.
void* operator new(size_t size, POOL_TYPE poolType, ULONG tag) noexcept;
void* operator new[](size_t size, POOL_TYPE poolType, ULONG tag) noexcept;
// Default tag "PcNw" when none is given.
void* operator new(size_t size, POOL_TYPE poolType) noexcept;
void* operator new[](size_t size, POOL_TYPE poolType) noexcept;
// Matching placement forms, used by the compiler only when a constructor throws.
void operator delete(void* p, POOL_TYPE poolType, ULONG tag) noexcept;
void operator delete[](void* p, POOL_TYPE poolType, ULONG tag) noexcept;
void operator delete(void* p, POOL_TYPE poolType) noexcept;
void operator delete[](void* p, POOL_TYPE poolType) noexcept;

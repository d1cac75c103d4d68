// Common-buffer memory and the bus-master DMA adapter over it. Physical addresses
// are handed out first-fit from a 32-bit space, so a test run gets the same
// addresses every time; the memory behind them is ordinary heap memory.
#include "platform/kernel/host/CommonBuffers.h"

#include "platform/kernel/src/Fatal.h"
#include "platform/kernel/src/Irql.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <new>

namespace {

// Physical addresses are reserved in whole pages of this size, and the host memory behind each
// buffer is aligned to it.
constexpr ULONGLONG kPageSize = 0x1000;
// The first megabyte stays unused, as low memory on a PC, so 0 is never a buffer.
constexpr ULONGLONG kFirstAddress = 0x00100000;
// Upper bound for every buffer: Allocate clamps any higher limit to this, so all physical
// addresses fit in 32 bits.
constexpr ULONGLONG kAddressLimit32 = 0xFFFFFFFFull;
// Limit for devices that declare neither 32- nor 64-bit addressing (see HighestAddressFor): the
// first 16 MiB.
constexpr ULONGLONG kAddressLimit24 = 0x00FFFFFFull;

// One live buffer, stored in buffers_ under its physical base.
struct Buffer {
    ULONG length;     // as requested
    ULONGLONG span;   // whole pages reserved in the physical space
    unsigned char* memory;
};

// Process-wide bookkeeping for all common buffers. mutex_ guards both maps, which must always hold
// the same set of buffers.
class Registry {
public:
    static Registry& Instance()
    {
        static Registry registry;
        return registry;
    }

    PVOID Allocate(ULONG length, ULONGLONG highest, ULONGLONG boundaryMask, PPHYSICAL_ADDRESS physical)
    {
        // Rounds up to whole pages, e.g. length 5000 gives span 0x2000. Because the sum is done in
        // 64 bits, the largest ULONG length cannot overflow.
        const ULONGLONG span = (ULONGLONG(length) + kPageSize - 1) & ~(kPageSize - 1);
        std::lock_guard<std::mutex> lock(mutex_);
        ULONGLONG base = 0;
        if (!FindRange(span, length, highest < kAddressLimit32 ? highest : kAddressLimit32, boundaryMask, &base)) {
            return nullptr;
        }
        // span is a multiple of kPageSize, which std::aligned_alloc requires of its size argument.
        auto* memory = static_cast<unsigned char*>(std::aligned_alloc(kPageSize, span));
        if (!memory) {
            return nullptr;
        }
        std::memset(memory, 0, span);
        // Both maps are filled under the same lock, so Free and Describe never see a buffer
        // present in only one of them.
        buffers_.emplace(base, Buffer{length, span, memory});
        byMemory_.emplace(memory, base);
        physical->QuadPart = static_cast<LONGLONG>(base);
        return memory;
    }

    void Free(PVOID virtualAddress)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = byMemory_.find(static_cast<unsigned char*>(virtualAddress));
        // Only the exact start address is found, so a pointer into the middle of a buffer is fatal
        // too.
        if (found == byMemory_.end()) {
            kernel::detail::Fatal("FreeCommonBuffer(%p): not a live common buffer", virtualAddress);
        }
        std::free(found->first);
        // found->second is read here before found itself is erased on the next line; reversing the
        // two would use an erased iterator.
        buffers_.erase(found->second);
        byMemory_.erase(found);
    }

    // The physical address and length of the buffer starting at virtualAddress.
    bool Describe(PVOID virtualAddress, ULONGLONG* physical, ULONG* length)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = byMemory_.find(static_cast<unsigned char*>(virtualAddress));
        if (found == byMemory_.end()) {
            return false;
        }
        *physical = found->second;
        *length = buffers_.at(found->second).length;
        return true;
    }

    // action runs while the lock is held, so no Free can release the memory while the action
    // copies from or to it.
    template <class Action>
    bool WithRange(ULONGLONG address, SIZE_T length, Action action)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        unsigned char* memory = Locate(address, length);
        if (!memory) {
            return false;
        }
        action(memory);
        return true;
    }

    size_t Outstanding()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return buffers_.size();
    }

private:
    unsigned char* Locate(ULONGLONG address, SIZE_T length) const
    {
        // The buffer that can contain address is the last one whose base is at or below it, i.e.
        // the element before upper_bound.
        auto after = buffers_.upper_bound(address);
        if (after == buffers_.begin()) {
            return nullptr;
        }
        const auto& [base, buffer] = *std::prev(after);
        const ULONGLONG offset = address - base;
        // Only the requested length is reachable, not the page padding in span. The subtraction
        // avoids overflowing offset + length. Example: a buffer of 5000 bytes, offset 4000: length
        // 1000 fits, length 1001 gives null.
        if (offset >= buffer.length || length > buffer.length - offset) {
            return nullptr;
        }
        return buffer.memory + offset;
    }

    // Moves base up until [base, base + length) keeps every bit outside
    // boundaryMask constant; false when no block of the mask can hold length.
    static bool Align(ULONGLONG* base, ULONG length, ULONGLONG boundaryMask)
    {
        // A block aligned to the lowest bit that must not vary is a range in which
        // no such bit changes.
        const ULONGLONG fixedBits = ~boundaryMask;
        if (fixedBits == 0 || length == 0) {
            return true;
        }
        // The lowest fixed bit (fixedBits & -fixedBits) is the block size. For a mask of 0xFFFF
        // the block is 0x10000.
        const ULONGLONG block = fixedBits & (~fixedBits + 1);
        if (length > block) {
            return false;
        }
        // Example: base 0x10F000, length 0x2000, so last is 0x110FFF. That is a different 64 KiB
        // block, so base moves to 0x110000.
        const ULONGLONG last = *base + length - 1;
        if ((*base & ~(block - 1)) != (last & ~(block - 1))) {
            *base = (last & ~(block - 1));
        }
        return true;
    }

    bool FindRange(ULONGLONG span, ULONG length, ULONGLONG highest, ULONGLONG boundaryMask, ULONGLONG* found) const
    {
        // First-fit: the candidate starts at the lowest address and walks the buffers in ascending
        // physical order.
        ULONGLONG candidate = kFirstAddress;
        for (const auto& [base, buffer] : buffers_) {
            if (!Align(&candidate, length, boundaryMask)) {
                return false;
            }
            // The range ends at or before this buffer, so it fits in the gap in front of it.
            // Example: buffers at 0x100000 (span 0x2000) and 0x104000; a span of 0x2000 lands at
            // 0x102000.
            if (candidate + span <= base) {
                break;
            }
            // On overlap, the candidate moves past this buffer's reserved pages.
            if (base + buffer.span > candidate) {
                candidate = base + buffer.span;
            }
        }
        // The alignment is checked again because the last move past a buffer, or an empty map,
        // skipped it. highest is inclusive.
        if (!Align(&candidate, length, boundaryMask) || candidate + span - 1 > highest) {
            return false;
        }
        *found = candidate;
        return true;
    }

    std::mutex mutex_;
    std::map<ULONGLONG, Buffer> buffers_;              // by physical address
    std::map<unsigned char*, ULONGLONG> byMemory_;     // system address -> physical
};

// ---- The bus-master adapter ---------------------------------------------------------
struct MasterAdapter {
    // AsMaster casts the driver's PDMA_ADAPTER back to MasterAdapter, so adapter must stay the
    // first member.
    DMA_ADAPTER adapter; // first: the driver's pointer is this object's address
    ULONGLONG highestAddress;
};

MasterAdapter* AsMaster(PDMA_ADAPTER adapter) { return reinterpret_cast<MasterAdapter*>(adapter); }

// Releases the object made by IoGetDmaAdapter; the driver's adapter pointer is dangling
// afterwards.
VOID PutAdapter(PDMA_ADAPTER adapter) { delete AsMaster(adapter); }

PVOID AllocateAdapterBuffer(PDMA_ADAPTER adapter, ULONG length, PPHYSICAL_ADDRESS logicalAddress,
                            BOOLEAN cacheEnabled)
{
    UNREFERENCED_PARAMETER(cacheEnabled);
    logicalAddress->QuadPart = 0;
    // No boundary constraint (~0). The limit is the one recorded when the adapter was created, and
    // cacheEnabled has no effect.
    return kernel::AllocateCommonBuffer(length, AsMaster(adapter)->highestAddress, ~0ull, logicalAddress);
}

VOID FreeAdapterBuffer(PDMA_ADAPTER adapter, ULONG length, PHYSICAL_ADDRESS logicalAddress, PVOID virtualAddress,
                       BOOLEAN cacheEnabled)
{
    UNREFERENCED_PARAMETER(adapter);
    UNREFERENCED_PARAMETER(cacheEnabled);
    ULONGLONG physical = 0;
    ULONG allocated = 0;
    if (!Registry::Instance().Describe(virtualAddress, &physical, &allocated)) {
        kernel::detail::Fatal("FreeCommonBuffer(%p): not a live common buffer", virtualAddress);
    }
    // The driver must pass back exactly the length and logical address it was given; any mismatch
    // ends the process.
    if (physical != ULONGLONG(logicalAddress.QuadPart) || allocated != length) {
        kernel::detail::Fatal("FreeCommonBuffer(%p): allocated as %u bytes at 0x%llx, freed as %u bytes at 0x%llx",
                              virtualAddress, allocated, static_cast<unsigned long long>(physical), length,
                              static_cast<unsigned long long>(logicalAddress.QuadPart));
    }
    kernel::FreeCommonBuffer(virtualAddress);
}

// Positional initialisation in the order of DMA_OPERATIONS' members: the size, then the three
// callbacks.
DMA_OPERATIONS g_masterOperations = {sizeof(DMA_OPERATIONS), PutAdapter, AllocateAdapterBuffer, FreeAdapterBuffer};

}  // namespace

namespace kernel {

PVOID AllocateCommonBuffer(ULONG length, ULONGLONG highestAddress, ULONGLONG boundaryMask,
                           PPHYSICAL_ADDRESS physicalAddress)
{
    detail::RequireIrqlAtMost(PASSIVE_LEVEL, "common buffer allocation");
    // Cleared first, so every null return, including length 0 and a full address space, leaves a
    // physical address of 0.
    physicalAddress->QuadPart = 0;
    if (length == 0) {
        return nullptr;
    }
    return Registry::Instance().Allocate(length, highestAddress, boundaryMask, physicalAddress);
}

void FreeCommonBuffer(PVOID virtualAddress)
{
    detail::RequireIrqlAtMost(PASSIVE_LEVEL, "common buffer release");
    Registry::Instance().Free(virtualAddress);
}

ULONGLONG HighestAddressFor(const DEVICE_DESCRIPTION& description)
{
    // Either flag gives the 32-bit limit, since no buffer lies above 4 GiB anyway.
    return (description.Dma32BitAddresses || description.Dma64BitAddresses) ? kAddressLimit32 : kAddressLimit24;
}

PVOID PhysicalToVirtual(ULONGLONG physicalAddress, SIZE_T length)
{
    PVOID found = nullptr;
    // The pointer is taken under the lock but returned after it is released, so it is only good
    // while the buffer lives.
    Registry::Instance().WithRange(physicalAddress, length, [&](unsigned char* memory) { found = memory; });
    return found;
}

bool ReadPhysicalMemory(ULONGLONG physicalAddress, PVOID destination, SIZE_T length)
{
    // A length of 0 inside a buffer succeeds and copies nothing.
    return Registry::Instance().WithRange(physicalAddress, length,
                                          [&](unsigned char* memory) { std::memcpy(destination, memory, length); });
}

bool WritePhysicalMemory(ULONGLONG physicalAddress, const VOID* source, SIZE_T length)
{
    return Registry::Instance().WithRange(physicalAddress, length,
                                          [&](unsigned char* memory) { std::memcpy(memory, source, length); });
}

size_t OutstandingCommonBuffers() { return Registry::Instance().Outstanding(); }

}  // namespace kernel

PDMA_ADAPTER IoGetDmaAdapter(PDEVICE_OBJECT physicalDeviceObject, PDEVICE_DESCRIPTION deviceDescription,
                             PULONG numberOfMapRegisters)
{
    UNREFERENCED_PARAMETER(physicalDeviceObject);
    // Only bus-master descriptions up to DEVICE_DESCRIPTION_VERSION2 get an adapter; anything else
    // gives null.
    if (!deviceDescription || !deviceDescription->Master ||
        deviceDescription->Version > DEVICE_DESCRIPTION_VERSION2) {
        return nullptr;
    }
    auto* master = new (std::nothrow) MasterAdapter{};
    if (!master) {
        return nullptr;
    }
    master->adapter.Version = 1;
    master->adapter.Size = sizeof(DMA_ADAPTER);
    master->adapter.DmaOperations = &g_masterOperations;
    master->highestAddress = kernel::HighestAddressFor(*deviceDescription);
    if (numberOfMapRegisters) {
        *numberOfMapRegisters = static_cast<ULONG>(deviceDescription->MaximumLength / kPageSize + 1);
    }
    return &master->adapter;
}

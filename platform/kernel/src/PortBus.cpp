// Port I/O routed to the ranges a host mapped.
#include "platform/kernel/Wdm.h"
#include "platform/kernel/host/PortBus.h"
#include "platform/kernel/src/Fatal.h"

#include <map>
#include <new>
#include <mutex>
#include <shared_mutex>

namespace {

using kernel::detail::Fatal;

// Keeps mapped port ranges in a map ordered by base address. Ranges never overlap, and Find relies
// on that to take the owner of an address from the nearest entry at or below it.
class PortMap {
public:
    // Built in static storage and never destroyed.
    static PortMap& Instance()
    {
        alignas(PortMap) static unsigned char storage[sizeof(PortMap)];
        static PortMap* const instance = new (storage) PortMap();
        return *instance;
    }

    void Map(ULONG_PTR base, ULONG length, kernel::IPortRange* range)
    {
        if (length == 0 || !range) {
            Fatal("MapPortRange(0x%lx): a range needs a length and a target", static_cast<unsigned long>(base));
        }
        std::unique_lock lock(mutex_);
        // next is the first range starting at or after base. For example, with [0x60,0x64) mapped,
        // Map(0x62, 4) fails because the previous range ends at 0x64, which is above 0x62.
        // Map(0x64, 4) is accepted, since adjacent ranges do not overlap.
        const auto next = ranges_.lower_bound(base);
        const bool overlapsNext = next != ranges_.end() && next->first < base + length;
        const bool overlapsPrevious = next != ranges_.begin() && Ends(*std::prev(next)) > base;
        if (overlapsNext || overlapsPrevious) {
            Fatal("MapPortRange(0x%lx, %u): overlaps a mapped range", static_cast<unsigned long>(base), length);
        }
        ranges_.emplace(base, Range{length, range});
    }

    // Only the exact base of a mapping can be unmapped; an address inside a range is fatal.
    void Unmap(ULONG_PTR base)
    {
        std::unique_lock lock(mutex_);
        if (ranges_.erase(base) == 0) {
            Fatal("UnmapPortRange(0x%lx): nothing is mapped there", static_cast<unsigned long>(base));
        }
    }

    bool IsMapped(ULONG_PTR base)
    {
        std::shared_lock lock(mutex_);
        return ranges_.count(base) != 0;
    }

    // Port reads and writes take the lock shared, while Map and Unmap take it exclusively. The
    // target's Read and Write run while the shared lock is held.
    ULONG Read(ULONG_PTR address, unsigned width)
    {
        std::shared_lock lock(mutex_);
        const auto [range, offset] = Find(address, width, "read");
        return range->Read(offset, width);
    }

    void Write(ULONG_PTR address, unsigned width, ULONG value)
    {
        std::shared_lock lock(mutex_);
        const auto [range, offset] = Find(address, width, "write");
        range->Write(offset, width, value);
    }

private:
    struct Range {
        ULONG length;
        kernel::IPortRange* target;
    };
    using Ranges = std::map<ULONG_PTR, Range>;

    static ULONG_PTR Ends(const Ranges::value_type& entry) { return entry.first + entry.second.length; }

    // upper_bound followed by one step back gives the last range starting at or before address.
    // The whole access must fit inside that range. For example, for a range at 0x60 with length 4,
    // a 2-byte read at 0x63 needs 0x65 <= 0x64, so it is fatal. The offset passed on is the
    // address minus the base.
    std::pair<kernel::IPortRange*, ULONG> Find(ULONG_PTR address, unsigned width, const char* what) const
    {
        auto it = ranges_.upper_bound(address);
        if (it != ranges_.begin()) {
            --it;
            if (address + width <= Ends(*it)) {
                return {it->second.target, static_cast<ULONG>(address - it->first)};
            }
        }
        Fatal("port %s of %u bytes at 0x%lx: no device is mapped there", what, width,
              static_cast<unsigned long>(address));
    }

    std::shared_mutex mutex_;
    Ranges ranges_;
};

// The pointer value itself is the port number.
ULONG_PTR Address(const volatile void* port) { return reinterpret_cast<ULONG_PTR>(port); }

}  // namespace

namespace kernel {

void MapPortRange(ULONG_PTR base, ULONG length, IPortRange* range) { PortMap::Instance().Map(base, length, range); }
void UnmapPortRange(ULONG_PTR base) { PortMap::Instance().Unmap(base); }
bool IsPortRangeMapped(ULONG_PTR base) { return PortMap::Instance().IsMapped(base); }

}  // namespace kernel

// Read returns a ULONG, which each narrow accessor cuts down to its own width.
UCHAR READ_PORT_UCHAR(PUCHAR port) { return static_cast<UCHAR>(PortMap::Instance().Read(Address(port), 1)); }
USHORT READ_PORT_USHORT(PUSHORT port) { return static_cast<USHORT>(PortMap::Instance().Read(Address(port), 2)); }
ULONG READ_PORT_ULONG(PULONG port) { return PortMap::Instance().Read(Address(port), 4); }
VOID WRITE_PORT_UCHAR(PUCHAR port, UCHAR value) { PortMap::Instance().Write(Address(port), 1, value); }
VOID WRITE_PORT_USHORT(PUSHORT port, USHORT value) { PortMap::Instance().Write(Address(port), 2, value); }
VOID WRITE_PORT_ULONG(PULONG port, ULONG value) { PortMap::Instance().Write(Address(port), 4, value); }

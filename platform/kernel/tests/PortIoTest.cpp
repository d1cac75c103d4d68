/*
 * Tests how port reads and writes reach the kernel::IPortRange object mapped at their address: the
 * range receives the address minus its base as offset, along with the width in bytes.
 * RecordingRange logs each access and answers every read with one fixed value. Each test unmaps
 * what it mapped, and the death test also checks that overlapping maps are refused.
 */
#include "platform/kernel/Wdm.h"
#include "platform/kernel/host/PortBus.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Access {
    bool write;
    ULONG offset;
    unsigned width;
    ULONG value;
    // The defaulted comparison lets whole access logs be compared with EXPECT_EQ.
    bool operator==(const Access&) const = default;
};

class RecordingRange final : public kernel::IPortRange {
public:
    explicit RecordingRange(ULONG readValue) : readValue_(readValue) {}
    ULONG Read(ULONG offset, unsigned width) override
    {
        // Reads are logged with the value they return, so the log shows what the caller received.
        accesses.push_back({false, offset, width, readValue_});
        return readValue_;
    }
    void Write(ULONG offset, unsigned width, ULONG value) override { accesses.push_back({true, offset, width, value}); }
    std::vector<Access> accesses;

private:
    ULONG readValue_;
};

TEST(PortIo, AccessesReachTheRangeMappedAtTheirAddress)
{
    RecordingRange controller(0x11);
    RecordingRange multitrack(0x22);
    kernel::MapPortRange(0xE800, 0x20, &controller);
    kernel::MapPortRange(0xE400, 0x80, &multitrack);

    // 0xE801 - 0xE800 gives offset 0x01 in the controller range.
    WRITE_PORT_UCHAR(reinterpret_cast<PUCHAR>(0xE801), 0xFE);
    WRITE_PORT_USHORT(reinterpret_cast<PUSHORT>(0xE43C), 0xA002);
    // 0x7C + 4 = 0x80, so this is the last 4 bytes that fit in the 0x80-long range.
    WRITE_PORT_ULONG(reinterpret_cast<PULONG>(0xE47C), 0xDEADBEEF);
    // 0xE81F is the last byte of the 0x20-long range at 0xE800.
    EXPECT_EQ(READ_PORT_UCHAR(reinterpret_cast<PUCHAR>(0xE81F)), 0x11);
    EXPECT_EQ(READ_PORT_ULONG(reinterpret_cast<PULONG>(0xE400)), 0x22u);

    EXPECT_EQ(controller.accesses, (std::vector<Access>{{true, 0x01, 1, 0xFE}, {false, 0x1F, 1, 0x11}}));
    EXPECT_EQ(multitrack.accesses,
              (std::vector<Access>{{true, 0x3C, 2, 0xA002}, {true, 0x7C, 4, 0xDEADBEEF}, {false, 0x00, 4, 0x22}}));

    kernel::UnmapPortRange(0xE800);
    kernel::UnmapPortRange(0xE400);
    EXPECT_FALSE(kernel::IsPortRangeMapped(0xE800));
}

TEST(PortIoDeathTest, AccessOutsideEveryMappedRangeEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RecordingRange range(0);
    kernel::MapPortRange(0xD000, 0x10, &range);
    // Nothing is mapped at 0xC000.
    EXPECT_DEATH(READ_PORT_UCHAR(reinterpret_cast<PUCHAR>(0xC000)), "no device is mapped there");
    // A 4-byte access that runs past the end of its range is outside it too.
    EXPECT_DEATH(READ_PORT_ULONG(reinterpret_cast<PULONG>(0xD00E)), "no device is mapped there");
    // 0xD008..0xD017 overlaps 0xD000..0xD00F, so the map is refused.
    EXPECT_DEATH(kernel::MapPortRange(0xD008, 0x10, &range), "overlaps");
    kernel::UnmapPortRange(0xD000);
}

}  // namespace

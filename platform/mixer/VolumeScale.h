// A volume control's 0..65535 level and the node's 16.16 fixed-point dB range.
// Linear in dB, and exact both ways: a level set reads back unchanged, because the
// driver keeps the dB value it was given.
#pragma once

#include <cstdint>

namespace krv5mixer {

inline constexpr uint32_t kLevelMaximum = 65535;

struct DbRange {
    int32_t minimum = 0;
    int32_t maximum = 0;
    uint32_t step = 0;

    bool IsValid() const { return maximum > minimum && step > 0; }
};

// Whole steps of the node within its range (MIXERCONTROL Metrics.cSteps).
uint32_t StepCount(const DbRange& range);
int32_t LevelToDb(uint32_t level, const DbRange& range);
// dB outside the range reads as its nearest end.
uint32_t DbToLevel(int32_t db, const DbRange& range);

} // namespace krv5mixer

/*
 * Maps between a 0..65535 level and a dB value in a node's range by linear scaling, rounded to the
 * nearest value both ways.
 */
#include "platform/mixer/VolumeScale.h"

namespace krv5mixer {

namespace {

int64_t Span(const DbRange& range)
{
    return int64_t(range.maximum) - range.minimum;
}

} // namespace

uint32_t StepCount(const DbRange& range)
{
    return range.IsValid() ? static_cast<uint32_t>(Span(range) / range.step) : 0;
}

int32_t LevelToDb(uint32_t level, const DbRange& range)
{
    if (!range.IsValid()) {
        return range.minimum;
    }
    const int64_t clamped = level > kLevelMaximum ? kLevelMaximum : level;
    // Adding half of kLevelMaximum before dividing rounds to nearest; e.g. range -100..100 and
    // level 32768 give -100 + (6553600 + 32767) / 65535 = -100 + 100 = 0.
    return static_cast<int32_t>(range.minimum + (clamped * Span(range) + kLevelMaximum / 2) / kLevelMaximum);
}

uint32_t DbToLevel(int32_t db, const DbRange& range)
{
    if (!range.IsValid() || db <= range.minimum) {
        return 0;
    }
    if (db >= range.maximum) {
        return kLevelMaximum;
    }
    const int64_t span = Span(range);
    return static_cast<uint32_t>(((int64_t(db) - range.minimum) * kLevelMaximum + span / 2) / span);
}

} // namespace krv5mixer

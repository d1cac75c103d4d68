#include "mixer/model/MixerRecords.h"

namespace krv5model {

namespace {

struct KindRange {
    uint32_t first;
    uint32_t last;
    uint32_t kind;
};

// MIXERCONTROL_CONTROLTYPE_* by range of published values.
constexpr KindRange kKinds[] = {
    {0x10010000, 0x10010000, kKindBoolean},                  // BOOLEANMETER
    {0x20010000, 0x20010005, kKindBoolean},                  // BOOLEAN, ONOFF, MUTE, MONO, LOUDNESS, STEREOENH
    {0x21010000, 0x21010000, kKindBoolean},                  // BUTTON
    {0x10020000, 0x10020001, kKindSigned},                   // SIGNEDMETER, PEAKMETER
    {0x30020000, 0x30020000, kKindSigned},                   // SIGNED
    {0x30040000, 0x30040000, kKindSigned},                   // DECIBELS
    {0x40020000, 0x40020002, kKindSigned},                   // SLIDER, PAN, QSOUNDPAN
    {0x10030000, 0x10030000, kKindUnsigned},                 // UNSIGNEDMETER
    {0x30030000, 0x30030000, kKindUnsigned},                 // UNSIGNED
    {0x30050000, 0x30050000, kKindUnsigned},                 // PERCENT
    {0x50030000, 0x50030003, kKindUnsigned},                 // FADER, VOLUME, BASS, TREBLE
    {0x60030000, 0x60030000, kKindUnsigned},                 // MICROTIME
    {0x61030000, 0x61030000, kKindUnsigned},                 // MILLITIME
    {0x50030004, 0x50030004, kKindUnsigned | kKindListText}, // EQUALIZER
    {0x70010000, 0x70010001, kKindBoolean | kKindListText},  // SINGLESELECT, MUX
    {0x71010000, 0x71010001, kKindBoolean | kKindListText},  // MULTIPLESELECT, MIXER
};

} // namespace

uint32_t ValueKindOf(uint32_t controlType)
{
    for (const KindRange& range : kKinds) {
        if (controlType >= range.first && controlType <= range.last) {
            return range.kind;
        }
    }
    return kKindNone;
}

} // namespace krv5model

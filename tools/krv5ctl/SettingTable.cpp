/*
 * Defines the card settings krv5ctl knows and the value formats they use. Each entry pairs a name
 * and help text with a ValueFormat for parsing and printing, a get function, an optional set
 * function, a shape and a note on why the driver may refuse a value. The get and set functions
 * call a CSndHw member. The plain GetSet members share the GetParam and SetParam templates, and
 * members with other signatures get their own wrappers. FindSetting looks names up without regard
 * to case.
 */
#include "tools/krv5ctl/SettingTable.h"

#include "api/KRV5Api.h"

#include <algorithm>

namespace krv5ctl {

namespace {

using Shape = Setting::Shape;
using Numbers = ValueFormat::Numbers;

// The largest 32-bit value; ValueFormat::Describe shows a format with this limit as "a number"
// rather than as a range.
constexpr unsigned long kAnyNumber = 0xFFFFFFFF;
// Bits 0 to 15 are the S/PDIF output control bits, bit 16 switches the output on.
constexpr unsigned long kSpdifConfigMax = 0x1FFFF;
constexpr unsigned long kLevelMax = 255;
// Size of the buffer GetLatencyList hands to the driver, and so the most block sizes it can
// report.
constexpr unsigned long kLatencyEntries = 12;

constexpr NamedValue kClockNames[] = {{"internal", 0}, {"spdif", 1}};
constexpr NamedValue kChannelNames[] = {{"front", 0}, {"rear", 1},  {"center", 2},
                                        {"lfe", 3},   {"back", 4}, {"master", 5}};
// The driver keeps the left level in the low byte: mode 0 sets or reads the right
// (high) byte, 2 sets both, anything else the left byte.
constexpr NamedValue kGetSideNames[] = {{"left", 1}, {"right", 0}};
// Only setting has the both mode (2), so the get names leave it out.
constexpr NamedValue kSetSideNames[] = {{"left", 1}, {"right", 0}, {"both", 2}};

// Limits checked when parsing: kSwitch takes 0 or 1, kZeroToTwo 0 to 2 and kLevel 0 to 255, while
// kClock also takes its names and kSpdifConfig is shown in hex.
const ValueFormat kNumber({}, Numbers::Decimal, kAnyNumber);
const ValueFormat kSwitch({}, Numbers::Decimal, 1);
const ValueFormat kClock(kClockNames, Numbers::Decimal, 1);
const ValueFormat kZeroToTwo({}, Numbers::Decimal, 2);
const ValueFormat kSpdifConfig({}, Numbers::Hex, kSpdifConfigMax);
const ValueFormat kLevel({}, Numbers::Decimal, kLevelMax);

// The nine members that carry one value in the request record.
template <auto Member>
bool GetParam(CSndHw& card, const ChannelSide&, Values* values)
{
    unsigned long value = 0;
    // These wrappers pass 0 as the member's flag to read into value and 1 to write it, and they
    // treat any nonzero return as a failure; on success values holds exactly one element.
    if ((card.*Member)(&value, 0) != 0) {
        return false;
    }
    values->assign(1, value);
    return true;
}

template <auto Member>
bool SetParam(CSndHw& card, const ChannelSide&, unsigned long value)
{
    return (card.*Member)(&value, 1) == 0;
}

bool GetExtRate(CSndHw& card, const ChannelSide&, Values* values)
{
    unsigned long rate = 0;
    if (card.GetExtSampleRate(&rate) != 0) {
        return false;
    }
    values->assign(1, rate);
    return true;
}

bool GetOutVolume(CSndHw& card, const ChannelSide& side, Values* values)
{
    unsigned short level = 0;
    if (card.GetSetOutVolume(side.channel, &level, side.mode, 0) != 0) {
        return false;
    }
    values->assign(1, level);
    return true;
}

bool SetOutVolume(CSndHw& card, const ChannelSide& side, unsigned long value)
{
    // Narrowed to 16 bits to fit the driver's level argument.
    unsigned short level = static_cast<unsigned short>(value);
    return card.GetSetOutVolume(side.channel, &level, side.mode, 1) == 0;
}

// 0 is never a block size: KRV5Api answers 0 when the request failed.
bool GetLatency(CSndHw& card, const ChannelSide&, Values* values)
{
    const unsigned long samples = card.GetAsioBufLatency();
    // The value is stored even when it is 0, but the false return tells the caller not to use it.
    values->assign(1, samples);
    return samples != 0;
}

bool SetLatency(CSndHw& card, const ChannelSide&, unsigned long value)
{
    return card.SetAsioBufLatency(value) == 0;
}

// Entries above the card's largest block size come back as 0: not offered.
bool GetLatencyList(CSndHw& card, const ChannelSide&, Values* values)
{
    Values list(kLatencyEntries, 0);
    if (card.GetAsioBufLatencyList(list.data(), kLatencyEntries) != 0) {
        return false;
    }
    // For example, a card offering five sizes fills five entries and leaves seven zeros, which are
    // removed, so values holds five sizes.
    std::erase(list, 0ul);
    *values = std::move(list);
    return true;
}

// AllSettings returns the entries in this order. Addressed marks out-volume, whose get and set use
// ChannelSide; List marks a get that returns several values; a read-only setting has a null set.
const Setting kSettings[] = {
    {"rate",
     "sample rate in Hz: 8000, 9600, 11025, 12000, 16000, 22050, 24000, 32000,\n"
     "      44100, 48000, 64000, 88200, 96000, 176400 or 192000",
     &kNumber, GetParam<&CSndHw::GetSetSampleRate>, SetParam<&CSndHw::GetSetSampleRate>, Shape::Single,
     "a rate the card does not have, a locked rate, the clock taken from the S/PDIF input, or streams running"},
    {"ext-rate", "rate measured at the S/PDIF input in Hz (read only)", &kNumber, GetExtRate, nullptr,
     Shape::Single, {}},
    {"clock", "clock source: internal, or spdif (the S/PDIF input)", &kClock,
     GetParam<&CSndHw::GetSetClockSource>, SetParam<&CSndHw::GetSetClockSource>, Shape::Single, {}},
    {"rate-lock", "1 locks the sample rate", &kSwitch, GetParam<&CSndHw::GetSetSRLocked>,
     SetParam<&CSndHw::GetSetSRLocked>, Shape::Single, {}},
    {"spdif-config", "S/PDIF output: bit 16 switches it on, bits 0 to 15 are its control bits", &kSpdifConfig,
     GetParam<&CSndHw::GetSetSPDIFConfig>, SetParam<&CSndHw::GetSetSPDIFConfig>, Shape::Single, {}},
    {"spdif-source", "signal feeding the S/PDIF output (2, the start-up state, routes neither)", &kZeroToTwo,
     GetParam<&CSndHw::GetSetSPDIFSource>, SetParam<&CSndHw::GetSetSPDIFSource>, Shape::Single, {}},
    {"digin-source", "digital input the S/PDIF receiver listens to", &kSwitch,
     GetParam<&CSndHw::GetSetDigInSource>, SetParam<&CSndHw::GetSetDigInSource>, Shape::Single, {}},
    {"out0-source", "signal feeding the first analog output pair", &kZeroToTwo,
     GetParam<&CSndHw::GetSetOut0Source>, SetParam<&CSndHw::GetSetOut0Source>, Shape::Single, {}},
    {"frontjack", "front-jack switch", &kSwitch, GetParam<&CSndHw::GetSetFrontjack>,
     SetParam<&CSndHw::GetSetFrontjack>, Shape::Single, {}},
    {"sensaura", "3D-sound switch, kept for the 3D-audio component", &kSwitch,
     GetParam<&CSndHw::GetSetEnableSensaura>, SetParam<&CSndHw::GetSetEnableSensaura>, Shape::Single, {}},
    {"out-volume", "DAC level of one side of an output channel (the DAC uses at most 127)", &kLevel,
     GetOutVolume, SetOutVolume, Shape::Addressed, {}},
    {"asio-latency", "ASIO block size in samples, one of asio-latency-list", &kNumber, GetLatency, SetLatency,
     Shape::Single, "a block size that is not in asio-latency-list"},
    {"asio-latency-list", "ASIO block sizes the card offers (read only)", &kNumber, GetLatencyList, nullptr,
     Shape::List, {}},
};

} // namespace

// CHANNEL accepts front to master or 0 to 5; the two side formats take names only (Numbers::None),
// so a number given for MODE does not parse.
const ValueFormat kOutputChannel(kChannelNames, Numbers::Decimal, 5);
const ValueFormat kGetSide(kGetSideNames, Numbers::None, 0);
const ValueFormat kSetSide(kSetSideNames, Numbers::None, 0);

std::span<const Setting> AllSettings() { return kSettings; }

const Setting* FindSetting(std::string_view name)
{
    // A linear search in table order using SameName, so "RATE" finds rate.
    const auto it =
        std::ranges::find_if(kSettings, [name](const Setting& setting) { return SameName(name, setting.name); });
    return it == std::end(kSettings) ? nullptr : &*it;
}

} // namespace krv5ctl

/*
 * Keeps a table of nine named built-in colour sets and answers for them by item number: the name,
 * the fixed colours with item 0 as the fallback, a set drawn from a caller's 15-bit random source,
 * and a set read from a scheme after SetSystemColors. Item numbers outside the table never index
 * it: names come back empty and sets fall back to item 0.
 */
#include "mixer/toolkit/CoolBuiltInColorSets.h"

#include <iterator>

namespace coolsets {
namespace {

constexpr DWORD kReflections = 9; // reflections and derived colours
constexpr DWORD kFlat = 8;        // derived colours only

// One row of the preset list: the label shown, and the five colours with the render mode.
struct Named {
    const char* name;
    CoolColorSet set;
};

// Background, text, static controls, peakmeter high, peakmeter low, render mode.
constexpr Named kBuiltIns[kBuiltInCount] = {
    {"- Default -", {{0x594437, 0x6BB6FA, 0xB47800, 0x0000FF, 0x00FF00}, kReflections}},
    {"- Random -", {{0x594437, 0x6BB6FA, 0xB47800, 0x0000FF, 0x00FF00}, kReflections}},
    {"- Windows -", {{0x594437, 0x6BB6FA, 0xB47800, 0x0000FF, 0x00FF00}, kReflections}},
    {"Midnight Blue", {{0x594437, 0x6BB6FA, 0xB47800, 0x0000FF, 0x00FF00}, kReflections}},
    {"Green", {{0x5C5C34, 0x6BB6FA, 0x413C32, 0x0000FF, 0x00FFFF}, kReflections}},
    {"Grey 1", {{0x4E4E4E, 0xC9C9C9, 0xBABA74, 0xC2C260, 0x616130}, kReflections}},
    {"Black/White", {{0x383838, 0xFFFFFF, 0x404040, 0xAAAAAA, 0x666666}, kFlat}},
    {"Grey 2", {{0x626258, 0xC9C9C9, 0xBABA74, 0x0064C8, 0x00FF00}, kReflections}},
    {"Hot Metal", {{0x504141, 0xB9B9B9, 0xEB786E, 0x005AFF, 0x00FF00}, kReflections}},
};

bool IsBuiltIn(int item)
{
    // std::size equals kBuiltInCount here, so negatives and 9 or more are both rejected.
    return item >= 0 && item < static_cast<int>(std::size(kBuiltIns));
}

} // namespace

const char* BuiltInName(int item)
{
    return IsBuiltIn(item) ? kBuiltIns[item].name : "";
}

CoolColorSet FixedSet(int item)
{
    // Items 1 and 2, negatives and out-of-range numbers all get item 0's set.
    return item >= kFirstFixedItem && IsBuiltIn(item) ? kBuiltIns[item].set
                                                      : kBuiltIns[kDefaultItem].set;
}

COLORREF RandomColour(RandomDraw draw)
{
    const DWORD high = static_cast<DWORD>(draw());
    const DWORD low = static_cast<DWORD>(draw());
    // Two 15-bit draws fill 30 bits and the mask keeps the low 24: draws 1 and 2 give 32770
    // (0x8002).
    return (high * 32768 + low) & 0xFFFFFF;
}

CoolColorSet RandomSet(RandomDraw draw)
{
    CoolColorSet set = {};
    // Slots are filled in this listed order, not in index order, so reordering the list changes
    // which colours one seeded sequence of draws produces.
    for (const int slot : {CoolColorSet::kBackground, CoolColorSet::kStaticControls,
                           CoolColorSet::kPeakHigh, CoolColorSet::kPeakLow, CoolColorSet::kText}) {
        set.colours[slot] = RandomColour(draw);
    }
    set.renderMode = kReflections;
    return set;
}

CoolColorSet SystemSet(DWORD renderMode)
{
    CCoolColorScheme scheme;
    scheme.SetSystemColors();
    CoolColorSet set = CoolColorSet::FromScheme(scheme);
    set.renderMode = renderMode;
    return set;
}

} // namespace coolsets

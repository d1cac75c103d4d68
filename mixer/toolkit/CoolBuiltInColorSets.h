// The nine colour sets the colour dialog offers before any saved one, in the order
// of its preset list: the default, a random set, the system's colours and six fixed
// looks.
#pragma once

#include "mixer/toolkit/CoolColorSet.h"

namespace coolsets {

constexpr int kBuiltInCount = 9;
constexpr int kDefaultItem = 0;
constexpr int kRandomItem = 1;
constexpr int kWindowsItem = 2;
constexpr int kFirstFixedItem = 3;

// The name the preset list shows for a built-in item (0 to kBuiltInCount - 1).
const char* BuiltInName(int item);

// The fixed sets 3 to 8; for item 0 the set used when no default set is stored.
// Items 1 and 2 have no fixed colours: they give the fallback default too.
CoolColorSet FixedSet(int item);

// Draws of 15 bits (0 to 32767), as a C runtime's rand() gives them.
using RandomDraw = int (*)();
// A colour from two successive draws.
COLORREF RandomColour(RandomDraw draw);
// A set of random colours, drawn background, static controls, peakmeter high,
// peakmeter low, text; reflections on.
CoolColorSet RandomSet(RandomDraw draw);

// The set of the system's colours: the five colours a scheme shows after
// SetSystemColors, and the given render mode.
CoolColorSet SystemSet(DWORD renderMode);

} // namespace coolsets

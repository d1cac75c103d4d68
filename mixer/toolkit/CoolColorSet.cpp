/*
 * Builds a colour set by reading each slot's scheme colour and the scheme's render mode.
 */
#include "mixer/toolkit/CoolColorSet.h"

CoolColorSet CoolColorSet::FromScheme(const CCoolColorScheme& scheme)
{
    CoolColorSet set = {};
    for (int slot = 0; slot < kSlotCount; ++slot) {
        set.colours[slot] = scheme.Color(kSchemeIndex[slot]);
    }
    set.renderMode = scheme.RenderMode();
    return set;
}

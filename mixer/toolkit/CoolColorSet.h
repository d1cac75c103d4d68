// A colour set: the five colours a user chooses for the skin and its render mode,
// 24 bytes as the registry keeps them (six 32-bit words in this order).
#pragma once

#include "mixer/toolkit/CoolColorScheme.h"

#include <windows.h>

#include <cstddef>

struct CoolColorSet {
    // The five colours, in the order of the dialog's colour buttons.
    enum Slot { kBackground, kText, kStaticControls, kPeakHigh, kPeakLow, kSlotCount };

    COLORREF colours[kSlotCount];
    DWORD renderMode;

    // The scheme colour each slot stands for.
    static constexpr int kSchemeIndex[kSlotCount] = {
        CCoolColorScheme::kFace, CCoolColorScheme::kText, CCoolColorScheme::kLuminance,
        CCoolColorScheme::kSelectionHigh, CCoolColorScheme::kSelectionLow};

    // The set a scheme shows now.
    static CoolColorSet FromScheme(const CCoolColorScheme& scheme);

    // The render mode a set is shown with: no raised text, derived colours on.
    static DWORD ShownRenderMode(DWORD mode)
    {
        return (mode & ~CCoolColorScheme::kRenderRaisedText) | CCoolColorScheme::kRenderDerive;
    }

    bool Reflections() const { return (renderMode & CCoolColorScheme::kRenderReflections) != 0; }

    friend bool operator==(const CoolColorSet&, const CoolColorSet&) = default;
};

static_assert(sizeof(CoolColorSet) == 24, "a stored colour set is six 32-bit words");

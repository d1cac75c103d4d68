// CCoolAnchor: the place a control keeps in its dialog when the dialog is resized.
// Its layout is also the answer to WM_COOL_GETANCHOR, so it stays 28 plain bytes.
#pragma once

#include <windows.h>

#include <cstdint>

struct CCoolAnchor {
    // The control keeps its left and top margins, width and height.
    static constexpr uint32_t kKeeps = 0x00000033;
    // Set until the record has been measured from the control's window.
    static constexpr uint32_t kNotMeasured = 0x80000000;

    uint32_t flags = kNotMeasured | kKeeps;
    int32_t left = -1;
    int32_t right = -1;
    int32_t top = -1;
    int32_t bottom = -1;
    int32_t width = -1;
    int32_t height = -1;

    bool IsMeasured() const { return (flags & kNotMeasured) == 0; }
    // Controls call this at each paint; only the first one measures.
    void MeasureOnce(HWND control);
};
static_assert(sizeof(CCoolAnchor) == 28, "WM_COOL_GETANCHOR answers 28 bytes");

// Puts every measured child of the dialog back at its left and top margins with
// its recorded size; children that are not toolkit controls stay where they are.
void CoolLayoutAnchoredChildren(HWND dialog);

// CCoolSharpFont: the copy of a control's font that a control drawing on a colour
// key hands to its native painting. Smoothed glyph edges would be blended with the
// key colour and survive the keyed copy as a pink fringe, so the copy's glyphs are
// drawn without smoothing.
#pragma once

#include "platform/mfc/Font.h"

#include <windows.h>

#include <memory>

class CCoolSharpFont {
public:
    // The sharp copy of font (null: the system font, which is not smoothed, stays).
    // The copy made for the previous font stays alive until Retire.
    HFONT Copy(HFONT font);
    // Called once the control uses the newest copy: frees the one before.
    void Retire() { m_previous.reset(); }
    // A control whose font was set before it was subclassed (a dialog's control)
    // takes the sharp copy at its first paint.
    static void Sharpen(HWND control, const CCoolSharpFont& font);
    HFONT Current() const { return m_current != nullptr ? static_cast<HFONT>(*m_current) : nullptr; }

private:
    std::unique_ptr<CFont> m_current;
    std::unique_ptr<CFont> m_previous;
};

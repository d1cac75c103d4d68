/*
 * Makes copies of fonts that draw without smoothing, keeps the newest copy and the one before it
 * alive, and sets a control's font again when it is not the current copy.
 */
#include "mixer/toolkit/CoolSharpFont.h"

HFONT CCoolSharpFont::Copy(HFONT font)
{
    LOGFONTA description = {};
    // A null or unreadable font comes back unchanged.
    if (font == nullptr || ::GetObjectA(font, sizeof description, &description) == 0) {
        return font;
    }
    description.lfQuality = NONANTIALIASED_QUALITY;
    auto copy = std::make_unique<CFont>();
    if (!copy->CreateFontIndirect(&description)) {
        return font;
    }
    // The former copy moves to m_previous, so a control still using it keeps a valid handle until
    // Retire.
    m_previous = std::move(m_current);
    m_current = std::move(copy);
    return *m_current;
}

void CCoolSharpFont::Sharpen(HWND control, const CCoolSharpFont& font)
{
    const auto used = reinterpret_cast<HFONT>(::SendMessageA(control, WM_GETFONT, 0, 0));
    if (used != nullptr && used != font.Current()) {
        ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(used), FALSE);
    }
}

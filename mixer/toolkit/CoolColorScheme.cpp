/*
 * Holds the twelve colours, drawing flags, style bits, opacity and light point of a skinned
 * window. While kDerive is set, SetColor also fills in the related shades of the face, luminance
 * and text colours through CoolScaleColor; every other colour is stored on its own. SetRenderMode
 * and RenderMode convert between the external render-mode bits and the flags through one shared
 * table, and reflections are stored as the absence of kFlat. SetColor, SetRenderMode, StoreStyle,
 * SetLightPoint and SetSystemColors all end in OnSchemeChanged, so owners can drop their cached
 * drawings.
 */
#include "mixer/toolkit/CoolColorScheme.h"

#include <algorithm>

namespace {

constexpr COLORREF kDefaultFace = 0x594437;
constexpr COLORREF kDefaultLuminance = 0xB47800;
constexpr COLORREF kDefaultText = 0x6BB6FA;
constexpr COLORREF kDefaultSelectionLow = 0x00FF00;
constexpr COLORREF kDefaultSelectionHigh = 0x0000FF;

bool ValidIndex(int index) { return index >= 0 && index < CCoolColorScheme::kColorCount; }

// Render-mode bit and the flag it stands for; reflections is the inverse of flat.
struct RenderBit {
    DWORD mode;
    uint32_t flag;
};
// SetRenderMode and RenderMode both walk this table, so the two conversions stay inverse.
// kRenderReflections is kept out of it because it maps to a cleared flag, not a set one.
constexpr RenderBit kRenderBits[] = {
    {CCoolColorScheme::kRenderBlend, CCoolColorScheme::kBlend},
    {CCoolColorScheme::kRenderRaisedText, CCoolColorScheme::kRaisedText},
    {CCoolColorScheme::kRenderDerive, CCoolColorScheme::kDerive},
    {CCoolColorScheme::kRenderSpare, CCoolColorScheme::kSpare},
};

} // namespace

COLORREF CoolScaleColor(COLORREF colour, float factor)
{
    const int channels[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    int scaled[3];
    int excess = 0;
    for (int i = 0; i < 3; ++i) {
        // Adding 0.5 before truncating rounds to the nearest value. For example, RGB(200,100,50)
        // with factor 1.5 gives 300, 150 and 75 (the last is 75.5 truncated).
        scaled[i] = static_cast<int>(channels[i] * static_cast<double>(factor) + 0.5);
        // Only the part above 255 counts. In the example that is 45, from the red channel alone.
        excess += std::max(scaled[i] - 255, 0);
    }
    for (int& v : scaled) {
        // A third of the excess goes to every channel, and the saturated one clamps back to 255.
        // The example ends as RGB(255,165,90).
        v = std::min(v + excess / 3, 255);
    }
    return RGB(scaled[0], scaled[1], scaled[2]);
}

CCoolColorScheme::CCoolColorScheme()
{
    // The chosen five go through SetColor so the derived ones follow them. A
    // derived class's OnSchemeChanged is not reached yet, which is what we want.
    SetColor(kFace, kDefaultFace);
    SetColor(kLuminance, kDefaultLuminance);
    SetColor(kText, kDefaultText);
    SetColor(kSelectionLow, kDefaultSelectionLow);
    SetColor(kSelectionHigh, kDefaultSelectionHigh);
}

void CCoolColorScheme::SetColor(int index, COLORREF colour)
{
    // An out-of-range index stores nothing, but owners are still notified.
    if (ValidIndex(index)) {
        m_colors[index] = colour;
        // With kDerive set, setting the face also overwrites the shadow (half as bright) and the
        // highlight (1.7 times as bright).
        if (Has(kDerive)) {
            Derive(index, colour);
        }
    }
    OnSchemeChanged();
}

void CCoolColorScheme::Derive(int index, COLORREF colour)
{
    // Only the face, luminance and text colours have derived shades. A shadow or highlight set
    // directly lasts until the face is next set with kDerive on.
    switch (index) {
    case kFace:
        m_colors[kShadow] = CoolScaleColor(colour, 0.5f);
        m_colors[kHighlight] = CoolScaleColor(colour, 1.7f);
        break;
    case kLuminance:
        m_colors[kDarkLuminance] = CoolScaleColor(colour, 0.5f);
        m_colors[kLightLuminance] = CoolScaleColor(colour, 1.5f);
        m_colors[kBrightLuminance] = CoolScaleColor(colour, 3.0f);
        break;
    case kText:
        m_colors[kDimText] = CoolScaleColor(colour, 0.5f);
        m_colors[kLightText] = CoolScaleColor(colour, 2.0f);
        break;
    default:
        break;
    }
}

void CCoolColorScheme::SetRenderMode(DWORD mode)
{
    // Bits outside flags 0 to 4, such as the style bits, survive a render-mode change.
    uint32_t flags = m_flags & ~(kFlat | kRaisedText | kDerive | kBlend | kSpare);
    // For example, mode kRenderReflections|kRenderDerive clears kFlat and sets only kDerive. Mode
    // 0 leaves just kFlat set.
    if ((mode & kRenderReflections) == 0) {
        flags |= kFlat;
    }
    for (const RenderBit& bit : kRenderBits) {
        if ((mode & bit.mode) != 0) {
            flags |= bit.flag;
        }
    }
    m_flags = flags;
    OnSchemeChanged();
}

DWORD CCoolColorScheme::RenderMode() const
{
    DWORD mode = Has(kFlat) ? 0 : kRenderReflections;
    for (const RenderBit& bit : kRenderBits) {
        if (Has(bit.flag)) {
            mode |= bit.mode;
        }
    }
    return mode;
}

void CCoolColorScheme::GetRenderMode(DWORD* out) const { *out = RenderMode(); }

BOOL CCoolColorScheme::SetStyle(int /*style*/) { return FALSE; }

void CCoolColorScheme::StoreStyle(int style)
{
    // The style is clamped before shifting, so 5 is stored as 2 and -1 as 0, always inside bits 6
    // and 7.
    m_flags = (m_flags & ~kStyleMask) |
              ((static_cast<uint32_t>(std::clamp(style, 0, 2)) << kStyleShift) & kStyleMask);
    OnSchemeChanged();
}

BOOL CCoolColorScheme::GetBackgroundBitmap(CCoolBitmap** out)
{
    *out = nullptr;
    return FALSE;
}

BOOL CCoolColorScheme::GetBackgroundRect(RECT* /*out*/) { return FALSE; }

void CCoolColorScheme::GetColor(int index, COLORREF* out) const
{
    // For an invalid index *out is left as the caller set it. Color answers CLR_INVALID in that
    // case instead.
    if (ValidIndex(index)) {
        *out = m_colors[index];
    }
}

COLORREF CCoolColorScheme::Color(int index) const
{
    return ValidIndex(index) ? m_colors[index] : CLR_INVALID;
}

void CCoolColorScheme::SetLightPoint(POINT point)
{
    m_lightPoint = point;
    OnSchemeChanged();
}

void CCoolColorScheme::SetSystemColors()
{
    const uint32_t derive = m_flags & kDerive;
    // Derivation is switched off so each system colour is stored exactly. Otherwise setting the
    // face would overwrite the shadow and highlight already taken from the system.
    m_flags &= ~kDerive;
    SetColor(kFace, GetSysColor(COLOR_BTNFACE));
    SetColor(kShadow, GetSysColor(COLOR_BTNSHADOW));
    SetColor(kHighlight, GetSysColor(COLOR_BTNHIGHLIGHT));
    SetColor(kText, GetSysColor(COLOR_BTNTEXT));
    SetColor(kDimText, GetSysColor(COLOR_GRAYTEXT));
    SetColor(kLightText, GetSysColor(COLOR_HIGHLIGHTTEXT));
    const COLORREF caption = GetSysColor(COLOR_ACTIVECAPTION);
    // The four luminance shades are scaled from the active caption colour, from 0.75 up to 6
    // times.
    SetColor(kBrightLuminance, CoolScaleColor(caption, 6.0f));
    SetColor(kLightLuminance, CoolScaleColor(caption, 3.0f));
    SetColor(kDarkLuminance, CoolScaleColor(caption, 0.75f));
    SetColor(kLuminance, CoolScaleColor(caption, 1.5f));
    // The saved kDerive bit is put back without deriving again, so the system shades stay until
    // the next face, luminance or text SetColor.
    m_flags |= derive;
    OnSchemeChanged();
}

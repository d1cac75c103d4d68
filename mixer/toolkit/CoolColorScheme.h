// CCoolColorScheme: the colours, drawing flags, light point and anchor record that
// every skinned window embeds. Containers pass theirs on to their children.
#pragma once

#include "mixer/toolkit/CoolAnchor.h"

#include <windows.h>

#include <cstdint>

class CCoolBitmap;

// Scales each channel by factor; what one saturated channel loses spills evenly
// into the other two, so bright colours turn towards white instead of hue-shifting.
COLORREF CoolScaleColor(COLORREF colour, float factor);

class CCoolColorScheme {
public:
    static constexpr int kColorCount = 12;

    // Colour roles.
    static constexpr int kFace = 0;
    static constexpr int kHighlight = 1;
    static constexpr int kShadow = 2;
    static constexpr int kDarkLuminance = 3;
    static constexpr int kLuminance = 4;
    static constexpr int kLightLuminance = 5;
    static constexpr int kBrightLuminance = 6;
    static constexpr int kLightText = 7;
    static constexpr int kText = 8;
    static constexpr int kDimText = 9;
    static constexpr int kSelectionLow = 10;
    static constexpr int kSelectionHigh = 11;

    // Drawing flags.
    static constexpr uint32_t kFlat = 1u << 0;
    static constexpr uint32_t kRaisedText = 1u << 1;
    static constexpr uint32_t kDerive = 1u << 2;
    static constexpr uint32_t kBlend = 1u << 3;
    static constexpr uint32_t kSpare = 1u << 4;
    static constexpr int kStyleShift = 6;
    static constexpr uint32_t kStyleMask = 3u << kStyleShift;

    // Render-mode bits: the external form of flags 0 to 4.
    static constexpr DWORD kRenderReflections = 1u << 0; // gradients, i.e. not flat
    static constexpr DWORD kRenderBlend = 1u << 1;
    static constexpr DWORD kRenderRaisedText = 1u << 2;
    static constexpr DWORD kRenderDerive = 1u << 3;
    static constexpr DWORD kRenderSpare = 1u << 4;

    CCoolColorScheme();
    virtual ~CCoolColorScheme() = default;
    CCoolColorScheme(const CCoolColorScheme&) = default;
    CCoolColorScheme& operator=(const CCoolColorScheme&) = default;

    virtual void SetColor(int index, COLORREF colour);
    virtual void SetRenderMode(DWORD mode);
    virtual BOOL SetStyle(int style);
    virtual BOOL GetBackgroundBitmap(CCoolBitmap** out);
    virtual BOOL GetBackgroundRect(RECT* out);
    // Owners drop their cached drawings here; they are rebuilt at the next paint.
    virtual void OnSchemeChanged() {}

    void GetColor(int index, COLORREF* out) const;
    COLORREF Color(int index) const;
    void GetRenderMode(DWORD* out) const;
    DWORD RenderMode() const;
    void SetLightPoint(POINT point);
    POINT LightPoint() const { return m_lightPoint; }
    void SetSystemColors();

    uint32_t Flags() const { return m_flags; }
    bool Has(uint32_t flag) const { return (m_flags & flag) != 0; }
    int Style() const { return static_cast<int>((m_flags & kStyleMask) >> kStyleShift); }
    BYTE Opacity() const { return m_opacity; }
    void SetOpacity(BYTE opacity) { m_opacity = opacity; }
    CCoolAnchor& Anchor() { return m_anchor; }
    const CCoolAnchor& Anchor() const { return m_anchor; }

protected:
    // For the classes with styles: stores style 0 to 2 in the flags.
    void StoreStyle(int style);

private:
    void Derive(int index, COLORREF colour);

    uint32_t m_flags = kDerive;
    CCoolAnchor m_anchor;
    COLORREF m_colors[kColorCount] = {};
    BYTE m_opacity = 255;
    POINT m_lightPoint = {0, 0};
};

// CCoolComboBox: the toolkit's combo box. The standard control keeps its list,
// selection, keyboard and notifications; the closed face is drawn from the scheme
// (a lit background, a sunken or focus frame, a lit drop-down button without glyph,
// the selection's text centred), and the edit field and list are coloured through
// WM_CTLCOLOR. Both button faces are drawn once into cached bitmaps.
#pragma once

#include "mixer/toolkit/CoolBitmap.h"
#include "mixer/toolkit/CoolHoverTracker.h"
#include "mixer/toolkit/CoolOwnedScheme.h"

#include "platform/mfc/Brush.h"
#include "platform/mfc/ComboBox.h"
#include "platform/mfc/Geometry.h"

class CCoolDC;

class CCoolComboBox : public CComboBox {
    DECLARE_DYNAMIC(CCoolComboBox)
public:
    // Style 0: the face look; style 1: the luminance look.
    static constexpr int kMaxSchemeStyle = 1;
    static constexpr UINT_PTR kHoverTimerId = 666;
    // The state the owner-drawn face is drawn in.
    static constexpr UINT kOwnerDrawState = 0x20;

    CCoolComboBox();
    ~CCoolComboBox() override;
    CCoolComboBox(const CCoolComboBox&) = delete;
    CCoolComboBox& operator=(const CCoolComboBox&) = delete;

    CCoolColorScheme& Scheme() { return m_scheme; }
    const CCoolColorScheme& Scheme() const { return m_scheme; }
    // 1 for the current style (nothing rebuilt) and for a new one up to kMaxSchemeStyle; 0 above.
    BOOL SetStyle(int style) { return m_scheme.SetStyle(style); }
    bool IsHovering() const { return m_hover.IsHovering(); }

    // Drops the paint buffer and both faces; the next paint draws them again.
    virtual void OnSchemeChanged();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The standard procedure behind this object's handling.
    LRESULT Standard(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT StandardWithoutPainting(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnFocusChange(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnListColours(HDC dc);
    LRESULT OnDisplayChange(WPARAM bitsPerPixel, LPARAM lParam);
    void OnSize(int width, int height);
    void OnHoverStart();
    void OnHoverTick(UINT_PTR timerId);
    void Invalidate() const;

    void Paint();
    void BuildFace(HDC windowDc, CCoolBitmap& face, bool pressed, const CRect& client) const;
    void FillFaceBackground(CCoolDC& dc, const CRect& client) const;
    void FillButton(CCoolDC& dc, const CRect& button, bool pressed) const;
    void DrawOuterFrame(CCoolDC& dc, const CRect& client) const;
    void DrawContent(CCoolDC& dc, const CRect& textArea);
    void DrawOwnerItem(CCoolDC& dc, const CRect& textArea);
    void DrawSelectionText(CCoolDC& dc, const CRect& textArea) const;
    COLORREF TextColour() const;
    bool IsLuminanceStyle() const { return m_scheme.Style() != 0; }
    COLORREF Colour(int role) const { return m_scheme.Color(role); }

    CCoolOwnedScheme<CCoolComboBox> m_scheme;
    bool m_focus = false;
    bool m_pressed = false;
    CCoolHoverTracker m_hover{kHoverTimerId};
    CCoolBitmap m_paintBuffer;
    CCoolBitmap m_pressedFace;
    CCoolBitmap m_upFace;
    CBrush m_listBrush;
};

// CCoolStatic: labels, group-box frames and bitmap pictures in the colour scheme.
// A label has one of three looks, chosen by the scheme's style: a raised face in the
// face colours (0), in the luminance colours (1, the default), or transparent on the
// parent's background (2). A label whose text does not fit scrolls while the pointer
// moves over it. The static passes its scheme on to windows it contains.
//
// The drawing steps are protected so that a derived control (the mixer's volume
// strip) can draw its own face with the same background and text.
#pragma once

#include "mixer/toolkit/CoolBitmap.h"
#include "mixer/toolkit/CoolOwnedScheme.h"

#include "platform/mfc/Geometry.h"
#include "platform/mfc/Static.h"

#include <string>

class CCoolDC;

class CCoolStatic : public CStatic {
    DECLARE_DYNAMIC(CCoolStatic)
public:
    static constexpr int kFaceStyle = 0;
    static constexpr int kLuminanceStyle = 1;
    static constexpr int kTransparentStyle = 2;
    static constexpr int kMaxSchemeStyle = kTransparentStyle;

    static constexpr UINT_PTR kScrollTimerId = 777;
    static constexpr UINT kScrollPeriodMs = 100;
    static constexpr COLORREF kDefaultTransparentColor = RGB(255, 0, 255);

    // Kinds (the low five bits of the window style) with drawing of their own.
    static constexpr UINT kKindMask = 0x1F;
    static constexpr UINT kGroupBoxKind = 7; // a button's BS_GROUPBOX, a static's SS_BLACKFRAME
    static constexpr UINT kBitmapKind = SS_BITMAP;
    // Style bits the kinds read.
    static constexpr DWORD kDoubleFrame = 0x8000;  // group box: a second frame inside
    static constexpr DWORD kCaptionRight = 0x400;  // group box: caption at the right edge
    static constexpr DWORD kCentred = 0x200;       // single line, vertically centred; group box: caption centred

    CCoolStatic();
    ~CCoolStatic() override = default;
    CCoolStatic(const CCoolStatic&) = delete;
    CCoolStatic& operator=(const CCoolStatic&) = delete;

    CCoolColorScheme& Scheme() { return m_scheme; }
    const CCoolColorScheme& Scheme() const { return m_scheme; }
    // 1 for the current style (nothing dropped) and for a new one up to 2; 0 above.
    BOOL SetStyle(int style) { return m_scheme.SetStyle(style); }
    COLORREF TransparentColor() const { return m_transparentColor; }
    void SetTransparentColor(COLORREF colour) { m_transparentColor = colour; }
    // Set at the first paint that finds the text taller than the control; never cleared.
    bool IsScrollMode() const { return m_scrollMode; }
    int ScrollOffset() const { return m_scrollOffset; }
    int ScrollSpeed() const { return m_scrollSpeed; }

    // The height a text of this size takes when wrapped into availableWidth: one
    // more line than the whole widths it spans.
    static int EstimateWrappedHeight(SIZE text, int availableWidth);

    // Drops the three cached bitmaps; the next paint draws them again.
    virtual void OnSchemeChanged();

protected:
    // The text as laid out for one paint.
    struct TextLayout {
        std::string text;
        CSize size;  // measured, tabs expanded; an empty text has the height of "X"
        UINT format; // DrawText flags
        CRect rect;  // where it is drawn
    };

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnEnable(BOOL bEnable);
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDisplayChange(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();

    // The drawing steps.
    UINT Kind() const;
    DWORD WindowStyle() const;
    bool IsEnabled() const;
    // The window's font, or the one it was given when the standard control keeps none.
    HFONT Font() const;
    TextLayout MeasureText(CDC& dc, const CRect& client);
    // The normal or disabled background of a label, built when missing.
    CCoolBitmap& Background(HDC windowDc, const CRect& client);
    virtual void DrawBackground(CCoolDC& dc, const CRect& client, bool disabled);
    virtual void DrawGroupBox(CDC& dc, const CRect& client, TextLayout& layout);
    virtual void DrawBitmap(CCoolDC& dc, const CRect& client);
    // The text in the state's colour, raised with the scheme's flag, scrolled in scroll mode.
    virtual void DrawLabelText(CDC& dc, const TextLayout& layout, COLORREF colour);
    COLORREF TextColour(bool groupBox) const;
    COLORREF Colour(int role) const { return m_scheme.Color(role); }
    // Invalidates the control (and the parent under a transparent one) with erasing.
    void Repaint() const;

private:
    void PaintBuffered(CCoolDC& windowDc, const CRect& client, UINT kind);
    void PaintDirect(CCoolDC& windowDc, const CRect& client, UINT kind);
    void PaintNativeThenText();
    void LayoutLabel(TextLayout& layout, const CRect& client, UINT kind) const;
    CRect ScrolledRect(CDC& dc, const TextLayout& layout);
    void StopScrolling();
    LRESULT StandardWithoutPainting();

    CCoolOwnedScheme<CCoolStatic> m_scheme;
    COLORREF m_transparentColor = kDefaultTransparentColor;
    HFONT m_font = nullptr; // not owned
    CCoolBitmap m_normalBackground;
    CCoolBitmap m_disabledBackground;
    CCoolBitmap m_buffer;
    bool m_scrollMode = false;
    UINT_PTR m_scrollTimer = 0;
    int m_scrollOffset = 0;
    int m_scrollSpeed = 0;

    DECLARE_MESSAGE_MAP()
};

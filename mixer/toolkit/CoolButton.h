// CCoolButton: the toolkit's button. It keeps the standard button's behaviour
// (clicks, check state, keyboard, notifications) and paints every face itself from
// its colour scheme: push buttons, check boxes, radio buttons, push-like check boxes
// and radio buttons, and group boxes. Faces are drawn once into cached bitmaps.
//
// Three-state check boxes are drawn as check boxes; their indeterminate state shows
// the unchecked face with the box filled in luminance and no cross. User, push-box
// and owner-drawn buttons show only what lies under them.
#pragma once

#include "mixer/toolkit/CoolBitmap.h"
#include "mixer/toolkit/CoolDC.h"
#include "mixer/toolkit/CoolHoverTracker.h"
#include "mixer/toolkit/CoolOwnedScheme.h"

#include "platform/mfc/Button.h"
#include "platform/mfc/MessageMap.h"

#include <windows.h>

class CCoolButton : public CButton {
    DECLARE_DYNAMIC(CCoolButton)
public:
    static constexpr UINT_PTR kHoverTimerId = 676;
    // The colour argument of DrawCaption that asks for the state's own text colour.
    static constexpr COLORREF kStateColour = 0xFFFFFFFF; // no colour a scheme holds

    CCoolButton();
    ~CCoolButton() override;

    CCoolColorScheme& Scheme() { return m_scheme; }
    const CCoolColorScheme& Scheme() const { return m_scheme; }
    // Drops the cached faces, the paint buffer and the background capture; the next
    // paint makes what it needs again.
    void OnSchemeChanged();

    // The colour left out of state images; owners set it before the button paints.
    COLORREF KeyColor() const { return m_keyColor; }
    void SetKeyColor(COLORREF key) { m_keyColor = key; }

    // Loads the state images from the program's bitmap resources (null or 0: none).
    // FALSE when the normal image failed (the others are then not tried) or any
    // other given one did. With resize the window takes the normal image's size.
    BOOL LoadBitmaps(LPCSTR normal, LPCSTR down = nullptr, LPCSTR focus = nullptr,
                     LPCSTR disabled = nullptr, LPCSTR hover = nullptr, BOOL resize = FALSE);
    BOOL LoadBitmaps(UINT normal, UINT down = 0, UINT focus = 0, UINT disabled = 0,
                     UINT hover = 0, BOOL resize = FALSE);

    // Repaints the button, and the parent under it when the button is transparent.
    void Redraw();

    bool HasFocus() const { return m_focus; }
    bool IsHovered() const { return m_hover; }

protected:
    virtual void DrawImage(CCoolDC& dc);
    virtual void DrawPushButton(CCoolDC& dc);
    virtual void DrawRadioButton(CCoolDC& dc);
    virtual void DrawCheckBox(CCoolDC& dc);
    virtual void DrawPushLike(CCoolDC& dc);
    virtual void DrawGroupBox(CCoolDC& dc);
    virtual void DrawCaption(CCoolDC& dc, const RECT& rect, UINT style,
                             COLORREF colour = kStateColour);

    // What drawing reads from the window.
    UINT Style() const;
    RECT ClientRect() const;
    bool IsDown() const; // pushed, or checked
    bool IsDisabled() const;
    COLORREF Color(int role) const { return m_scheme.Color(role); }
    bool Reflections() const { return !m_scheme.Has(CCoolColorScheme::kFlat); }

    // Light fill outer→light at the point; solid when reflections are off.
    void LightFill(CCoolDC& dc, const RECT& rect, COLORREF outer, COLORREF light, POINT at,
                   COLORREF solid) const;
    // The cached face of the state, drawn by draw(faceDc) the first time it is needed.
    template <class Draw>
    CCoolBitmap& CachedFace(CCoolDC& dc, bool down, Draw&& draw);
    // Copies the face onto dc, or blends it when the scheme blends below full opacity.
    void ShowFace(CCoolDC& dc, CCoolBitmap& face, bool mayBlend = true) const;
    // The focus frame on the outer edge, as a pressed or a raised face shows it.
    void DrawFocusFrame(CCoolDC& dc, bool down) const;
    // What lies under the button, copied into dc; FALSE when there is no capture.
    BOOL DrawBackground(CCoolDC& dc);

    LRESULT OnCoolSetColor(WPARAM wParam, LPARAM lParam);
    LRESULT OnCoolGetColor(WPARAM wParam, LPARAM lParam);
    LRESULT OnCoolSetLightPoint(WPARAM wParam, LPARAM lParam);
    LRESULT OnCoolSetRenderMode(WPARAM wParam, LPARAM lParam);
    LRESULT OnCoolGetRenderMode(WPARAM wParam, LPARAM lParam);
    LRESULT OnCoolGetAnchor(WPARAM wParam, LPARAM lParam);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR timerId);
    afx_msg void OnDestroy();
    afx_msg void OnSetFocus(CWnd* previous);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnEnable(BOOL enable);
    afx_msg void OnContextMenu(CWnd* window, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg LRESULT OnStateChange(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDisplayChange(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    enum Image { kNormal, kDown, kFocus, kDisabled, kHover, kImageCount };

    template <class Load>
    BOOL LoadImages(bool resize, const bool (&given)[kImageCount], Load&& load);
    void FreeImages();
    void FitToNormalImage();

    void PaintButton(CCoolDC& window, UINT type, UINT style);
    bool NeedsBackground(UINT type, UINT style) const;
    void CaptureBackground(CCoolDC& window);
    HGDIOBJ SelectOwnFont(CCoolDC& dc) const;
    void DrawByType(CCoolDC& dc, UINT type, UINT style);
    HBITMAP StateImage();
    void ReleaseImages();
    void DrawImageBitmap(CCoolDC& dc, HBITMAP image) const;
    void DrawGlyph(CCoolDC& dc, CCoolDC& glyph, const BITMAP& info, int x, int y) const;
    COLORREF StateTextColour() const;
    void DrawUnderlinedCaption(CCoolDC& dc, const RECT& rect, UINT style);
    void NotifyMouse(UINT code);
    void SetFocusFlag(bool focus);
    void Invalidate();

    // The faces of push buttons and push-like check boxes and radio buttons.
    void DrawPushFace(CCoolDC& face, bool down);
    void DrawPushLikeFace(CCoolDC& face, bool down);

    // The faces of the indicator family (check boxes and radio buttons).
    struct BoxColours {
        COLORREF outer; // the box's outer colour
        COLORREF light; // its light
        COLORREF lit;   // the light of a checked box
    };
    BoxColours BoxColoursForState() const;
    RECT IndicatorBox(CCoolDC& dc, UINT style, bool wholeClient) const;
    void DrawIndicatorButton(CCoolDC& dc, bool crossed);
    void DrawIndicatorFace(CCoolDC& face, bool down, bool crossed, const RECT& box, UINT style);
    bool IsIndeterminate() const;

    CCoolOwnedScheme<CCoolButton> m_scheme;
    COLORREF m_keyColor = RGB(255, 0, 255);
    CCoolBitmap m_images[kImageCount];
    bool m_focus = false;
    bool m_hover = false;
    CCoolHoverTracker m_hoverTracker{kHoverTimerId};
    CCoolBitmap m_paintBuffer;
    CCoolBitmap m_downFace;
    CCoolBitmap m_upFace;
    CCoolBitmap m_background;
};

template <class Draw>
CCoolBitmap& CCoolButton::CachedFace(CCoolDC& dc, bool down, Draw&& draw)
{
    CCoolBitmap& face = down ? m_downFace : m_upFace;
    if (face.IsEmpty()) {
        const RECT client = ClientRect();
        if (face.CreateCompatible(dc, client.right, client.bottom)) {
            CCoolDC faceDc;
            faceDc.CreateCompatibleDC(&dc);
            const HGDIOBJ old = faceDc.SelectObject(static_cast<HGDIOBJ>(face.Handle()));
            draw(faceDc);
            faceDc.SelectObject(old);
            face.Release(true);
        }
    }
    return face;
}

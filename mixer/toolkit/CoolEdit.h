// CCoolEdit: an edit field in the skin. The native edit paints its text on the
// colour key into an off-screen bitmap, which is laid over a gradient face; the
// native painting that state changes would do on screen is suppressed.
#pragma once

#include "mixer/toolkit/CoolBitmap.h"
#include "mixer/toolkit/CoolOwnedScheme.h"
#include "mixer/toolkit/CoolSharpFont.h"

#include "platform/mfc/Brush.h"
#include "platform/mfc/Edit.h"

class CCoolEdit : public CEdit {
    DECLARE_DYNAMIC(CCoolEdit)
public:
    static constexpr COLORREF kColorKey = RGB(255, 0, 255);
    static constexpr int kMaxSchemeStyle = 1;

    CCoolEdit();
    ~CCoolEdit() override = default;
    CCoolEdit(const CCoolEdit&) = delete;
    CCoolEdit& operator=(const CCoolEdit&) = delete;

    CCoolColorScheme& Scheme() { return m_scheme; }
    const CCoolColorScheme& Scheme() const { return m_scheme; }
    bool IsFocused() const { return m_focused; }

    // The scheme's hook: drops both bitmaps.
    void OnSchemeChanged();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnPaint();
    afx_msg void OnNcPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg LRESULT OnDisplayChange(WPARAM wParam, LPARAM lParam);
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);

    DECLARE_MESSAGE_MAP()

private:
    // The messages whose standard handling would paint the native look: run hidden,
    // then the whole field is repainted in the skin.
    static bool RepaintsAfterStandardHandling(UINT message);
    void Repaint() { ::InvalidateRect(m_hWnd, nullptr, TRUE); }
    void DrawFocusFrame(CDC& dc, const RECT& client) const;

    bool m_focused = false;
    CCoolBitmap m_background;
    CCoolBitmap m_content;
    CBrush m_keyBrush{kColorKey};
    CCoolSharpFont m_font;
    CCoolOwnedScheme<CCoolEdit> m_scheme{*this};
};

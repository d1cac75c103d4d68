// CCoolListCtrl: a list view in the skin. The native list paints its rows on its
// background colour (the colour key) into an off-screen bitmap, which is laid over
// a gradient face with that colour left out.
#pragma once

#include "mixer/toolkit/CoolBitmap.h"
#include "mixer/toolkit/CoolOwnedScheme.h"
#include "mixer/toolkit/CoolSharpFont.h"

#include "platform/mfc/ListCtrl.h"

class CCoolListCtrl : public CListCtrl {
    DECLARE_DYNAMIC(CCoolListCtrl)
public:
    static constexpr COLORREF kColorKey = RGB(255, 0, 255);
    static constexpr int kMaxSchemeStyle = 1;

    CCoolListCtrl();
    ~CCoolListCtrl() override = default;
    CCoolListCtrl(const CCoolListCtrl&) = delete;
    CCoolListCtrl& operator=(const CCoolListCtrl&) = delete;

    CCoolColorScheme& Scheme() { return m_scheme; }
    const CCoolColorScheme& Scheme() const { return m_scheme; }
    bool IsFocused() const { return m_focused; }

    // The scheme's hook: drops both bitmaps.
    void OnSchemeChanged();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg LRESULT OnDisplayChange(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDeleteItems(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnInsertItem(NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()

private:
    void Repaint() { ::InvalidateRect(m_hWnd, nullptr, TRUE); }
    // The list draws its rows on the key and in the scheme's text colour.
    void TakeKeyColours();

    CCoolBitmap m_background;
    CCoolBitmap m_content;
    bool m_focused = false;
    bool m_clearContent = false;
    CCoolSharpFont m_font;
    CCoolOwnedScheme<CCoolListCtrl> m_scheme{*this};
};

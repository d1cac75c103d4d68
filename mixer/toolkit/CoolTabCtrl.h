// CCoolTabCtrl: the property sheet's tab row in the skin, drawn through a buffer
// of the client size. A tab change happens only when a tab was hit and the active
// page of a sheet parent lets itself be left.
#pragma once

#include "mixer/toolkit/CoolOwnedScheme.h"

#include "platform/mfc/Bitmap.h"
#include "platform/mfc/Dc.h"
#include "platform/mfc/TabCtrl.h"

class CPropertySheet;

class CCoolTabCtrl : public CTabCtrl {
    DECLARE_DYNAMIC(CCoolTabCtrl)
public:
    CCoolTabCtrl() = default;
    ~CCoolTabCtrl() override;
    CCoolTabCtrl(const CCoolTabCtrl&) = delete;
    CCoolTabCtrl& operator=(const CCoolTabCtrl&) = delete;

    CCoolColorScheme& Scheme() { return m_scheme; }
    const CCoolColorScheme& Scheme() const { return m_scheme; }

    // The scheme's hook: drops the drawing buffer.
    void OnSchemeChanged();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg LRESULT OnDisplayChange(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSelChanging(NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()

private:
    struct TabText {
        char text[65];
    };

    bool EnsureBuffer(CDC& window, const RECT& client);
    void DropBuffer();
    // Flat: colour 0; else the gradient from colour 1 at the light point to colour 2.
    void FillLikeBackground(const RECT& rect);
    bool ReadTabText(int index, TabText* out) const;
    void DrawButtonTab(const RECT& item, const char* text, bool current, const RECT& client);
    void DrawNormalTab(const RECT& item, const char* text, bool current, const RECT& client);
    void DrawTabText(const RECT& item, const char* text, COLORREF colour);

    // Whether the change the tab row is about to make may happen.
    bool MayChangeTab() const;
    bool PointerHitsATab() const;
    static bool ActivePageLetsGo(CPropertySheet& sheet);

    CDC m_buffer;
    CBitmap m_bufferBitmap;
    HGDIOBJ m_bufferOldBitmap = nullptr;
    // Set while a key's standard handling runs: a change made by a key has no pointer
    // position to hit-test.
    bool m_inKeyHandling = false;
    CCoolOwnedScheme<CCoolTabCtrl> m_scheme{*this};
};

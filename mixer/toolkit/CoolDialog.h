// CCoolDialog: the framework dialog as a skinned container. It takes its colours
// from the window that opens it, paints a cached background, passes its scheme on
// to its controls and puts them back at their measured places when it is resized.
// It has no template of its own: a derived dialog names a resource or hands one
// in memory to the framework's CDialog (Create, CreateIndirect, InitModalIndirect).
#pragma once

#include "mixer/toolkit/CoolBitmap.h"
#include "mixer/toolkit/CoolOwnedScheme.h"

#include "platform/mfc/Dialog.h"

class CCoolDialog : public CDialog {
    DECLARE_DYNAMIC(CCoolDialog)
public:
    explicit CCoolDialog(CWnd* pParentWnd = nullptr);
    ~CCoolDialog() override = default;
    CCoolDialog(const CCoolDialog&) = delete;
    CCoolDialog& operator=(const CCoolDialog&) = delete;

    // Asks the opening window for its five chosen colours and render mode, then
    // passes the scheme on to the controls. A derived dialog calls it first.
    BOOL OnInitDialog() override;

    CCoolColorScheme& Scheme() { return m_scheme; }
    const CCoolColorScheme& Scheme() const { return m_scheme; }

    // The scheme's hooks.
    void OnSchemeChanged();
    BOOL SchemeBackgroundBitmap(CCoolBitmap** out);
    BOOL SchemeBackgroundRect(RECT* out);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnDisplayChange(WPARAM wParam, LPARAM lParam);

    // The window whose colours the dialog takes: the one it was opened from.
    HWND OpeningWindow() const;

    DECLARE_MESSAGE_MAP()

private:
    void TakeOpeningWindowsScheme();

    CCoolBitmap m_background;
    CCoolOwnedScheme<CCoolDialog> m_scheme{*this};
};

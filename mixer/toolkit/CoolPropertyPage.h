// CCoolPropertyPage: a property page without a background of its own. It copies the
// part of its sheet's cached background that lies under it, so that the page and
// its transparent controls look painted on the sheet's one surface, and it passes
// the sheet's scheme on to its controls.
#pragma once

#include "mixer/toolkit/CoolOwnedScheme.h"

#include "platform/mfc/PropertyPage.h"

class CCoolPropertyPage : public CPropertyPage {
    DECLARE_DYNAMIC(CCoolPropertyPage)
public:
    explicit CCoolPropertyPage(UINT nIDTemplate);
    ~CCoolPropertyPage() override = default;
    CCoolPropertyPage(const CCoolPropertyPage&) = delete;
    CCoolPropertyPage& operator=(const CCoolPropertyPage&) = delete;

    // A derived page reads its state again here; the sheet calls it for every page
    // that has a window (RefreshPages).
    virtual void RefreshPage() {}

    // Takes the sheet's chosen colours, render mode and light point, then passes
    // the scheme on to the page's controls. A derived page binds its skinned
    // controls first, so that they receive the scheme, then calls it.
    BOOL OnInitDialog() override;

    CCoolColorScheme& Scheme() { return m_scheme; }
    const CCoolColorScheme& Scheme() const { return m_scheme; }

    // The scheme's hooks. The page has no cache of its own to drop; its background
    // is the sheet's, asked of the parent.
    void OnSchemeChanged() {}
    BOOL SchemeBackgroundBitmap(CCoolBitmap** out);
    BOOL SchemeBackgroundRect(RECT* out);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();

    DECLARE_MESSAGE_MAP()

private:
    void TakeSheetsColours(HWND sheet);
    void TakeSheetsLightPoint(HWND sheet);

    CCoolOwnedScheme<CCoolPropertyPage> m_scheme{*this};
};

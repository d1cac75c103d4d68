/*
 * A property page that paints nothing of its own. When erased, it copies the slice of its parent
 * sheet's cached picture that lies under it, and it answers scheme queries as a container. At
 * dialog start it takes the sheet's chosen colours and the sheet's light point, mapped into its
 * own coordinates, then hands the scheme to its controls. Its background hooks pass the bitmap and
 * rectangle queries on to the parent window.
 */
#include "mixer/toolkit/CoolPropertyPage.h"

#include "mixer/toolkit/CoolBitmap.h"
#include "mixer/toolkit/CoolMessages.h"
#include "mixer/toolkit/CoolPropertySheet.h"

#include "platform/mfc/PaintDC.h"
#include "platform/mfc/PropertySheet.h"

IMPLEMENT_DYNAMIC(CCoolPropertyPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CCoolPropertyPage, CPropertyPage)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()

CCoolPropertyPage::CCoolPropertyPage(UINT nIDTemplate) : CPropertyPage(nIDTemplate) {}

// The base runs first so the page's controls exist; the scheme is passed on only after colours and
// light point are taken, so controls get the finished one.
BOOL CCoolPropertyPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    const HWND sheet = ::GetParent(m_hWnd);
    if (sheet != nullptr) {
        TakeSheetsColours(sheet);
        TakeSheetsLightPoint(sheet);
    }
    CoolPassSchemeOn(m_hWnd, m_scheme);
    // TRUE leaves the default focus handling to the dialog.
    return TRUE;
}

void CCoolPropertyPage::TakeSheetsColours(HWND sheet)
{
    CoolTakeChosenColours(m_scheme, sheet);
}

void CCoolPropertyPage::TakeSheetsLightPoint(HWND sheet)
{
    // No message asks for a light point: only the skinned sheet's object can tell it.
    auto* const owner = DYNAMIC_DOWNCAST(CCoolPropertySheet, CWnd::FromHandlePermanent(sheet));
    // A sheet without a permanent CCoolPropertySheet object leaves the page's light point as it
    // is.
    if (owner == nullptr) {
        return;
    }
    // The sheet's point is in sheet client coordinates; a point at (200, 50) on a page placed at
    // (10, 30) becomes (190, 20).
    POINT light = owner->Scheme().LightPoint();
    ::MapWindowPoints(sheet, m_hWnd, &light, 1);
    m_scheme.SetLightPoint(light);
}

BOOL CCoolPropertyPage::SchemeBackgroundBitmap(CCoolBitmap** out)
{
    *out = nullptr;
    // *out was cleared first, so a missing parent or a failed query leaves null.
    const HWND parent = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr;
    return parent != nullptr &&
           ::SendMessage(parent, WM_COOL_GETBKBITMAP, 0, reinterpret_cast<LPARAM>(out)) != 0;
}

BOOL CCoolPropertyPage::SchemeBackgroundRect(RECT* out)
{
    const HWND parent = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr;
    return parent != nullptr &&
           ::SendMessage(parent, WM_COOL_GETBKRECT, 0, reinterpret_cast<LPARAM>(out)) != 0;
}

LRESULT CCoolPropertyPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // Scheme queries are answered as a container before the framework sees them; anything else
    // gets the property page's normal handling.
    if (CoolAnswerSchemeMessage(m_scheme, CoolRole::Container, m_hWnd, message, wParam, lParam,
                                &result)) {
        return result;
    }
    return CPropertyPage::WindowProc(message, wParam, lParam);
}

BOOL CCoolPropertyPage::OnEraseBkgnd(CDC* pDC)
{
    // Erased in every case: a brush would show the native look through the gaps.
    const HWND sheet = ::GetParent(m_hWnd);
    const CWnd* const parent = CWnd::FromHandlePermanent(sheet);
    // Under any parent that is not a framework property sheet, the erase is reported done with
    // nothing drawn.
    if (parent == nullptr || !parent->IsKindOf(RUNTIME_CLASS(CPropertySheet))) {
        return TRUE;
    }
    CCoolBitmap* background = nullptr;
    if (::SendMessage(sheet, WM_COOL_GETBKBITMAP, 0, reinterpret_cast<LPARAM>(&background)) == 0 ||
        background == nullptr) {
        return TRUE; // the sheet's next paint makes it
    }
    RECT area = {};
    ::GetClientRect(m_hWnd, &area);
    // The page's client corners in sheet coordinates give the source corner: a page at (10, 30) in
    // the sheet copies from (10, 30) of the picture into (0, 0).
    RECT onSheet = area;
    ::MapWindowPoints(m_hWnd, sheet, reinterpret_cast<POINT*>(&onSheet), 2);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    background->Draw(pDC->GetSafeHdc(), 0, 0, width, height, onSheet.left, onSheet.top, width,
                     height);
    return TRUE;
}

void CCoolPropertyPage::OnPaint()
{
    // Making the paint context validates the update region, so WM_PAINT does not repeat; the erase
    // already drew the page.
    const CPaintDC validate(this); // the controls paint themselves
}

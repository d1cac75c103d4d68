/*
 * Runs a comctl32 property sheet over a list of CPropertyPage objects, modal or modeless. DoModal
 * and Create check each page's dialog template, copy every page's m_psp into m_pageSheets through
 * BuildHeader, and set the thread-local t_creatingSheet so SheetCallback can find the object: at
 * PSCB_PRECREATE it rewrites the template style and at PSCB_INITIALIZED it subclasses the sheet
 * window and runs OnInitDialog. The active page and selection come from nStartPage before the
 * window exists and from the live sheet afterwards. WindowProc and NoteEnd record an OK that took
 * effect so DoModal can return IDOK.
 */
#include "platform/mfc/PropertySheet.h"

namespace {

// The sheet whose window comctl32 is making on this thread; taken by the first callback.
thread_local CPropertySheet* t_creatingSheet = nullptr;

bool TemplateExists(const PROPSHEETPAGE& psp)
{
    // PagesUsable refuses the whole sheet when any page's dialog template cannot be found.
    return ::FindResource(psp.hInstance, psp.pszTemplate, RT_DIALOG) != nullptr;
}

// The style word of a dialog template in either of its two layouts.
DWORD* TemplateStyle(LPARAM lParam)
{
    auto* const words = reinterpret_cast<WORD*>(lParam);
    // In the extended layout the style follows two WORD fields and two DWORD fields, 6 WORDs in
    // all.
    const bool extended = words[0] == 1 && words[1] == 0xFFFF;
    // DLGTEMPLATEEX: version, signature, help id, extended style, style.
    return extended ? reinterpret_cast<DWORD*>(words + 6) : reinterpret_cast<DWORD*>(words);
}

} // namespace

IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    Construct(pszCaption, pParentWnd, iSelectPage);
}

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    Construct(nIDCaption, pParentWnd, iSelectPage);
}

CPropertySheet::~CPropertySheet()
{
    m_tabCtrl.m_hWnd = nullptr; // a view of the sheet's own tab row, never its owner
}

void CPropertySheet::Construct(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    m_caption[0] = TEXT('\0');
    if (pszCaption != nullptr) {
        lstrcpyn(m_caption, pszCaption, ARRAYSIZE(m_caption));
    }
    m_pParentWnd = pParentWnd;
    m_psh.nStartPage = iSelectPage;
}

void CPropertySheet::Construct(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    // The null cast picks the text overload, which empties the caption before LoadString fills it.
    Construct(static_cast<LPCTSTR>(nullptr), pParentWnd, iSelectPage);
    ::LoadString(::GetModuleHandle(nullptr), nIDCaption, m_caption, ARRAYSIZE(m_caption));
}

void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    if (pPage == nullptr) {
        return;
    }
    m_pages.push_back(pPage);
    pPage->m_pSheet = this;
    // Before the window exists BuildHeader picks the page up from m_pages; afterwards it is added
    // to the live sheet too, or only listed if its handle cannot be made.
    if (m_hWnd != nullptr) {
        const HPROPSHEETPAGE handle = ::CreatePropertySheetPage(&pPage->m_psp);
        if (handle != nullptr) {
            PropSheet_AddPage(m_hWnd, handle);
        }
    }
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    return nPage >= 0 && nPage < GetPageCount() ? m_pages[static_cast<size_t>(nPage)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* pPage) const
{
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i] == pPage) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    if (m_hWnd == nullptr) {
        // Before the window exists the active page is the one set to open first.
        return GetPage(static_cast<int>(m_psh.nStartPage));
    }
    const HWND current = PropSheet_GetCurrentPageHwnd(m_hWnd);
    for (CPropertyPage* const page : m_pages) {
        if (current != nullptr && page->m_hWnd == current) {
            return page;
        }
    }
    return nullptr;
}

int CPropertySheet::GetActiveIndex() const
{
    if (m_hWnd == nullptr) {
        return static_cast<int>(m_psh.nStartPage);
    }
    // Before its first page is shown (the sheet's initialisation) it is the page about to be.
    const CPropertyPage* const active = GetActivePage();
    return active != nullptr ? GetPageIndex(active) : static_cast<int>(m_psh.nStartPage);
}

BOOL CPropertySheet::SetActivePage(int nPage)
{
    if (nPage < 0 || nPage >= GetPageCount()) {
        return FALSE;
    }
    if (m_hWnd == nullptr) {
        m_psh.nStartPage = static_cast<UINT>(nPage);
        return TRUE;
    }
    // A null page handle makes the sheet select by index.
    return PropSheet_SetCurSel(m_hWnd, nullptr, nPage);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage)
{
    return SetActivePage(GetPageIndex(pPage));
}

CTabCtrl* CPropertySheet::GetTabControl() const
{
    const HWND tab = m_hWnd != nullptr ? PropSheet_GetTabControl(m_hWnd) : nullptr;
    if (tab == nullptr) {
        return nullptr;
    }
    // A program that subclassed the tab row gets its own object back.
    if (auto* const own = dynamic_cast<CTabCtrl*>(FromHandlePermanent(tab))) {
        return own;
    }
    // One shared object is pointed at the tab row on each call, so the pointer lasts only as long
    // as this sheet object.
    m_tabCtrl.m_hWnd = tab;
    return &m_tabCtrl;
}

void CPropertySheet::BuildHeader(bool modeless, DWORD dwStyle, DWORD dwExStyle)
{
    // m_psh.ppsp points into m_pageSheets, so these copies must stay unchanged while comctl32
    // builds the sheet; pages added later reach the live sheet through AddPage.
    m_pageSheets.clear();
    for (const CPropertyPage* const page : m_pages) {
        m_pageSheets.push_back(page->m_psp);
    }
    m_dwStyle = dwStyle;
    m_dwExStyle = dwExStyle;
    m_psh.dwSize = sizeof m_psh;
    // Other flags already in m_psh are kept; only the modeless bit is replaced.
    m_psh.dwFlags = (m_psh.dwFlags & ~PSH_MODELESS) | PSH_PROPSHEETPAGE | PSH_USECALLBACK |
                    (modeless ? PSH_MODELESS : 0);
    m_psh.hwndParent = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    m_psh.hInstance = ::GetModuleHandle(nullptr);
    m_psh.pszCaption = m_caption;
    m_psh.nPages = static_cast<UINT>(m_pageSheets.size());
    // E.g. start page 5 with 3 pages opens page 0.
    if (m_psh.nStartPage >= m_psh.nPages) {
        m_psh.nStartPage = 0;
    }
    m_psh.ppsp = m_pageSheets.data();
    m_psh.pfnCallback = SheetCallback;
}

int CALLBACK CPropertySheet::SheetCallback(HWND hWnd, UINT message, LPARAM lParam)
{
    // The callback carries no pointer to the object, so it is found through the thread-local set
    // just before ::PropertySheet.
    CPropertySheet* const sheet = t_creatingSheet;
    if (sheet == nullptr) {
        return 0;
    }
    // A style of -1, as DoModal passes, leaves the template's style as it is.
    if (message == PSCB_PRECREATE && lParam != 0 && sheet->m_dwStyle != static_cast<DWORD>(-1)) {
        // The font flag stays: it tells how the rest of the template is laid out.
        DWORD* const style = TemplateStyle(lParam);
        *style = sheet->m_dwStyle | (*style & DS_SETFONT);
    } else if (message == PSCB_INITIALIZED) {
        // Cleared at once, so no later callback on this thread reaches this object.
        t_creatingSheet = nullptr;
        if (sheet->SubclassWindow(hWnd)) {
            // m_bShown tells DoModal that a sheet window existed.
            sheet->m_bShown = true;
            if (sheet->m_dwExStyle != 0) {
                ::SetWindowLongPtr(hWnd, GWL_EXSTYLE, ::GetWindowLongPtr(hWnd, GWL_EXSTYLE) | sheet->m_dwExStyle);
            }
            sheet->OnInitDialog();
        }
    }
    return 0;
}

bool CPropertySheet::PagesUsable() const
{
    for (const CPropertyPage* const page : m_pages) {
        if (!TemplateExists(page->m_psp)) {
            return false;
        }
    }
    // An empty page list is unusable too.
    return !m_pages.empty();
}

INT_PTR CPropertySheet::DoModal()
{
    if (m_hWnd != nullptr || !PagesUsable()) {
        return -1;
    }
    BuildHeader(false, static_cast<DWORD>(-1), 0);
    // IDCANCEL stands unless NoteEnd or EndDialog records another result while the sheet runs.
    m_nModalResult = IDCANCEL;
    m_bShown = false;
    t_creatingSheet = this;
    ::PropertySheet(&m_psh);
    t_creatingSheet = nullptr;
    // comctl32's own return tells saved changes apart, not OK from Cancel (and differs
    // between implementations), so the sheet's window and its OK decide.
    return m_bShown ? m_nModalResult : -1;
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle)
{
    if (m_hWnd != nullptr || !PagesUsable()) {
        return FALSE;
    }
    if (pParentWnd != nullptr) {
        m_pParentWnd = pParentWnd;
    }
    BuildHeader(true, dwStyle, dwExStyle);
    t_creatingSheet = this;
    const auto hWnd = reinterpret_cast<HWND>(::PropertySheet(&m_psh));
    t_creatingSheet = nullptr;
    // Success needs the returned window to be the one SheetCallback subclassed.
    return hWnd != nullptr && hWnd == m_hWnd;
}

void CPropertySheet::EndDialog(int nEndID)
{
    if (m_hWnd == nullptr) {
        return;
    }
    // A modeless sheet is simply destroyed; nEndID is not kept.
    if (m_psh.dwFlags & PSH_MODELESS) {
        DestroyWindow();
        return;
    }
    // The stored id is what DoModal later returns; any id other than IDOK presses Cancel.
    m_nModalResult = nEndID;
    ::PostMessage(m_hWnd, PSM_PRESSBUTTON, nEndID == IDOK ? PSBTN_OK : PSBTN_CANCEL, 0);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg)
{
    // A modeless sheet needs the dialog manager's keys (Tab, Enter, Esc, Ctrl+Tab).
    const bool input = pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST;
    return input && m_hWnd != nullptr && PropSheet_IsDialogMessage(m_hWnd, pMsg);
}

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    // Checked after the default processing, so NoteEnd sees the sheet as the OK left it.
    NoteEnd(message, wParam);
    return result;
}

void CPropertySheet::NoteEnd(UINT message, WPARAM wParam)
{
    // OK took effect when every page applied and the sheet let its current page go.
    const bool ok = (message == WM_COMMAND && LOWORD(wParam) == IDOK) ||
                    (message == PSM_PRESSBUTTON && wParam == PSBTN_OK);
    // While a page that refused is still current, its handle is not null and the result stays as
    // it was.
    if (ok && m_hWnd != nullptr && PropSheet_GetCurrentPageHwnd(m_hWnd) == nullptr) {
        m_nModalResult = IDOK;
    }
}

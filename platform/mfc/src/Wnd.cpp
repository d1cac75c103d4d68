/*
 * Ties Win32 windows to CWnd objects and routes their messages through message maps. Each thread
 * keeps a handle map with permanent objects, which own their windows, and temporary ones that
 * FromHandle makes for unowned windows and DeleteTempMap frees. CreateEx arms a thread-local CBT
 * hook so the object is attached and subclassed while its window is being created. From then on,
 * AfxWndProc finds the object for each message. OnWndMsg offers commands, notifications and colour
 * requests first to the child control that raised them, then to the window's own map, and whatever
 * is left goes to the previous window procedure. WM_NCDESTROY undoes the subclass and detaches the
 * object.
 */
#include "platform/mfc/Wnd.h"

#include "platform/mfc/src/HandleMap.h"

namespace {

// Per thread: the object waiting for the next window created, and the message in hand.
struct WindowCreation {
    // Set by HookWindowCreate; the hook takes it and clears it at the next window creation on this
    // thread.
    CWnd* pending = nullptr;
    // Installed at most once per thread and removed again by UnhookWindowCreate after each
    // creation.
    HHOOK hook = nullptr;
};
thread_local WindowCreation t_creation;
// The message AfxWndProc is dispatching on this thread, which Default replays.
thread_local CurrentMessage t_current = {};

LRESULT CALLBACK CbtFilterHook(int code, WPARAM wParam, LPARAM lParam)
{
    // Only the first window created after HookWindowCreate goes to the pending object. Clearing it
    // before subclassing leaves every window created later on this thread alone.
    if (code == HCBT_CREATEWND && t_creation.pending != nullptr) {
        CWnd* const wnd = t_creation.pending;
        t_creation.pending = nullptr;
        // Subclassed before WM_NCCREATE, so the object sees the window's first message.
        wnd->SubclassWindow(reinterpret_cast<HWND>(wParam));
    }
    return CallNextHookEx(t_creation.hook, code, wParam, lParam);
}

constexpr TCHAR kDefaultClassName[] = TEXT("KrvMfcWnd");

} // namespace

HandleMap::~HandleMap()
{
    // A thread that ends leaves its temporary objects behind without touching their windows.
    for (auto& [hWnd, wnd] : temporary) {
        // With the handle null, the object's destructor makes no map lookup and calls no
        // DestroyWindow while the map itself is being torn down.
        wnd->m_hWnd = nullptr;
    }
}

HandleMap& HandleMap::ForThisThread()
{
    // One map per thread, made on first use, so a window attached on one thread is invisible to
    // lookups on any other.
    thread_local HandleMap map;
    return map;
}

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CWnd::~CWnd()
{
    // An object that still owns a live window destroys it, so no window outlives its map.
    if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) {
        ::DestroyWindow(m_hWnd);
    }
    // After a successful DestroyWindow the WM_NCDESTROY path has already detached the object. This
    // branch covers temporary objects and windows still in place, and Detach erases a map entry
    // only if it names this object.
    if (m_hWnd != nullptr) {
        Detach();
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    const auto& permanent = HandleMap::ForThisThread().permanent;
    const auto found = permanent.find(hWnd);
    return found == permanent.end() ? nullptr : found->second;
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    // Returns the owning object if one exists. Otherwise it returns a temporary made once per
    // handle and reused until DeleteTempMap runs, which CWinApp::OnIdle calls.
    if (hWnd == nullptr) {
        return nullptr;
    }
    if (CWnd* const wnd = FromHandlePermanent(hWnd)) {
        return wnd;
    }
    auto& slot = HandleMap::ForThisThread().temporary[hWnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = hWnd;
    }
    return slot.get();
}

void CWnd::DeleteTempMap()
{
    // Moved out first: a temporary object's destructor looks the map up again.
    auto temporary = std::move(HandleMap::ForThisThread().temporary);
    // Clearing gives the moved-from map a defined empty state.
    HandleMap::ForThisThread().temporary.clear();
    for (auto& [hWnd, wnd] : temporary) {
        wnd->m_hWnd = nullptr; // a temporary object never destroys the window it stands for
    }
}

BOOL CWnd::Attach(HWND hWndNew)
{
    // Refuses a null handle, an object that already holds a window, and a window owned by another
    // object, which keeps one permanent object per window.
    if (hWndNew == nullptr || m_hWnd != nullptr || FromHandlePermanent(hWndNew) != nullptr) {
        return FALSE;
    }
    m_hWnd = hWndNew;
    HandleMap::ForThisThread().permanent[hWndNew] = this;
    return TRUE;
}

HWND CWnd::Detach()
{
    const HWND hWnd = m_hWnd;
    if (hWnd != nullptr) {
        auto& permanent = HandleMap::ForThisThread().permanent;
        const auto found = permanent.find(hWnd);
        // A handle owned by another object keeps its entry; only this object's own entry is
        // erased.
        if (found != permanent.end() && found->second == this) {
            permanent.erase(found);
        }
    }
    m_hWnd = nullptr;
    return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd)) {
        return FALSE;
    }
    // SetWindowLongPtr returns the previous procedure, or null on failure, in which case the
    // attachment is undone.
    const auto previous = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::AfxWndProc)));
    if (previous == nullptr) {
        Detach();
        return FALSE;
    }
    // A window that already runs AfxWndProc leaves m_pfnSuper unset, so DefWindowProc never calls
    // back into AfxWndProc. Such a window cannot be unsubclassed later.
    if (previous != &CWnd::AfxWndProc) {
        m_pfnSuper = previous;
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    if (pParent == nullptr) {
        return FALSE;
    }
    // GetDlgItem gives null for an unknown ID, which fails the call before any attach.
    const HWND control = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
    return control != nullptr && SubclassWindow(control);
}

HWND CWnd::UnsubclassWindow()
{
    // Only a window this object subclassed away from another procedure is given back, and the
    // detached handle is returned.
    if (m_hWnd == nullptr || m_pfnSuper == nullptr) {
        return nullptr;
    }
    ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

void CWnd::HookWindowCreate(CWnd* pWnd)
{
    // A second call before unhooking only replaces the pending object; the installed hook is
    // reused.
    if (t_creation.hook == nullptr) {
        t_creation.hook = ::SetWindowsHookEx(WH_CBT, CbtFilterHook, nullptr, ::GetCurrentThreadId());
    }
    t_creation.pending = pWnd;
}

bool CWnd::UnhookWindowCreate()
{
    // True when the hook took the pending object, that is, when a window creation reached it.
    const bool taken = t_creation.pending == nullptr;
    t_creation.pending = nullptr;
    if (t_creation.hook != nullptr) {
        ::UnhookWindowsHookEx(t_creation.hook);
        t_creation.hook = nullptr;
    }
    return taken;
}

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    // The name encodes the attributes, so equal requests share one class.
    thread_local TCHAR name[96];
    // The four values are formatted into the name. The buffer is thread-local, so the returned
    // pointer stays valid only until this thread's next call.
    wsprintf(name, TEXT("KrvMfc:%x:%p:%p:%p"), nClassStyle, static_cast<void*>(hCursor),
             static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
    WNDCLASS existing = {};
    const HINSTANCE instance = ::GetModuleHandle(nullptr);
    // A class is registered only when none of that name exists yet in this module.
    if (!::GetClassInfo(instance, name, &existing)) {
        WNDCLASS wc = {};
        wc.style = nClassStyle;
        // Windows of these classes start on DefWindowProc, and CreateEx's hook then subclasses
        // them to AfxWndProc.
        wc.lpfnWndProc = ::DefWindowProc;
        wc.hInstance = instance;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.hIcon = hIcon;
        wc.lpszClassName = name;
        if (!::RegisterClass(&wc)) {
            return nullptr;
        }
    }
    return name;
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID)
{
    // Create always makes a child window.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // Converts the rectangle to origin and size. For example, {10, 10, 150, 40} becomes x 10, y
    // 10, width 140, height 30. The control ID travels in the menu parameter.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top,
                    pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x,
                    int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    if (m_hWnd != nullptr) {
        return FALSE; // one object, one window
    }
    if (lpszClassName == nullptr) {
        // Without a class name, a shared class is used with double clicks, an arrow cursor and the
        // system window colour as background.
        lpszClassName = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                            reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    }
    // Armed just before CreateWindowEx so the hook attaches this object during creation, and
    // disarmed right after whether or not creation succeeded.
    HookWindowCreate(this);
    const HWND hWnd = ::CreateWindowEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, nWidth,
                                       nHeight, hWndParent, nIDorHMenu, ::GetModuleHandle(nullptr), lpParam);
    UnhookWindowCreate();
    // Success needs both a window and the hook having attached that window to this object.
    return hWnd != nullptr && hWnd == m_hWnd;
}

BOOL CWnd::DestroyWindow()
{
    return m_hWnd != nullptr && ::DestroyWindow(m_hWnd);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

LRESULT CALLBACK CWnd::AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A window with no permanent object on this thread gets the system default procedure.
    CWnd* const wnd = FromHandlePermanent(hWnd);
    if (wnd == nullptr) {
        return ::DefWindowProc(hWnd, message, wParam, lParam);
    }
    // Saved and restored around the call because handlers may send messages that re-enter here,
    // and Default must still see the outer message.
    const CurrentMessage saved = t_current;
    t_current = {hWnd, message, wParam, lParam};
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);
    t_current = saved;
    // Handled after WindowProc so the object's own WM_NCDESTROY handler runs while the object is
    // still attached.
    if (message == WM_NCDESTROY) {
        wnd->OnNcDestroyed();
    }
    return result;
}

void CWnd::OnNcDestroyed()
{
    // The window is gone: give back its procedure and leave the handle map before
    // the object is told, since it may delete itself.
    if (m_pfnSuper != nullptr) {
        ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        m_pfnSuper = nullptr;
    }
    Detach();
    PostNcDestroy();
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) {
        // An unhandled message goes to the procedure that subclassing replaced, or to the system
        // default.
        result = DefWindowProc(message, wParam, lParam);
    }
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper != nullptr) {
        return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    }
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // Replays the message AfxWndProc is dispatching on this thread, so it is meant for use inside
    // a handler.
    return DefWindowProc(t_current.message, t_current.wParam, t_current.lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Commands, notifications and colour messages take their own routes with reflection before the
    // general map lookup, which uses code and ID 0.
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *pResult = 0;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        return OnNotify(wParam, lParam, pResult);
    }
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        return OnCtlColorMessage(message, wParam, lParam, pResult);
    }
    const AFX_MSGMAP_ENTRY* const entry = FindMessageEntry(message, 0, 0);
    return entry != nullptr && DispatchEntry(*entry, wParam, lParam, pResult);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // lParam names the sending control and is null for menus and accelerators. A control with a
    // permanent object gets the first chance.
    const auto control = reinterpret_cast<HWND>(lParam);
    LRESULT ignored = 0;
    if (control != nullptr && ReflectLastMsg(control, WM_COMMAND, wParam, lParam, &ignored)) {
        return TRUE; // the control handled its own notification
    }
    // Looked up by notification code and control ID. For example, MAKEWPARAM(203, BN_CLICKED)
    // finds the entry for WM_COMMAND, BN_CLICKED, 203.
    const AFX_MSGMAP_ENTRY* const entry = FindMessageEntry(WM_COMMAND, HIWORD(wParam), LOWORD(wParam));
    return entry != nullptr && DispatchEntry(*entry, wParam, lParam, &ignored);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* const header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr) {
        return FALSE;
    }
    // The control named in the header gets the first chance, as for commands.
    if (ReflectLastMsg(header->hwndFrom, WM_NOTIFY, wParam, lParam, pResult)) {
        return TRUE;
    }
    const AFX_MSGMAP_ENTRY* const entry =
        FindMessageEntry(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom));
    return entry != nullptr && DispatchEntry(*entry, wParam, lParam, pResult);
}

BOOL CWnd::OnCtlColorMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Every WM_CTLCOLOR* message shares the one WM_CTLCOLOR entry. The control type is the offset
    // from WM_CTLCOLORMSGBOX, so that message gives 0 and each later one in the range gives one
    // more.
    const AFX_MSGMAP_ENTRY* const entry = FindMessageEntry(WM_CTLCOLOR, 0, 0);
    CDC dc(reinterpret_cast<HDC>(wParam));
    const UINT ctlType = message - WM_CTLCOLORMSGBOX;
    HBRUSH brush = nullptr;
    // Only an entry with this signature is called. The control is wrapped by FromHandle and may be
    // a temporary object.
    if (entry != nullptr && entry->nSig == AfxSig_hbr_dwu) {
        const auto fn = AfxHandlerAs<HBRUSH (CCmdTarget::*)(CDC*, CWnd*, UINT)>(entry->pfn);
        brush = (this->*fn)(&dc, FromHandle(reinterpret_cast<HWND>(lParam)), ctlType);
    }
    if (brush == nullptr) {
        return FALSE; // the window's own procedure chooses the colours
    }
    *pResult = reinterpret_cast<LRESULT>(brush);
    return TRUE;
}

HBRUSH CWnd::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // Offered to the control first; without an answer there, the default colours.
    AFX_CTLCOLOR ctlColor = {pWnd != nullptr ? pWnd->m_hWnd : nullptr, pDC->m_hDC, nCtlColor};
    LRESULT result = 0;
    if (ctlColor.hWnd != nullptr &&
        ReflectLastMsg(ctlColor.hWnd, WM_CTLCOLOR, 0, reinterpret_cast<LPARAM>(&ctlColor), &result)) {
        // The control answered with a non-null brush; see the AfxSig_hbr_du case.
        return reinterpret_cast<HBRUSH>(result);
    }
    return nullptr;
}

BOOL CWnd::ReflectLastMsg(HWND hWndChild, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Only controls with a permanent object take part, so temporary objects never see reflected
    // messages.
    CWnd* const child = FromHandlePermanent(hWndChild);
    return child != nullptr && child->OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The code stays 0 for other messages, such as the reflected WM_CTLCOLOR.
    UINT code = 0;
    if (message == WM_COMMAND) {
        code = HIWORD(wParam);
    } else if (message == WM_NOTIFY) {
        // Not checked for null here, because OnNotify has already refused a null header.
        code = reinterpret_cast<const NMHDR*>(lParam)->code;
    }
    // Reflected entries sit at message + WM_REFLECT_BASE and are matched by code with ID 0, since
    // the control handles its own notifications.
    const AFX_MSGMAP_ENTRY* const entry = FindMessageEntry(message + WM_REFLECT_BASE, code, 0);
    return entry != nullptr && DispatchEntry(*entry, wParam, lParam, pResult);
}

BOOL CWnd::DispatchEntry(const AFX_MSGMAP_ENTRY& entry, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Unpacks wParam and lParam by the handler's signature. Each handled case returns TRUE so
    // OnWndMsg skips the default procedure.
    switch (entry.nSig) {
    case AfxSig_v_v:
    case AfxSig_cmd_v:
        (this->*entry.pfn)();
        *pResult = 0;
        return TRUE;
    case AfxSig_i_p: {
        const auto fn = AfxHandlerAs<int (CCmdTarget::*)(LPCREATESTRUCT)>(entry.pfn);
        *pResult = (this->*fn)(reinterpret_cast<LPCREATESTRUCT>(lParam));
        return TRUE;
    }
    // Coordinates pass through short so negative values keep their sign; for example, a low word
    // of 0xFFF6 arrives as -10.
    case AfxSig_v_u_ii: {
        const auto fn = AfxHandlerAs<void (CCmdTarget::*)(UINT, int, int)>(entry.pfn);
        (this->*fn)(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)),
                    static_cast<short>(HIWORD(lParam)));
        *pResult = 0;
        return TRUE;
    }
    case AfxSig_v_up: {
        const auto fn = AfxHandlerAs<void (CCmdTarget::*)(UINT_PTR)>(entry.pfn);
        (this->*fn)(static_cast<UINT_PTR>(wParam));
        *pResult = 0;
        return TRUE;
    }
    case AfxSig_l_w_l: {
        const auto fn = AfxHandlerAs<LRESULT (CCmdTarget::*)(WPARAM, LPARAM)>(entry.pfn);
        *pResult = (this->*fn)(wParam, lParam);
        return TRUE;
    }
    // The result is preset to 0 before the handler, which may overwrite it through the pointer.
    case AfxSig_v_NMHDR_pl: {
        const auto fn = AfxHandlerAs<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(entry.pfn);
        *pResult = 0;
        (this->*fn)(reinterpret_cast<NMHDR*>(lParam), pResult);
        return TRUE;
    }
    case AfxSig_b_D: {
        const auto fn = AfxHandlerAs<BOOL (CCmdTarget::*)(CDC*)>(entry.pfn);
        CDC dc(reinterpret_cast<HDC>(wParam));
        *pResult = (this->*fn)(&dc);
        return TRUE;
    }
    case AfxSig_v_u_p: {
        const auto fn = AfxHandlerAs<void (CCmdTarget::*)(UINT, CPoint)>(entry.pfn);
        (this->*fn)(static_cast<UINT>(wParam), CPoint(lParam));
        *pResult = 0;
        return TRUE;
    }
    case AfxSig_v_W: {
        const auto fn = AfxHandlerAs<void (CCmdTarget::*)(CWnd*)>(entry.pfn);
        // WM_CAPTURECHANGED names the other window in lParam, while other messages of this
        // signature carry it in wParam.
        const HWND other = entry.nMessage == WM_CAPTURECHANGED ? reinterpret_cast<HWND>(lParam)
                                                        : reinterpret_cast<HWND>(wParam);
        (this->*fn)(FromHandle(other));
        *pResult = 0;
        return TRUE;
    }
    case AfxSig_v_b: {
        const auto fn = AfxHandlerAs<void (CCmdTarget::*)(BOOL)>(entry.pfn);
        (this->*fn)(static_cast<BOOL>(wParam));
        *pResult = 0;
        return TRUE;
    }
    case AfxSig_v_W_p: {
        const auto fn = AfxHandlerAs<void (CCmdTarget::*)(CWnd*, CPoint)>(entry.pfn);
        (this->*fn)(FromHandle(reinterpret_cast<HWND>(wParam)), CPoint(lParam));
        *pResult = 0;
        return TRUE;
    }
    case AfxSig_v_ii: {
        const auto fn = AfxHandlerAs<void (CCmdTarget::*)(int, int)>(entry.pfn);
        (this->*fn)(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        *pResult = 0;
        return TRUE;
    }
    case AfxSig_v_u_l: {
        const auto fn = AfxHandlerAs<void (CCmdTarget::*)(UINT, LPARAM)>(entry.pfn);
        (this->*fn)(static_cast<UINT>(wParam), lParam);
        *pResult = 0;
        return TRUE;
    }
    case AfxSig_v_u_u_u: {
        const auto fn = AfxHandlerAs<void (CCmdTarget::*)(UINT, UINT, UINT)>(entry.pfn);
        (this->*fn)(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        *pResult = 0;
        return TRUE;
    }
    case AfxSig_v_u_u_W: {
        const auto fn = AfxHandlerAs<void (CCmdTarget::*)(UINT, UINT, CWnd*)>(entry.pfn);
        (this->*fn)(LOWORD(wParam), HIWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)));
        *pResult = 0;
        return TRUE;
    }
    // The high word of wParam is read as signed, so 0xFF88 arrives as -120.
    case AfxSig_b_u_s_p: {
        const auto fn = AfxHandlerAs<BOOL (CCmdTarget::*)(UINT, short, CPoint)>(entry.pfn);
        *pResult = (this->*fn)(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), CPoint(lParam));
        return TRUE;
    }
    case AfxSig_v_b_u: {
        const auto fn = AfxHandlerAs<void (CCmdTarget::*)(BOOL, UINT)>(entry.pfn);
        (this->*fn)(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
        *pResult = 0;
        return TRUE;
    }
    // The handler's BOOL is returned, so FALSE passes the message on to the default procedure.
    case AfxSig_cmd_b: {
        const auto fn = AfxHandlerAs<BOOL (CCmdTarget::*)()>(entry.pfn);
        *pResult = 0;
        return (this->*fn)();
    }
    // Reached for a reflected WM_CTLCOLOR, where lParam is the AFX_CTLCOLOR that OnCtlColor built.
    case AfxSig_hbr_du: {
        const auto* const ctlColor = reinterpret_cast<const AFX_CTLCOLOR*>(lParam);
        const auto fn = AfxHandlerAs<HBRUSH (CCmdTarget::*)(CDC*, UINT)>(entry.pfn);
        CDC dc(ctlColor->hDC);
        const HBRUSH brush = (this->*fn)(&dc, ctlColor->nCtlType);
        *pResult = reinterpret_cast<LRESULT>(brush);
        return brush != nullptr; // a null brush leaves the choice to the parent
    }
    // An unknown signature counts as unhandled.
    default:
        return FALSE;
    }
}

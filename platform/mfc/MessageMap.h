// Message maps with MFC's names: a static table of entries per class, chained to the
// base class's table, searched from the most derived class down when a message arrives.
#pragma once

#include <windows.h>

#include "platform/mfc/Geometry.h"

class CCmdTarget;
class CWnd;
class CDC;

// Reflected notifications travel to the child as the parent's message plus this base.
constexpr UINT WM_REFLECT_BASE = 0xBC00;
// The one message under which every WM_CTLCOLORxxx is mapped (the 16-bit Windows number).
constexpr UINT WM_CTLCOLOR = 0x0019;
// The notification code of a menu or accelerator command (the same number as BN_CLICKED).
constexpr UINT CN_COMMAND = 0;

// How an entry's handler is called; each value names one handler signature.
enum AfxSig : UINT {
    AfxSig_end = 0,
    AfxSig_v_v,        // void ()                          paint, destroy, commands
    AfxSig_i_p,        // int (LPCREATESTRUCT)             create
    AfxSig_v_u_ii,     // void (UINT, int, int)            size
    AfxSig_v_up,       // void (UINT_PTR)                  timer
    AfxSig_l_w_l,      // LRESULT (WPARAM, LPARAM)         ON_MESSAGE
    AfxSig_v_NMHDR_pl, // void (NMHDR*, LRESULT*)          notifications
    AfxSig_hbr_dwu,    // HBRUSH (CDC*, CWnd*, UINT)       ON_WM_CTLCOLOR
    AfxSig_hbr_du,     // HBRUSH (CDC*, UINT)              ON_WM_CTLCOLOR_REFLECT
    AfxSig_cmd_v,      // void ()                          ON_COMMAND, ON_CONTROL, ON_CONTROL_REFLECT
    AfxSig_b_D,        // BOOL (CDC*)                      erase background
    AfxSig_v_u_p,      // void (UINT, CPoint)              mouse messages
    AfxSig_v_W,        // void (CWnd*)                     focus, capture change
    AfxSig_v_b,        // void (BOOL)                      enable
    AfxSig_v_W_p,      // void (CWnd*, CPoint)             context menu
    AfxSig_v_ii,       // void (int, int)                  move
    AfxSig_v_u_l,      // void (UINT, LPARAM)              system command
    AfxSig_v_u_u_u,    // void (UINT, UINT, UINT)          keys and characters
    AfxSig_v_u_u_W,    // void (UINT, UINT, CWnd*)         scrolling
    AfxSig_b_u_s_p,    // BOOL (UINT, short, CPoint)       mouse wheel
    AfxSig_v_b_u,      // void (BOOL, UINT)                show window
    AfxSig_cmd_b,      // BOOL ()                          ON_CONTROL_REFLECT_EX
};

using AFX_PMSG = void (CCmdTarget::*)();

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;   // control or notification code
    UINT nID;     // first control id of the range (0 for window messages)
    UINT nLastID; // last control id of the range
    UINT nSig;
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// A handler is stored under one pointer type and cast back to its exact signature
// (named by the entry's nSig) before the call; that round trip is what C++ allows.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
template <typename Handler>
constexpr AFX_PMSG AfxStoreHandler(Handler handler)
{
    return reinterpret_cast<AFX_PMSG>(handler);
}
template <typename Handler>
constexpr Handler AfxHandlerAs(AFX_PMSG pfn)
{
    return reinterpret_cast<Handler>(pfn);
}
#pragma GCC diagnostic pop

// A handler is type-checked against its signature before it is stored.
#define AFX_MSG_FN(sig, fn) AfxStoreHandler(static_cast<sig>(fn))

#define DECLARE_MESSAGE_MAP()                                 \
protected:                                                    \
    static const AFX_MSGMAP* GetThisMessageMap();             \
    const AFX_MSGMAP* GetMessageMap() const override;         \
private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                  \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                             \
    {                                                                           \
        using ThisClass = theClass;                                             \
        using TheBaseClass = baseClass;                                         \
        static const AFX_MSGMAP_ENTRY messageEntries[] = {

#define END_MESSAGE_MAP()                                                       \
            {0, 0, 0, 0, AfxSig_end, nullptr}                                   \
        };                                                                      \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, messageEntries}; \
        return &messageMap;                                                     \
    }

#define afx_msg

// Window messages.
#define ON_WM_CREATE() \
    {WM_CREATE, 0, 0, 0, AfxSig_i_p, AFX_MSG_FN(int (CCmdTarget::*)(LPCREATESTRUCT), &ThisClass::OnCreate)},
#define ON_WM_DESTROY() \
    {WM_DESTROY, 0, 0, 0, AfxSig_v_v, AFX_MSG_FN(void (CCmdTarget::*)(), &ThisClass::OnDestroy)},
#define ON_WM_PAINT() \
    {WM_PAINT, 0, 0, 0, AfxSig_v_v, AFX_MSG_FN(void (CCmdTarget::*)(), &ThisClass::OnPaint)},
#define ON_WM_SIZE() \
    {WM_SIZE, 0, 0, 0, AfxSig_v_u_ii, AFX_MSG_FN(void (CCmdTarget::*)(UINT, int, int), &ThisClass::OnSize)},
#define ON_WM_TIMER() \
    {WM_TIMER, 0, 0, 0, AfxSig_v_up, AFX_MSG_FN(void (CCmdTarget::*)(UINT_PTR), &ThisClass::OnTimer)},
#define ON_WM_CTLCOLOR()                          \
    {WM_CTLCOLOR, 0, 0, 0, AfxSig_hbr_dwu,        \
     AFX_MSG_FN(HBRUSH (CCmdTarget::*)(CDC*, CWnd*, UINT), &ThisClass::OnCtlColor)},
#define ON_WM_NCPAINT() \
    {WM_NCPAINT, 0, 0, 0, AfxSig_v_v, AFX_MSG_FN(void (CCmdTarget::*)(), &ThisClass::OnNcPaint)},
#define ON_WM_ERASEBKGND() \
    {WM_ERASEBKGND, 0, 0, 0, AfxSig_b_D, AFX_MSG_FN(BOOL (CCmdTarget::*)(CDC*), &ThisClass::OnEraseBkgnd)},
#define AFX_ON_MOUSE(message, memberFxn) \
    {message, 0, 0, 0, AfxSig_v_u_p, AFX_MSG_FN(void (CCmdTarget::*)(UINT, CPoint), &ThisClass::memberFxn)},
#define ON_WM_MOUSEMOVE() AFX_ON_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_NCMOUSEMOVE() AFX_ON_MOUSE(WM_NCMOUSEMOVE, OnNcMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_ON_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_ON_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_SETFOCUS() \
    {WM_SETFOCUS, 0, 0, 0, AfxSig_v_W, AFX_MSG_FN(void (CCmdTarget::*)(CWnd*), &ThisClass::OnSetFocus)},
#define ON_WM_KILLFOCUS() \
    {WM_KILLFOCUS, 0, 0, 0, AfxSig_v_W, AFX_MSG_FN(void (CCmdTarget::*)(CWnd*), &ThisClass::OnKillFocus)},
#define ON_WM_CAPTURECHANGED() \
    {WM_CAPTURECHANGED, 0, 0, 0, AfxSig_v_W, AFX_MSG_FN(void (CCmdTarget::*)(CWnd*), &ThisClass::OnCaptureChanged)},
#define ON_WM_ENABLE() \
    {WM_ENABLE, 0, 0, 0, AfxSig_v_b, AFX_MSG_FN(void (CCmdTarget::*)(BOOL), &ThisClass::OnEnable)},
#define ON_WM_CONTEXTMENU() \
    {WM_CONTEXTMENU, 0, 0, 0, AfxSig_v_W_p, AFX_MSG_FN(void (CCmdTarget::*)(CWnd*, CPoint), &ThisClass::OnContextMenu)},
#define ON_WM_MOVE() \
    {WM_MOVE, 0, 0, 0, AfxSig_v_ii, AFX_MSG_FN(void (CCmdTarget::*)(int, int), &ThisClass::OnMove)},
#define ON_WM_SYSCOMMAND() \
    {WM_SYSCOMMAND, 0, 0, 0, AfxSig_v_u_l, AFX_MSG_FN(void (CCmdTarget::*)(UINT, LPARAM), &ThisClass::OnSysCommand)},
#define AFX_ON_KEY(message, memberFxn) \
    {message, 0, 0, 0, AfxSig_v_u_u_u, AFX_MSG_FN(void (CCmdTarget::*)(UINT, UINT, UINT), &ThisClass::memberFxn)},
#define ON_WM_KEYDOWN() AFX_ON_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_ON_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_ON_KEY(WM_CHAR, OnChar)
// The scroll bar is passed as the window that sent the message (null for a window's own bars).
#define ON_WM_HSCROLL() \
    {WM_HSCROLL, 0, 0, 0, AfxSig_v_u_u_W, AFX_MSG_FN(void (CCmdTarget::*)(UINT, UINT, CWnd*), &ThisClass::OnHScroll)},
#define ON_WM_VSCROLL() \
    {WM_VSCROLL, 0, 0, 0, AfxSig_v_u_u_W, AFX_MSG_FN(void (CCmdTarget::*)(UINT, UINT, CWnd*), &ThisClass::OnVScroll)},
#define ON_WM_MOUSEWHEEL() \
    {WM_MOUSEWHEEL, 0, 0, 0, AfxSig_b_u_s_p, AFX_MSG_FN(BOOL (CCmdTarget::*)(UINT, short, CPoint), &ThisClass::OnMouseWheel)},
#define ON_WM_SHOWWINDOW() \
    {WM_SHOWWINDOW, 0, 0, 0, AfxSig_v_b_u, AFX_MSG_FN(void (CCmdTarget::*)(BOOL, UINT), &ThisClass::OnShowWindow)},
#define ON_MESSAGE(message, memberFxn)            \
    {message, 0, 0, 0, AfxSig_l_w_l,              \
     AFX_MSG_FN(LRESULT (CCmdTarget::*)(WPARAM, LPARAM), &ThisClass::memberFxn)},

// Commands and notifications from controls, matched by code and control id.
#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_cmd_v, \
     AFX_MSG_FN(void (CCmdTarget::*)(), &ThisClass::memberFxn)},
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
    {WM_COMMAND, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_cmd_v, \
     AFX_MSG_FN(void (CCmdTarget::*)(), &ThisClass::memberFxn)},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_NOTIFY(wNotifyCode, id, memberFxn) \
    {WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_v_NMHDR_pl, \
     AFX_MSG_FN(void (CCmdTarget::*)(NMHDR*, LRESULT*), &ThisClass::memberFxn)},

// Notifications reflected back to the control that sent them.
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn) \
    {WM_NOTIFY + WM_REFLECT_BASE, static_cast<UINT>(wNotifyCode), 0, 0, AfxSig_v_NMHDR_pl, \
     AFX_MSG_FN(void (CCmdTarget::*)(NMHDR*, LRESULT*), &ThisClass::memberFxn)},
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn) \
    {WM_COMMAND + WM_REFLECT_BASE, static_cast<UINT>(wNotifyCode), 0, 0, AfxSig_cmd_v, \
     AFX_MSG_FN(void (CCmdTarget::*)(), &ThisClass::memberFxn)},
// The handler answers whether it took the notification; FALSE lets the parent see it too.
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn) \
    {WM_COMMAND + WM_REFLECT_BASE, static_cast<UINT>(wNotifyCode), 0, 0, AfxSig_cmd_b, \
     AFX_MSG_FN(BOOL (CCmdTarget::*)(), &ThisClass::memberFxn)},
#define ON_WM_CTLCOLOR_REFLECT()                          \
    {WM_CTLCOLOR + WM_REFLECT_BASE, 0, 0, 0, AfxSig_hbr_du, \
     AFX_MSG_FN(HBRUSH (CCmdTarget::*)(CDC*, UINT), &ThisClass::CtlColor)},

// What a reflected WM_CTLCOLORxxx carries to the control.
struct AFX_CTLCOLOR {
    HWND hWnd;
    HDC hDC;
    UINT nCtlType; // CTLCOLOR_BTN, CTLCOLOR_STATIC, ...
};

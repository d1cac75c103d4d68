// Menus: the tray menu from the test program's resources, menus built in code, their
// handle map, and a pop-up tracked at a point and closed by posted keys.
#include <gtest/gtest.h>

#include "TestResources.h"
#include "platform/mfc/Afx.h"

#include <string>
#include <vector>

namespace {

// Tests the CMenu wrapper against real menus, both loaded from the tray resource and built with
// Create calls. It also covers the handle map, which gives permanent objects to owned menus and
// cached temporary objects to sub-menus, and which menus an object destroys. TrayOwner receives
// commands through its message map, and PumpMessages drains the thread's queue so queued commands
// get dispatched. The tracking test posts key presses to the owner before calling TrackPopupMenu,
// so the menu's own loop reads them and closes without user input. A last test loads the test icon
// and bitmap and checks their sizes and pixels.
TEST(Menu, TheTrayMenuResourceHasOnePopupWithItsCommands)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_TRAY));
    EXPECT_EQ(CMenu::FromHandle(menu), &menu);
    EXPECT_EQ(menu.GetMenuItemCount(), 1);
    // GetMenuItemID reports -1, read as unsigned 0xFFFFFFFF, for an item that opens a pop-up.
    EXPECT_EQ(menu.GetMenuItemID(0), 0xFFFFFFFFu) << "a pop-up has no command";

    CMenu* const popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    // Asking twice for the same sub-menu returns the same cached temporary object, and no
    // permanent object exists for it.
    EXPECT_EQ(menu.GetSubMenu(0), popup) << "one temporary object per handle";
    EXPECT_EQ(CMenu::FromHandlePermanent(*popup), nullptr);
    ASSERT_EQ(popup->GetMenuItemCount(), 3);
    EXPECT_EQ(popup->GetMenuItemID(0), static_cast<UINT>(ID_TRAY_SHOW));
    // Separators report id 0.
    EXPECT_EQ(popup->GetMenuItemID(1), 0u) << "the separator";
    EXPECT_EQ(popup->GetMenuItemID(2), static_cast<UINT>(ID_TRAY_EXIT));
    EXPECT_EQ(popup->GetSubMenu(0), nullptr);
    std::string text;
    // MF_BYCOMMAND finds the item by id. The returned count is the text length, 5 for E&xit,
    // ampersand included.
    EXPECT_EQ(popup->GetMenuString(ID_TRAY_EXIT, text, MF_BYCOMMAND), 5);
    EXPECT_EQ(text, "E&xit");
    EXPECT_EQ(popup->GetMenuString(0, text, MF_BYPOSITION), 5);
    EXPECT_EQ(text, "&Show");
    // An id that is not in the menu returns 0 and empties the output string.
    EXPECT_EQ(popup->GetMenuString(999, text, MF_BYCOMMAND), 0);
    EXPECT_EQ(text, "");

    const HMENU popupHandle = *popup;
    // Dropping temporary objects leaves their handles alive, because the loaded menu still holds
    // the pop-up.
    CMenu::DeleteTempMap();
    EXPECT_TRUE(::IsMenu(popupHandle)) << "a temporary object leaves its menu alone";

    CMenu other;
    // IDR_TRAY + 100 is not a menu resource of the test program, so loading fails.
    EXPECT_FALSE(other.LoadMenu(IDR_TRAY + 100));
    // An object that already holds a menu refuses a second load instead of replacing it.
    EXPECT_FALSE(menu.LoadMenu(IDR_TRAY)) << "one object, one menu";
}

TEST(Menu, ABuiltMenuKeepsItsItemsStatesAndOwner)
{
    HMENU kept = nullptr;
    HMENU destroyed = nullptr;
    {
        CMenu bar;
        CMenu popup;
        ASSERT_TRUE(bar.CreateMenu());
        ASSERT_TRUE(popup.CreatePopupMenu());
        EXPECT_TRUE(popup.AppendMenu(MF_STRING, 10, TEXT("Ten")));
        EXPECT_TRUE(popup.AppendMenu(MF_STRING, 30, TEXT("Thirty")));
        // Inserting at position 1 puts Twenty between Ten and Thirty. The separator inserted at 0
        // then shifts all three down, giving ids 0, 10, 20 and 30.
        EXPECT_TRUE(popup.InsertMenu(1, MF_BYPOSITION | MF_STRING, 20, TEXT("Twenty")));
        EXPECT_TRUE(popup.InsertMenu(0, MF_BYPOSITION | MF_SEPARATOR));
        const std::vector<UINT> ids = {0, 10, 20, 30};
        ASSERT_EQ(popup.GetMenuItemCount(), static_cast<int>(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i) {
            EXPECT_EQ(popup.GetMenuItemID(static_cast<int>(i)), ids[i]) << i;
        }

        // CheckMenuItem and EnableMenuItem return the item's previous state, so the second call on
        // 20 reports the MF_CHECKED set by the first.
        EXPECT_EQ(popup.CheckMenuItem(20, MF_BYCOMMAND | MF_CHECKED), static_cast<UINT>(MF_UNCHECKED));
        EXPECT_EQ(popup.CheckMenuItem(20, MF_BYCOMMAND | MF_UNCHECKED), static_cast<UINT>(MF_CHECKED));
        EXPECT_EQ(popup.EnableMenuItem(30, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(MF_ENABLED));
        EXPECT_NE(popup.GetMenuState(30, MF_BYCOMMAND) & MF_GRAYED, 0u);
        // An unknown id makes both calls return 0xFFFFFFFF.
        EXPECT_EQ(popup.CheckMenuItem(99, MF_BYCOMMAND | MF_CHECKED), 0xFFFFFFFFu);
        EXPECT_EQ(popup.EnableMenuItem(99, MF_BYCOMMAND | MF_GRAYED), 0xFFFFFFFFu);
        EXPECT_TRUE(popup.SetDefaultItem(10));
        // The raw API reads the default item back by command id; FALSE selects ids rather than
        // positions.
        EXPECT_EQ(::GetMenuDefaultItem(popup, FALSE, 0), 10u);

        // The bar takes the pop-up over: the pop-up's object lets go of it.
        EXPECT_TRUE(bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), TEXT("Edit")));
        // The bar now owns the pop-up, so the pop-up is reached through a temporary object.
        EXPECT_EQ(bar.GetSubMenu(0)->GetMenuItemCount(), 4);
        EXPECT_EQ(popup.m_hMenu, nullptr);
        // Only the handle is kept, so that after the scope the test can check that the bar's
        // destructor destroyed the bar's menu.
        destroyed = bar;

        CMenu attached;
        // Created with the raw API, so no object holds it until Attach.
        kept = ::CreatePopupMenu();
        ASSERT_TRUE(attached.Attach(kept));
        CMenu twice;
        EXPECT_FALSE(twice.Attach(kept)) << "one permanent object per menu";
        EXPECT_EQ(CMenu::FromHandle(kept), &attached);
        // Detach returns the handle and removes the permanent entry, so the object's destructor
        // leaves the menu alone.
        EXPECT_EQ(attached.Detach(), kept);
        EXPECT_EQ(CMenu::FromHandlePermanent(kept), nullptr);
    }
    EXPECT_FALSE(::IsMenu(destroyed)) << "an object destroys the menu it owns";
    EXPECT_TRUE(::IsMenu(kept)) << "a detached menu outlives its object";
    ::DestroyMenu(kept);
    CMenu::DeleteTempMap();
}

// A window that receives the tray menu's commands through its map.
class TrayOwner : public CWnd {
public:
    // Command ids in the order the map delivered them.
    std::vector<UINT> commands;

protected:
    afx_msg void OnShow() { commands.push_back(ID_TRAY_SHOW); }
    afx_msg void OnExit() { commands.push_back(ID_TRAY_EXIT); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TrayOwner, CWnd)
    ON_COMMAND(ID_TRAY_SHOW, OnShow)
    ON_COMMAND(ID_TRAY_EXIT, OnExit)
END_MESSAGE_MAP()

void PumpMessages()
{
    MSG msg;
    // Dispatches every queued message for this thread, so commands queued during tracking reach
    // TrayOwner's map before the test compares them.
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

TEST(Menu, ATrackedPopupSendsTheChosenCommandToItsOwner)
{
    TrayOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, TEXT("Tray owner"), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{100, 100, 400, 300}, nullptr, 0));
    ::SetForegroundWindow(owner);
    PumpMessages();

    struct Case {
        const char* name;
        std::vector<WPARAM> keys; // posted before tracking starts; the menu's loop reads them
        UINT flags;
        BOOL result;
        std::vector<UINT> commands;
    };
    // The keys for each case are queued before tracking starts. The separator at position 1 is
    // skipped, so VK_DOWN lands on Show at position 0 and VK_UP lands on Exit at position 2.
    const Case cases[] = {
        {"escape closes it", {VK_ESCAPE}, 0, TRUE, {}},
        {"down and enter choose the first item", {VK_DOWN, VK_RETURN}, 0, TRUE, {ID_TRAY_SHOW}},
        {"up skips the separator to the last item", {VK_UP, VK_RETURN}, 0, TRUE, {ID_TRAY_EXIT}},
        {"with TPM_RETURNCMD the command is returned", {VK_UP, VK_RETURN}, TPM_RETURNCMD, ID_TRAY_EXIT, {}},
        {"with TPM_RETURNCMD escape returns 0", {VK_ESCAPE}, TPM_RETURNCMD, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner.commands.clear();
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(IDR_TRAY));
        for (const WPARAM key : c.keys) {
            const UINT scanCode = ::MapVirtualKey(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
            // The lParam carries repeat count 1 in its low word and the scan code from bit 16
            // upward.
            owner.PostMessage(WM_KEYDOWN, key, static_cast<LPARAM>(1 | (scanCode << 16)));
        }
        // Without TPM_RETURNCMD the call returns TRUE and the choice arrives as a command. With
        // it, the chosen id is returned, no command reaches the owner, and escape gives 0.
        EXPECT_EQ(menu.GetSubMenu(0)->TrackPopupMenu(c.flags, 150, 150, &owner), c.result);
        PumpMessages();
        EXPECT_EQ(owner.commands, c.commands);
    }
    // Each round's GetSubMenu left a temporary object behind.
    CMenu::DeleteTempMap();
    owner.DestroyWindow();
}

TEST(Resources, TheIconAndBitmapLoadWithTheirSizesAndPixels)
{
    const HINSTANCE instance = ::GetModuleHandle(nullptr);
    ASSERT_NE(::LoadIcon(instance, MAKEINTRESOURCE(IDI_TEST)), nullptr);
    // LoadIcon stretches to the system's icon size; the resource's own size needs LoadImage.
    const auto icon = static_cast<HICON>(::LoadImage(instance, MAKEINTRESOURCE(IDI_TEST), IMAGE_ICON, 0, 0, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO info = {};
    // GetIconInfo hands back colour and mask bitmaps, which the caller deletes below.
    ASSERT_TRUE(::GetIconInfo(icon, &info));
    BITMAP colour = {};
    ::GetObject(info.hbmColor, sizeof colour, &colour);
    // LoadImage with zero sizes keeps the resource's own size of 16 by 16.
    EXPECT_EQ(colour.bmWidth, 16);
    EXPECT_EQ(colour.bmHeight, 16);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    ::DestroyIcon(icon);

    const HBITMAP bitmap = ::LoadBitmap(instance, MAKEINTRESOURCE(IDB_TEST));
    ASSERT_NE(bitmap, nullptr);
    BITMAP size = {};
    ::GetObject(bitmap, sizeof size, &size);
    EXPECT_EQ(size.bmWidth, 8);
    EXPECT_EQ(size.bmHeight, 4);
    // A memory DC lets GetPixel read the bitmap once it is selected in. The old object is restored
    // before the DC is deleted.
    const HDC dc = ::CreateCompatibleDC(nullptr);
    const HGDIOBJ old = ::SelectObject(dc, bitmap);
    // The four corners of the 8 by 4 bitmap are checked in turn.
    EXPECT_EQ(::GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(::GetPixel(dc, 7, 0), RGB(0, 255, 0));
    EXPECT_EQ(::GetPixel(dc, 0, 3), RGB(0, 0, 255));
    EXPECT_EQ(::GetPixel(dc, 7, 3), RGB(255, 255, 255));
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(bitmap);
    // IDI_TEST + 1 is not an icon resource, so LoadIcon returns null.
    EXPECT_EQ(::LoadIcon(instance, MAKEINTRESOURCE(IDI_TEST + 1)), nullptr);
}

} // namespace

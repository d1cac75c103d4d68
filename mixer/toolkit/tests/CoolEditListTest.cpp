// CCoolEdit and CCoolListCtrl in a skinned dialog: the native content laid over the
// skin on the colour key, with no native colour left on screen.
#include "mixer/toolkit/CoolEdit.h"
#include "mixer/toolkit/CoolListCtrl.h"
#include "mixer/toolkit/tests/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>

namespace {

using toolkittest::Capture;
using toolkittest::PlacedDialog;
using toolkittest::Pump;

// Checked to be absent from every capture, as no plain background may show.
constexpr COLORREF kWhite = RGB(255, 255, 255);

class KeyedControlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
    }
    // The dialog's font goes to both controls, and the list gets one column 180 wide before the
    // first pump.
    void SetUp() override
    {
        toolkittest::ParkPointer();
        ASSERT_TRUE(m_dialog.Open(nullptr, {100, 100, 420, 300}));
        SetForegroundWindow(m_dialog.GetSafeHwnd());
        const HFONT font = reinterpret_cast<HFONT>(m_dialog.SendMessage(WM_GETFONT));
        ASSERT_TRUE(m_edit.CreateEx(WS_EX_CLIENTEDGE, TEXT("EDIT"), TEXT("Mix"),
                                    WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 200, 26,
                                    m_dialog.GetSafeHwnd(), reinterpret_cast<HMENU>(101)));
        ASSERT_TRUE(m_list.Create(WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER,
                                  RECT{10, 50, 210, 190}, &m_dialog, 102));
        m_edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font));
        m_list.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font));
        m_list.InsertColumn(0, TEXT("Name"), LVCFMT_LEFT, 180);
        Pump();
    }

    // The text colours of each control, within the text's smoothing.
    int EditTextPixels(const Capture& shown) const
    {
        return shown.Count(m_edit.Scheme().Color(CCoolColorScheme::kBrightLuminance), 40);
    }
    int ListTextPixels(const Capture& shown) const
    {
        return shown.Count(m_list.Scheme().Color(CCoolColorScheme::kBrightLuminance), 40);
    }

    PlacedDialog m_dialog;
    CCoolEdit m_edit;
    CCoolListCtrl m_list;
};

// Each key goes as WM_KEYDOWN, WM_CHAR and WM_KEYUP, whose lParam 0xC0000001 is repeat count 1
// with the previous-state and transition bits set. After each key the capture must hold no pure
// white, no key tint, and strictly more text pixels than before.
TEST_F(KeyedControlsTest, TypingRepaintsTheEditInTheSkinAfterEveryKey)
{
    ::SetFocus(m_edit.GetSafeHwnd());
    m_edit.SendMessage(EM_SETSEL, 3, 3); // the caret after the text, nothing selected
    Pump();
    // The focus frame checked below depends on the edit holding focus.
    ASSERT_TRUE(m_edit.IsFocused());
    int textBefore = EditTextPixels(Capture(m_edit.GetSafeHwnd()));
    EXPECT_GT(textBefore, 0) << "the initial text shows";
    for (const char key : {'W', 'a', 'v', 'e'}) {
        SCOPED_TRACE(key);
        m_edit.SendMessage(WM_KEYDOWN, static_cast<WPARAM>(key), 1);
        m_edit.SendMessage(WM_CHAR, static_cast<WPARAM>(key), 1);
        m_edit.SendMessage(WM_KEYUP, static_cast<WPARAM>(key), 0xC0000001);
        Pump();
        const Capture shown(m_edit.GetSafeHwnd());
        EXPECT_EQ(shown.Count(kWhite, 0), 0) << "no native background";
        EXPECT_EQ(shown.KeyTinted(), 0) << "no colour key left over, not even on glyph edges";
        const int text = EditTextPixels(shown);
        EXPECT_GT(text, textBefore) << "the new letter is on screen";
        textBefore = text;
        // The focus frame in the luminance colour.
        EXPECT_EQ(shown.At(0, 0), m_edit.Scheme().Color(CCoolColorScheme::kLuminance));
    }
    // The four keys follow the initial text, giving "MixWave".
    char text[16] = {};
    m_edit.GetWindowText(text, sizeof text);
    EXPECT_STREQ(text, "MixWave");
}

// Read-only text is counted against kLuminance, not the kBrightLuminance that EditTextPixels uses.
TEST_F(KeyedControlsTest, AReadOnlyEditDrawsItsTextInTheLuminanceColour)
{
    m_edit.SetReadOnly(TRUE);
    m_edit.SetWindowText(TEXT("WWWW"));
    Pump();
    const Capture shown(m_edit.GetSafeHwnd());
    EXPECT_GT(shown.Count(m_edit.Scheme().Color(CCoolColorScheme::kLuminance), 40), 0);
    EXPECT_EQ(shown.Count(kWhite, 0), 0);
}

// GetWindowDC covers the non-client border, so 1,1 and the window rectangle's last pixel lie on
// the frame itself.
TEST_F(KeyedControlsTest, TheEditsBorderIsTheSchemesFrame)
{
    RECT window = {};
    GetWindowRect(m_edit.GetSafeHwnd(), &window);
    const HDC dc = GetWindowDC(m_edit.GetSafeHwnd());
    const COLORREF topLeft = GetPixel(dc, 1, 1);
    const COLORREF bottomRight = GetPixel(dc, window.right - window.left - 1,
                                          window.bottom - window.top - 1);
    ReleaseDC(m_edit.GetSafeHwnd(), dc);
    EXPECT_EQ(topLeft, m_edit.Scheme().Color(CCoolColorScheme::kHighlight));
    EXPECT_EQ(bottomRight, m_edit.Scheme().Color(CCoolColorScheme::kShadow));
}

// Five rows must show; after DeleteAllItems no text pixel and no key tint may remain.
TEST_F(KeyedControlsTest, DeletingAllItemsLeavesAnEmptyListFace)
{
    for (const char* name : {"Midnight", "Green", "Grey", "Hot Metal", "Black"}) {
        m_list.InsertItem(m_list.GetItemCount(), name);
    }
    Pump();
    const Capture full(m_list.GetSafeHwnd());
    EXPECT_GT(ListTextPixels(full), 0) << "the rows show";
    EXPECT_EQ(full.KeyTinted(), 0);
    EXPECT_EQ(full.Count(kWhite, 0), 0);

    m_list.DeleteAllItems();
    Pump();
    const Capture empty(m_list.GetSafeHwnd());
    EXPECT_EQ(ListTextPixels(empty), 0) << "no old rows";
    EXPECT_EQ(empty.KeyTinted(), 0);
    // The frame of an unfocused list, inside it the face alone.
    EXPECT_EQ(empty.At(0, 0), m_list.Scheme().Color(CCoolColorScheme::kDarkLuminance));
}

// SETCOLOR answers 1 and leaves an update region at once, before any pump; after painting, both
// the drawn text and GetTextColor use the bright luminance colour.
TEST_F(KeyedControlsTest, AColourGivenToTheListRepaintsItAtOnce)
{
    m_list.InsertItem(0, TEXT("Row"));
    Pump();
    ASSERT_EQ(m_list.SendMessage(WM_COOL_SETCOLOR, 4, RGB(0, 200, 0)), 1);
    EXPECT_TRUE(GetUpdateRect(m_list.GetSafeHwnd(), nullptr, FALSE));
    Pump();
    const Capture shown(m_list.GetSafeHwnd());
    EXPECT_GT(shown.Count(m_list.Scheme().Color(CCoolColorScheme::kBrightLuminance), 40), 0);
    EXPECT_EQ(m_list.GetTextColor(), m_list.Scheme().Color(CCoolColorScheme::kBrightLuminance));
}

} // namespace

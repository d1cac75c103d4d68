// The skinned combo box in a real window: its face, frames and drop-down button read
// back from the screen, the text rules, the list colours, hover and the pressed face.
#include "mixer/toolkit/CoolComboBox.h"
#include "mixer/toolkit/tests/ControlHost.h"

#include "platform/mfc/GdiLiveObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Scheme = CCoolColorScheme;
using toolkittest::Capture;
using toolkittest::ControlHost;
using toolkittest::CountColour;
using toolkittest::Pump;

// Derive alone; kLit adds reflections. Tests compare pixels against the scheme's own colours, so
// they hold in either mode.
constexpr DWORD kFlat = Scheme::kRenderDerive;
constexpr DWORD kLit = Scheme::kRenderDerive | Scheme::kRenderReflections;
constexpr UINT kComboId = 41;

// Counts the drops of its cached faces and records what its item drawing was given.
class ProbeCombo : public CCoolComboBox {
public:
    // Counts drops of the cached faces, then lets the base class drop them, so painting after a
    // drop still works.
    void OnSchemeChanged() override
    {
        ++drops;
        CCoolComboBox::OnSchemeChanged();
    }
    // Replaces the item drawing: it records a copy of the structure and the kind of DC it was
    // handed, and draws nothing.
    void DrawItem(LPDRAWITEMSTRUCT item) override
    {
        drawn.push_back(*item);
        drawnDcType = GetObjectType(item->hDC);
    }
    int drops = 0;
    std::vector<DRAWITEMSTRUCT> drawn;
    DWORD drawnDcType = 0;
};

class CoolComboBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCursorPos(1270, 1010); // no hover unless a test wants it
        // The font is made by the member initialisers before this count, so it is part of the
        // baseline. TearDown deletes it only after the comparison.
        m_liveBefore = AfxGdiLiveObjects();
    }
    void TearDown() override
    {
        // A test may already have destroyed the window. The window goes before the object, and
        // Pump lets queued messages finish before GDI objects are counted.
        if (m_combo->GetSafeHwnd() != nullptr) {
            m_combo->DestroyWindow();
        }
        m_combo.reset();
        Pump();
        EXPECT_EQ(AfxGdiLiveObjects(), m_liveBefore) << "every GDI object the combo made is gone";
        DeleteObject(m_font);
    }

    // A combo box with its scheme's colours known and drawn.
    void Make(DWORD style, DWORD renderMode = kFlat, std::initializer_list<const char*> items = {})
    {
        // Font, render mode, items, then one full paint, so every test starts from a drawn face in
        // a known mode.
        ASSERT_TRUE(m_combo->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | style,
                                   RECT{10, 10, 170, 200}, m_host.Parent(), kComboId));
        m_combo->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
        // The render mode travels in lParam.
        m_combo->SendMessage(WM_COOL_SETRENDERMODE, 0, renderMode);
        for (const char* item : items) {
            m_combo->AddString(item);
        }
        Redraw();
    }

    void Redraw()
    {
        // FALSE means no erase, so the capture shows only what the combo paints; Pump lets posted
        // messages settle first.
        InvalidateRect(*m_combo, nullptr, FALSE);
        UpdateWindow(*m_combo);
        Pump();
    }

    CRect Client() const
    {
        CRect client;
        GetClientRect(*m_combo, &client);
        return client;
    }

    // Inside the text area's frame, clear of the frames.
    CRect TextInside() const
    {
        // The three pixels per side are the outer, raised and text area frames (columns 0, 1 and 2
        // in the border probes). The button is SM_CXHTHUMB wide.
        CRect inside = Client();
        inside.DeflateRect(3, 3);
        inside.right -= GetSystemMetrics(SM_CXHTHUMB);
        return inside;
    }

    // Read from the combo's own scheme, so expectations follow whatever mode or style is in
    // effect.
    COLORREF Colour(int role) const { return m_combo->Scheme().Color(role); }

    // Built in order: host window, font, then the combo object, which becomes a window only in
    // Make.
    ControlHost m_host{320, 240};
    HFONT m_font = toolkittest::CreateCrispFont();
    std::unique_ptr<ProbeCombo> m_combo = std::make_unique<ProbeCombo>();
    int m_liveBefore = 0;
};

TEST_F(CoolComboBoxTest, TheBorderIsTheOuterFrameThenOneRaisedFrameWhenTheEdgeIsTwo)
{
    // The probe positions assume one two-pixel edge per side, one pixel per frame.
    if (GetSystemMetrics(SM_CXEDGE) != 2 || GetSystemMetrics(SM_CYEDGE) != 2) {
        GTEST_SKIP() << "the edge metrics are not 2 here";
    }
    Make(CBS_DROPDOWNLIST, kFlat, {"one", "two"});
    const CRect c = Client();
    const int w = c.Width();
    const int h = c.Height();
    const int thumb = GetSystemMetrics(SM_CXHTHUMB);
    // The button starts two pixels in from the right, past the outer and raised frames. With w =
    // 156 and thumb = 17 it starts at 137, and the text area frame's right column is 136.
    const int buttonLeft = w - 2 - thumb;
    const int midY = h / 2;
    const auto shot = Capture(*m_combo);
    const COLORREF shadow = Colour(Scheme::kShadow);
    const COLORREF highlight = Colour(Scheme::kHighlight);
    struct Probe {
        int x, y;
        COLORREF expected;
        const char* what;
    };
    // On each raised piece, left and top are highlight and right and bottom are shadow; the outer
    // frame is the reverse. The button has two frames per side with the luminance face between
    // them.
    const Probe probes[] = {
        {0, midY, shadow, "outer frame, left"},
        {w - 1, midY, highlight, "outer frame, right"},
        {w / 3, 0, shadow, "outer frame, top"},
        {w / 3, h - 1, highlight, "outer frame, bottom"},
        {1, midY, highlight, "raised frame, left"},
        {w - 2, midY, shadow, "raised frame, right"},
        {w / 3, 1, highlight, "raised frame, top"},
        {w / 3, h - 2, shadow, "raised frame, bottom"},
        {2, midY, highlight, "text area frame, left"},
        {buttonLeft - 1, midY, shadow, "text area frame, right"},
        {buttonLeft, midY, highlight, "button, first frame"},
        {buttonLeft + 1, midY, highlight, "button, second frame"},
        {buttonLeft + thumb / 2, midY, Colour(Scheme::kLuminance), "button inside (up face)"},
        {w - 3, midY, shadow, "button, first frame right"},
        {w - 4, midY, shadow, "button, second frame right"},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(shot->At(p.x, p.y), p.expected) << p.what << " at " << p.x << "," << p.y;
    }
}

TEST_F(CoolComboBoxTest, ItemsWithoutSelectionShowTheFaceAndButtonButNoText)
{
    Make(CBS_DROPDOWNLIST, kFlat, {"alpha", "beta"});
    // Confirms nothing is selected before the capture.
    ASSERT_EQ(m_combo->GetCurSel(), CB_ERR);
    auto shot = Capture(*m_combo);
    const CRect inside = TextInside();
    // Every pixel inside equals the face colour, so neither text nor a focus mark is drawn.
    EXPECT_EQ(CountColour(*shot, inside, Colour(Scheme::kFace)), inside.Width() * inside.Height())
        << "the text area is bare face";

    m_combo->SetCurSel(1);
    Pump();
    shot = Capture(*m_combo);
    EXPECT_GT(CountColour(*shot, inside, Colour(Scheme::kText)), 10) << "the selection's text";
}

TEST_F(CoolComboBoxTest, AnEmptyListShowsNoTextEvenWhenItsEditFieldHoldsSome)
{
    // CBS_DROPDOWN gives the combo an edit child; CBS_DROPDOWNLIST does not.
    Make(CBS_DROPDOWN, kFlat);
    m_combo->SetWindowText("typed");
    // The edit field draws its own text; hidden, what the face draws shows.
    ShowWindow(GetWindow(*m_combo, GW_CHILD), SW_HIDE);
    Redraw();
    const CRect inside = TextInside();
    // With no items, no text appears on the face even though the window text is set.
    EXPECT_EQ(CountColour(*Capture(*m_combo), inside, Colour(Scheme::kText)), 0);

    m_combo->AddString("item");
    Redraw();
    EXPECT_GT(CountColour(*Capture(*m_combo), inside, Colour(Scheme::kText)), 10)
        << "with an item in the list the edit's text is drawn";
}

TEST_F(CoolComboBoxTest, StyleOneDrawsItsDisabledTextInTheLuminanceColour)
{
    // A wide, dense string so the text covers many pixels, drawn in the lit mode.
    Make(CBS_DROPDOWNLIST, kLit, {"MWMWMW"});
    ASSERT_TRUE(m_combo->SetStyle(1));
    m_combo->SetCurSel(0);
    Redraw();
    const CRect inside = TextInside();
    const COLORREF bright = Colour(Scheme::kBrightLuminance);
    const auto enabled = Capture(*m_combo);
    // Positions of the enabled text are kept, so the disabled capture is checked at exactly those
    // pixels.
    std::vector<POINT> textPixels;
    for (int y = inside.top; y < inside.bottom; ++y) {
        for (int x = inside.left; x < inside.right; ++x) {
            if (enabled->At(x, y) == bright) {
                textPixels.push_back({x, y});
            }
        }
    }
    ASSERT_GT(textPixels.size(), 10u) << "enabled text in bright luminance";

    EnableWindow(*m_combo, FALSE);
    Redraw();
    const auto disabled = Capture(*m_combo);
    for (const POINT& p : textPixels) {
        // ASSERT stops at the first wrong pixel instead of reporting every one.
        ASSERT_EQ(disabled->At(p.x, p.y), Colour(Scheme::kLuminance)) << p.x << "," << p.y;
    }
}

TEST_F(CoolComboBoxTest, AStyleIsTakenOnlyWhenItIsNewAndKnown)
{
    Make(CBS_DROPDOWNLIST, kFlat, {"one"});
    const CRect inside = TextInside();
    const int area = inside.Width() * inside.Height();
    // Zeroed after Make so only SetStyle calls count. The cases run in sequence on one combo, so
    // the counts are cumulative.
    m_combo->drops = 0;
    struct Case {
        int style;
        BOOL answer;
        int drops;
        int faceRole; // the text area's colour afterwards
    };
    const Case cases[] = {
        {2, FALSE, 0, Scheme::kFace},     // refused: the look stays
        {0, TRUE, 0, Scheme::kFace},      // the current style: nothing rebuilt
        {1, TRUE, 1, Scheme::kLuminance}, // the luminance look
        {1, TRUE, 1, Scheme::kLuminance},
        {0, TRUE, 2, Scheme::kFace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(m_combo->SetStyle(c.style), c.answer);
        EXPECT_EQ(m_combo->drops, c.drops);
        Redraw();
        // The whole text area takes the style's face colour: face for style 0, luminance for style
        // 1.
        EXPECT_EQ(CountColour(*Capture(*m_combo), inside, Colour(c.faceRole)), area);
    }
}

TEST_F(CoolComboBoxTest, TheListColoursKeepOneBrushAlive)
{
    Make(CBS_DROPDOWN, kFlat, {"one", "two"});
    Pump();
    // Baseline brush count once the combo is drawn; the answers below may add at most one brush.
    const int brushes = AfxGdiLiveObjects(AfxGdiKind::Brush);
    // A memory DC stands in for the child's DC, so the colours the combo sets on it can be read
    // back.
    const HDC dc = CreateCompatibleDC(nullptr);
    struct Case {
        int style;
        UINT message;
        int background;
        int text;
    };
    const Case cases[] = {
        {0, WM_CTLCOLOREDIT, Scheme::kFace, Scheme::kText},
        {0, WM_CTLCOLORLISTBOX, Scheme::kFace, Scheme::kText},
        {1, WM_CTLCOLOREDIT, Scheme::kDarkLuminance, Scheme::kBrightLuminance},
        {1, WM_CTLCOLORLISTBOX, Scheme::kDarkLuminance, Scheme::kBrightLuminance},
    };
    HBRUSH previous = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        m_combo->SetStyle(c.style);
        // The answer must be a live brush of the background colour, with the DC's background and
        // text colours set to match the style.
        const auto brush = reinterpret_cast<HBRUSH>(
            m_combo->SendMessage(c.message, reinterpret_cast<WPARAM>(dc), 0));
        LOGBRUSH described = {};
        ASSERT_NE(GetObjectA(brush, sizeof described, &described), 0);
        EXPECT_EQ(described.lbColor, Colour(c.background));
        EXPECT_EQ(GetBkColor(dc), Colour(c.background));
        EXPECT_EQ(GetTextColor(dc), Colour(c.text));
        if (previous != nullptr) {
            // Each new answer deletes the brush handed out before it, so only one stays alive.
            EXPECT_EQ(GetObjectType(previous), 0u) << "the previous brush is deleted";
        }
        previous = brush;
        EXPECT_LE(AfxGdiLiveObjects(AfxGdiKind::Brush), brushes + 1);
    }
    // This kind goes to the standard handling, which must not delete the last brush.
    m_combo->SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                        reinterpret_cast<LPARAM>(m_combo->GetSafeHwnd()));
    EXPECT_EQ(GetObjectType(previous), static_cast<DWORD>(OBJ_BRUSH))
        << "other kinds get the standard handling";
    DeleteDC(dc);

    // The edit field paints its background with the answer.
    m_combo->SetStyle(0);
    // Empty text leaves the edit's right side as bare background, sampled two pixels in from its
    // edge.
    m_combo->SetWindowText("");
    RedrawWindow(*m_combo, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    const HWND edit = GetWindow(*m_combo, GW_CHILD);
    CRect editPlace;
    GetClientRect(edit, &editPlace);
    EXPECT_EQ(Capture(edit)->At(editPlace.right - 2, editPlace.bottom / 2), Colour(Scheme::kFace));
}

TEST_F(CoolComboBoxTest, ThePressedFaceShowsWhileTheLeftButtonIsHeld)
{
    Make(CBS_DROPDOWNLIST, kFlat, {"one"});
    const CRect c = Client();
    const int thumb = GetSystemMetrics(SM_CXHTHUMB);
    // The button's centre: two frame pixels in from the right, then half the button's width.
    const POINT button = {c.right - 2 - thumb / 2, c.Height() / 2};
    const LPARAM at = MAKELPARAM(button.x, button.y);
    m_combo->drops = 0;
    // The messages are sent directly rather than through real mouse input. The capture must show
    // the pressed face while the button is held.
    m_combo->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    Redraw();
    EXPECT_EQ(Capture(*m_combo)->At(button.x, button.y), Colour(Scheme::kBrightLuminance));
    m_combo->SendMessage(WM_LBUTTONUP, 0, at);
    // Closes any drop-down the press opened, so the redraw shows the combo with its up face.
    m_combo->ShowDropDown(FALSE);
    Redraw();
    EXPECT_EQ(Capture(*m_combo)->At(button.x, button.y), Colour(Scheme::kLuminance));
    EXPECT_EQ(m_combo->drops, 0) << "both faces were built once";
}

TEST_F(CoolComboBoxTest, AResizedComboBoxDrawsItsFacesAgainAtTheNewSize)
{
    Make(CBS_DROPDOWNLIST, kFlat, {"one"});
    const int thumb = GetSystemMetrics(SM_CXHTHUMB);
    RECT place;
    GetWindowRect(*m_combo, &place);
    m_combo->drops = 0;
    SetWindowPos(*m_combo, nullptr, 0, 0, place.right - place.left + 40, place.bottom - place.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Redraw();
    // The size change drops the cached faces once, and the next paint rebuilds them at the new
    // width.
    EXPECT_EQ(m_combo->drops, 1);
    const CRect c = Client();
    const auto shot = Capture(*m_combo);
    EXPECT_EQ(shot->At(c.right - 2 - thumb / 2, c.Height() / 2), Colour(Scheme::kLuminance))
        << "the button at the new right edge";
    // The rightmost column is the outer frame's highlight, now at the new edge.
    EXPECT_EQ(shot->At(c.right - 1, c.Height() / 2), Colour(Scheme::kHighlight));
}

TEST_F(CoolComboBoxTest, FocusAndSelectionRepaintInTheSkinWithoutTheNativeLook)
{
    Make(CBS_DROPDOWNLIST, kFlat, {"one", "two", "three"});
    // The host must be in the foreground for SetFocus to give the combo real focus.
    SetForegroundWindow(m_host.Window());
    SetFocus(*m_combo);
    // SelectString searches from the start (−1) and moves the selection from 2 to 1, which must
    // repaint in the skin.
    m_combo->SetCurSel(2);
    m_combo->SelectString(-1, "two");
    Pump();
    EXPECT_EQ(m_combo->GetCurSel(), 1);
    const auto shot = Capture(*m_combo);
    const CRect c = Client();
    // With focus, the outer columns show the focus frame: bright luminance on the left, luminance
    // on the right.
    EXPECT_EQ(shot->At(0, c.Height() / 2), Colour(Scheme::kBrightLuminance)) << "focus frame";
    EXPECT_EQ(shot->At(c.right - 1, c.Height() / 2), Colour(Scheme::kLuminance)) << "focus frame";
    EXPECT_EQ(CountColour(*shot, c, GetSysColor(COLOR_HIGHLIGHT)), 0) << "no native selection";
    EXPECT_GT(CountColour(*shot, TextInside(), Colour(Scheme::kText)), 10);

    SetFocus(m_host.Window());
    Pump();
    // After focus leaves, the left column is the ordinary outer frame shadow again.
    EXPECT_EQ(Capture(*m_combo)->At(0, c.Height() / 2), Colour(Scheme::kShadow));
}

TEST_F(CoolComboBoxTest, HoverLightsTheTextUntilATickFindsThePointerOutside)
{
    Make(CBS_DROPDOWNLIST, kFlat, {"hover me"});
    m_combo->SetCurSel(0);
    Redraw();
    const CRect inside = TextInside();
    RECT place;
    GetWindowRect(*m_combo, &place);
    // The real cursor is placed over the combo because the hover tick checks where the cursor is,
    // not the message's coordinates.
    SetCursorPos(place.left + 20, place.top + 5);
    // Client point (20, 5) matches the screen point set above.
    m_combo->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(20, 5));
    Pump();
    ASSERT_TRUE(m_combo->IsHovering());
    EXPECT_GT(CountColour(*Capture(*m_combo), inside, Colour(Scheme::kLightText)), 10);

    // Ticks are sent by hand with the tracker's timer id instead of waiting for the timer.
    m_combo->SendMessage(WM_TIMER, CCoolComboBox::kHoverTimerId, 0);
    EXPECT_TRUE(m_combo->IsHovering()) << "the pointer is still over it";
    SetCursorPos(1270, 1010);
    m_combo->SendMessage(WM_TIMER, CCoolComboBox::kHoverTimerId, 0);
    Pump();
    EXPECT_FALSE(m_combo->IsHovering());
    const auto shot = Capture(*m_combo);
    // Once hover is off, no light text remains and the text is back in the normal text colour.
    EXPECT_EQ(CountColour(*shot, inside, Colour(Scheme::kLightText)), 0);
    EXPECT_GT(CountColour(*shot, inside, Colour(Scheme::kText)), 10);
}

TEST_F(CoolComboBoxTest, AnOwnerDrawnFaceIsDrawnByTheComboBoxsOwnItemDrawing)
{
    // Owner-drawn with strings, so the combo hands the face's item to DrawItem.
    Make(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, kFlat, {"a", "b"});
    m_combo->SetItemData(1, 0xBEEF);
    m_combo->SetCurSel(1);
    m_combo->drawn.clear();
    Redraw();
    ASSERT_FALSE(m_combo->drawn.empty());
    const DRAWITEMSTRUCT& item = m_combo->drawn.back();
    const CRect c = Client();
    EXPECT_EQ(item.CtlType, static_cast<UINT>(ODT_COMBOBOX));
    EXPECT_EQ(item.CtlID, kComboId);
    EXPECT_EQ(item.itemID, 1u);
    EXPECT_EQ(item.itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
    EXPECT_EQ(item.itemState, 0x20u);
    EXPECT_EQ(item.hwndItem, m_combo->GetSafeHwnd());
    // The item rectangle is the client inset by one pixel on the left, top and bottom, ending at
    // the button's left edge counted from c.right − 1.
    EXPECT_EQ(CRect(item.rcItem), CRect(1, 1, c.right - 1 - GetSystemMetrics(SM_CXHTHUMB), c.bottom - 1));
    EXPECT_EQ(item.itemData, 0xBEEFu);
    // A memory DC shows DrawItem drew into the buffer the face is built in, not the window's DC.
    EXPECT_EQ(m_combo->drawnDcType, static_cast<DWORD>(OBJ_MEMDC)) << "drawn into the paint buffer";
}

} // namespace

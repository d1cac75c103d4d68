// The rich edit control: text in and out, RTF streamed from memory, formats and scrolling.
#include <gtest/gtest.h>

#include "platform/mfc/Afx.h"

#include <string>

namespace {

// Fixture for the rich edit tests. Each test gets a fresh top-level host window with a multi-line
// rich edit child. TearDown destroys the host, and destroying a parent window also destroys its
// child.
class RichEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host must exist first, because the edit is created as its child with control id
        // 1061, which the first test finds again through GetDlgItem.
        ASSERT_TRUE(host.CreateEx(0, nullptr, TEXT("About"), WS_OVERLAPPEDWINDOW,
                                  RECT{50, 50, 450, 350}, nullptr, 0));
        // WS_VSCROLL and ES_AUTOVSCROLL let text run past the 120-pixel height, which the
        // scrolling test needs in order to move the first visible line.
        ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, RECT{0, 0, 380, 120},
                                &host, 1061));
    }
    void TearDown() override { host.DestroyWindow(); }

    std::string Text() const
    {
        // The buffer holds GetTextLength characters plus one for the terminating zero that
        // GetWindowText writes. Resizing to GetWindowText's return value drops that zero, so
        // "Driver 5.10" comes back as an 11-character string.
        std::string text(static_cast<size_t>(edit.GetTextLength()) + 1, '\0');
        text.resize(static_cast<size_t>(edit.GetWindowText(text.data(), static_cast<int>(text.size()))));
        return text;
    }
    WORD AlignmentAt(long position)
    {
        // A collapsed selection at position makes EM_GETPARAFORMAT report the paragraph that
        // contains it. cbSize tells the control which structure it was given.
        edit.SetSel(position, position);
        PARAFORMAT format = {};
        format.cbSize = sizeof format;
        edit.SendMessage(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
        return format.wAlignment;
    }
    DWORD EffectsAt(long start, long end)
    {
        // With SCF_SELECTION the control reports the character format of the range [start, end).
        // That is why the bold check selects just "5.10", positions 8 to 12.
        edit.SetSel(start, end);
        CHARFORMAT format = {};
        format.cbSize = sizeof format;
        edit.SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        return format.dwEffects;
    }

    CWnd host;
    CRichEditCtrl edit;
};

// "RichEdit20A" is the ANSI rich edit class. GetDlgItem returning &edit shows that the child
// window is attached to this object.
TEST_F(RichEdit, ItsClassIsTheLibrarysAndTextGoesInAndOut)
{
    char name[32] = {};
    ::GetClassNameA(edit, name, sizeof name);
    EXPECT_STREQ(name, "RichEdit20A");
    EXPECT_EQ(host.GetDlgItem(1061), &edit);

    edit.SetWindowText(TEXT("Driver 5.10"));
    EXPECT_EQ(edit.GetTextLength(), 11);
    EXPECT_EQ(Text(), "Driver 5.10");
    // Selecting 0 to 6 covers "Driver", so ReplaceSel turns the text into "Mixer 5.10".
    edit.SetSel(0, 6);
    long start = -1;
    long end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 6);
    edit.ReplaceSel(TEXT("Mixer"));
    EXPECT_EQ(Text(), "Mixer 5.10");

    // The read-only state is checked through the raw ES_READONLY style bit, before and after
    // SetReadOnly.
    EXPECT_FALSE(::GetWindowLong(edit, GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(edit.SetReadOnly());
    EXPECT_TRUE(::GetWindowLong(edit, GWL_STYLE) & ES_READONLY);
}

TEST_F(RichEdit, ColoursAndTheDefaultFormatAreKept)
{
    // SetBackgroundColor returns the previous colour: first the system window colour, then the
    // RGB(10, 20, 30) just set. TRUE selects the system colour, so the 0 passed with it is not
    // used.
    EXPECT_EQ(edit.SetBackgroundColor(FALSE, RGB(10, 20, 30)), ::GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(edit.SetBackgroundColor(TRUE, 0), RGB(10, 20, 30)) << "the previous colour comes back";

    CHARFORMAT format = {};
    // dwMask names the members the control applies; members left out of the mask are ignored.
    format.dwMask = CFM_COLOR | CFM_BOLD | CFM_FACE | CFM_SIZE;
    format.dwEffects = CFE_BOLD;
    format.crTextColor = RGB(200, 100, 0);
    format.yHeight = 200; // twips: 10 points
    lstrcpyA(format.szFaceName, "Arial");
    EXPECT_TRUE(edit.SetDefaultCharFormat(format));

    CHARFORMAT read = {};
    edit.GetDefaultCharFormat(read);
    EXPECT_EQ(read.crTextColor, RGB(200, 100, 0));
    EXPECT_TRUE(read.dwEffects & CFE_BOLD);
    EXPECT_EQ(read.yHeight, 200);
    EXPECT_STREQ(read.szFaceName, "Arial");
}

TEST_F(RichEdit, StreamInReadsRtfOrTextFromMemory)
{
    // The RTF bolds "5.10" and centres the second paragraph with \qc. "Version 5.10" is 12
    // characters, so position 14 falls inside "Card" whether the paragraph break counts as one
    // character or two.
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl\\f0 Arial;}\\f0 Version {\\b 5.10}\\par\\qc Card\\par}";
    EXPECT_GT(edit.StreamIn(SF_RTF, rtf), 0);
    const std::string text = Text();
    EXPECT_EQ(text.substr(0, 12), "Version 5.10");
    EXPECT_NE(text.find("Card"), std::string::npos);
    EXPECT_EQ(text.find('{'), std::string::npos) << "the RTF was read, not shown";
    EXPECT_TRUE(EffectsAt(8, 12) & CFE_BOLD);
    EXPECT_EQ(AlignmentAt(0), PFA_LEFT);
    EXPECT_EQ(AlignmentAt(14), PFA_CENTER) << "the second paragraph, centred";

    // SF_TEXT takes the braces literally. 22 is the number of characters in the string.
    EXPECT_EQ(edit.StreamIn(SF_TEXT, "{\\rtf1 shown as it is}"), 22);
    EXPECT_EQ(Text(), "{\\rtf1 shown as it is}");

    // SFF_SELECTION replaces only the selection.
    edit.SetSel(1, 6);
    // Positions 1 to 6 cover "\rtf1", which the stream replaces with "RTF" while the rest of the
    // text stays.
    edit.StreamIn(SF_TEXT | SFF_SELECTION, "RTF");
    EXPECT_EQ(Text(), "{RTF shown as it is}");

    // Longer than one of the control's reads: every piece arrives, in order.
    std::string large;
    // Appends one digit per pass, cycling 0 to 9, so the loop stops at exactly 9000 characters.
    for (int i = 0; large.size() < 9000; ++i) {
        large += std::to_string(i % 10);
    }
    EXPECT_EQ(edit.StreamIn(SF_TEXT, large), static_cast<long>(large.size()));
    EXPECT_EQ(Text(), large);
}

TEST_F(RichEdit, LineScrollMovesTheFirstVisibleLine)
{
    std::string lines;
    for (int i = 0; i < 60; ++i) {
        lines += "line " + std::to_string(i) + "\r\n";
    }
    edit.StreamIn(SF_TEXT, lines);
    EXPECT_GE(edit.GetLineCount(), 60);
    EXPECT_EQ(edit.GetFirstVisibleLine(), 0);
    edit.LineScroll(10);
    EXPECT_EQ(edit.GetFirstVisibleLine(), 10);
    edit.LineScroll(-4);
    EXPECT_EQ(edit.GetFirstVisibleLine(), 6);
}

} // namespace

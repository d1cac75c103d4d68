// The skinned slider in real windows under Wine: a skinned container lends it its
// background and passes its scheme on; clicks, focus and the pointer are real
// messages; what the slider drew is read back from the screen.
#include "mixer/toolkit/CoolSliderCtrl.h"

#include "mixer/toolkit/CoolBitmap.h"
#include "mixer/toolkit/CoolMessages.h"
#include "mixer/toolkit/tests/Surface.h"

#include "platform/mfc/GdiLiveObjects.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <memory>
#include <vector>

namespace {

using toolkittest::Surface;
using Scheme = CCoolColorScheme;

constexpr char kContainerClass[] = "Krv5SliderContainer";
// Flat derives the colours only; lit adds reflections.
constexpr DWORD kFlat = Scheme::kRenderDerive;
constexpr DWORD kLit = Scheme::kRenderDerive | Scheme::kRenderReflections;

// The parent: a skinned container whose background picture is its face colour, and
// which records the scroll messages its children send.
class Container : public CCoolColorScheme {
public:
    // Dropping the picture makes the next GetBackgroundBitmap rebuild it in the new face colour,
    // which is what the colour-change test finds at the slider's corner.
    void OnSchemeChanged() override { picture.Free(); }

    // Builds the picture on first use and after each scheme change; it always reports success.
    BOOL GetBackgroundBitmap(CCoolBitmap** out) override
    {
        if (picture.IsEmpty()) {
            BuildPicture();
        }
        *out = &picture;
        return TRUE;
    }
    // Gives the client area in screen coordinates (a null target in MapWindowPoints means the
    // desktop).
    BOOL GetBackgroundRect(RECT* out) override
    {
        GetClientRect(window, out);
        MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(out), 2);
        return TRUE;
    }

    struct Scroll {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    // Set in SetUp after creation; BuildPicture and GetBackgroundRect need it.
    HWND window = nullptr;
    CCoolBitmap picture;
    std::vector<Scroll> scrolls;

private:
    // Fills a bitmap the client's size with the face colour. The old bitmap is selected back
    // before DeleteDC, and the brush is deleted, so no GDI object outlives the call, which the
    // live-object test checks.
    void BuildPicture()
    {
        RECT client;
        GetClientRect(window, &client);
        const HDC screen = GetDC(window);
        picture.CreateCompatible(screen, client.right, client.bottom);
        const HDC memory = CreateCompatibleDC(screen);
        const HGDIOBJ old = SelectObject(memory, picture.Handle());
        const HBRUSH brush = CreateSolidBrush(Color(kFace));
        FillRect(memory, &client, brush);
        DeleteObject(brush);
        SelectObject(memory, old);
        DeleteDC(memory);
        ReleaseDC(window, screen);
    }
};

LRESULT CALLBACK ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // There is no WM_NCCREATE handling: the pointer is set only after CreateWindowExA returns, so
    // messages during creation get default handling.
    auto* container = reinterpret_cast<Container*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (container == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    if (CoolAnswerSchemeMessage(*container, CoolRole::Container, window, message, wParam, lParam,
                                &result)) {
        return result;
    }
    switch (message) {
    // Scroll notifications from the slider are only recorded, for ScrollsWith to count.
    case WM_VSCROLL:
    case WM_HSCROLL:
        container->scrolls.push_back({message, wParam, lParam});
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased; the paint below covers the whole client area with the
        // picture.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(window, &paint);
        CCoolBitmap* picture = nullptr;
        container->GetBackgroundBitmap(&picture);
        // The picture was built at client size, so drawing it at (0, 0) covers the client area.
        picture->Draw(dc, 0, 0);
        EndPaint(window, &paint);
        return 0;
    }
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

void Pump()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// The fake time the slider reads through SetClock, so double-click timing depends only on what a
// test adds to it; it is reset in every SetUp.
ULONGLONG g_now = 0;
ULONGLONG TestClock() { return g_now; }

class SliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
        ::InitCommonControlsEx(&controls);
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = ContainerProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kContainerClass;
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        SetCursorPos(1270, 1010); // no hover unless a test asks for it
        // A topmost popup at (100, 100), brought to the foreground, so nothing covers the screen
        // pixels that Capture copies.
        m_parent = CreateWindowExA(WS_EX_TOPMOST, kContainerClass, "", WS_POPUP | WS_VISIBLE, 100,
                                   100, 300, 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_parent, nullptr);
        m_container.window = m_parent;
        SetWindowLongPtrA(m_parent, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_container));
        SetForegroundWindow(m_parent);
        g_now = 100000;
        CCoolSliderCtrl::SetClock(TestClock);
    }

    void TearDown() override
    {
        // The slider's window is destroyed before its parent, and the clock is reset only once the
        // slider is gone.
        m_slider.reset();
        DestroyWindow(m_parent);
        CCoolSliderCtrl::SetClock(nullptr);
        UnregisterClassA(kContainerClass, GetModuleHandleA(nullptr));
    }

    // A slider 40 × 200 (vertical) or 200 × 40 at (20, 20), range 0..10 with a tick at
    // each step, in the container's scheme with the given render mode.
    CCoolSliderCtrl& MakeSlider(DWORD style, DWORD renderMode = kFlat, DWORD exStyle = 0)
    {
        m_slider = std::make_unique<CCoolSliderCtrl>();
        const RECT place = (style & TBS_VERT) ? RECT{20, 20, 60, 220} : RECT{20, 20, 220, 60};
        EXPECT_TRUE(m_slider->CreateEx(exStyle, TRACKBAR_CLASS, nullptr,
                                       WS_CHILD | WS_VISIBLE | style, place,
                                       CWnd::FromHandle(m_parent), 7));
        // The range is set again, with a redraw, in tests that need another range.
        m_slider->SetRange(0, 10, TRUE);
        m_slider->SetTicFreq(1);
        SendMessageA(m_parent, WM_COOL_SETRENDERMODE, 0, renderMode); // passed on
        Paint();
        return *m_slider;
    }

    void Paint()
    {
        Pump();
        // RDW_FRAME with RDW_ALLCHILDREN also repaints the children's non-client borders, which
        // the edge test reads; RDW_UPDATENOW paints before returning.
        RedrawWindow(m_parent, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
    }

    // What the slider shows: its client area, or its whole window.
    std::unique_ptr<Surface> Capture(bool whole = false) const
    {
        RECT r;
        if (whole) {
            GetWindowRect(*m_slider, &r);
            // Moves the window rectangle to (0, 0) so it gives the size; GetWindowDC then includes
            // the border.
            OffsetRect(&r, -r.left, -r.top);
        } else {
            GetClientRect(*m_slider, &r);
        }
        // Starts black, so pixels that are not copied stay black.
        auto surface = std::make_unique<Surface>(r.right, r.bottom, RGB(0, 0, 0));
        const HDC dc = whole ? GetWindowDC(*m_slider) : GetDC(*m_slider);
        BitBlt(surface->Dc(), 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
        ReleaseDC(*m_slider, dc);
        return surface;
    }

    // Reads the slider's own scheme, which holds the values passed on by the container.
    COLORREF Colour(int role) const { return m_slider->Scheme().Color(role); }

    RECT Channel() const
    {
        RECT channel;
        m_slider->GetChannelRect(&channel);
        return channel;
    }
    RECT Thumb() const
    {
        RECT thumb;
        m_slider->GetThumbRect(&thumb);
        return thumb;
    }

    void Click(int x, int y)
    {
        // Sent synchronously in client coordinates, with no mouse move in between, so each click
        // is handled before the next line runs.
        SendMessageA(*m_slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageA(*m_slider, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }

    // Counts the notifications whose wParam matches; each one must also be a WM_VSCROLL that names
    // this slider in lParam.
    int ScrollsWith(WPARAM wParam) const
    {
        int count = 0;
        for (const auto& scroll : m_container.scrolls) {
            if (scroll.wParam == wParam) {
                EXPECT_EQ(scroll.message, static_cast<UINT>(WM_VSCROLL));
                EXPECT_EQ(scroll.lParam, reinterpret_cast<LPARAM>(m_slider->GetSafeHwnd()));
                ++count;
            }
        }
        return count;
    }

    Container m_container;
    HWND m_parent = nullptr;
    // Declared last, so it would be destroyed first even without TearDown's reset.
    std::unique_ptr<CCoolSliderCtrl> m_slider;
};

// ---- double-click reset ---------------------------------------------------------

TEST_F(SliderTest, ASecondClickWithinTheDoubleClickTimeSetsTheDefaultPositionOnce)
{
    CCoolSliderCtrl& slider = MakeSlider(TBS_VERT | TBS_AUTOTICKS);
    slider.SetPageSize(2);
    slider.SetPos(2);
    slider.SetDefaultPosition(7); // TB_BOTTOM's number: the trackbar never sends it on a click
    // Inside the 40-pixel-wide vertical slider.
    const int x = 11;
    const int below = 180; // in the channel, below the thumb: a page down

    Click(x, below);
    // From 2, one page of 2 down gives 4.
    EXPECT_EQ(slider.GetPos(), 4) << "the first click is the trackbar's";
    // 100 later on the fake clock, the second click counts as a double click.
    g_now += 100;
    Click(x, below);
    EXPECT_EQ(slider.GetPos(), 7);
    // The reset sends one notification carrying the default position's code.
    EXPECT_EQ(ScrollsWith(7), 1);

    g_now += 2000;
    Click(x, below);
    // From 7, one page gives 9, and no further reset notification is sent.
    EXPECT_EQ(slider.GetPos(), 9) << "2 s later the click is the trackbar's again";
    EXPECT_EQ(ScrollsWith(7), 1);
}

TEST_F(SliderTest, WithTheResetOffQuickClicksAreTheTrackbars)
{
    CCoolSliderCtrl& slider = MakeSlider(TBS_VERT | TBS_AUTOTICKS);
    slider.SetPageSize(2);
    slider.SetPos(2);
    slider.SetDefaultPosition(7);
    slider.SetResetOnDoubleClick(false);
    Click(11, 180);
    g_now += 100;
    Click(11, 180);
    // Two page clicks: 2, then 4, then 6.
    EXPECT_EQ(slider.GetPos(), 6);
    EXPECT_EQ(ScrollsWith(7), 0);
}

// ---- ticks ----------------------------------------------------------------------

struct Line {
    int at;
    COLORREF colour;
};

// The tick lines a row shows, scanned across the slider's axis at the given place.
std::vector<Line> ScanRow(const Surface& s, bool vertical, int across, int from, int to,
                          COLORREF text, COLORREF dim)
{
    std::vector<Line> lines;
    for (int along = from; along < to; ++along) {
        const COLORREF c = vertical ? s.At(across, along) : s.At(along, across);
        if (c == text || c == dim) {
            lines.push_back({along, c});
        }
    }
    return lines;
}

TEST_F(SliderTest, TicksArePassedOrAheadOfThePositionAndEvenlySpaced)
{
    struct Case {
        const char* what;
        DWORD style;
        int minimum;
        int maximum;
        int frequency;
        int position;
    };
    // The last two: ticks that are not one step apart, and a range that starts above 0.
    const Case cases[] = {
        {"vertical 0..10", TBS_VERT, 0, 10, 1, 4},
        {"horizontal 0..10", 0, 0, 10, 1, 4},
        {"vertical 0..100 every 10", TBS_VERT, 0, 100, 10, 40},
        {"horizontal 10..20", 0, 10, 20, 1, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool vertical = (c.style & TBS_VERT) != 0;
        CCoolSliderCtrl& slider = MakeSlider(c.style | TBS_AUTOTICKS);
        // MakeSlider set 0..10, so each case sets its own range and frequency before the next
        // Paint.
        slider.SetRange(c.minimum, c.maximum, FALSE);
        slider.SetTicFreq(c.frequency);
        slider.SetPos(c.position);
        Paint();
        const auto shot = Capture();
        const RECT thumb = Thumb();
        // Three pixels past the thumb's outer edge, in the tick row.
        const int across = (vertical ? thumb.right : thumb.bottom) + 3;
        const auto lines = ScanRow(*shot, vertical, across, 0, 200, Colour(Scheme::kText),
                                   Colour(Scheme::kDimText));
        // Every case spans ten steps, so there are eleven ticks counting both ends.
        ASSERT_EQ(lines.size(), 11u);
        // Vertical: the top end and ticks 1 to 3 are passed (dim), from 4 on text.
        // Horizontal: the left end and ticks 1 to 3 in text, from 4 on dim.
        const COLORREF before = Colour(vertical ? Scheme::kDimText : Scheme::kText);
        const COLORREF after = Colour(vertical ? Scheme::kText : Scheme::kDimText);
        for (size_t i = 0; i < lines.size(); ++i) {
            // Each position (4, 40, 14) is the fourth step above the minimum, so ticks 0 to 3 lie
            // before it.
            EXPECT_EQ(lines[i].colour, i < 4 ? before : after) << i;
        }
        const int step = lines[1].at - lines[0].at;
        for (size_t i = 1; i < lines.size(); ++i) {
            // A tolerance of one pixel allows for rounding of tick places.
            EXPECT_NEAR(lines[i].at - lines[i - 1].at, step, 1) << i;
        }
    }
}

// ---- selection and thumb --------------------------------------------------------

TEST_F(SliderTest, OnlyTheSelectionStyleMakesTheSelectionFaceAndOpensTheThumb)
{
    for (const bool selectionStyle : {false, true}) {
        SCOPED_TRACE(selectionStyle);
        CCoolSliderCtrl& slider = MakeSlider(TBS_NOTICKS | (selectionStyle ? TBS_ENABLESELRANGE : 0));
        slider.SetRange(0, 100, FALSE);
        // The selection covers 0..60 of 0..100, and position 100 puts the thumb at the right end.
        slider.SetSelection(0, 60);
        slider.SetPos(100);
        Paint();
        const auto shot = Capture();
        const RECT channel = Channel();
        const RECT thumb = Thumb();
        const int middle = (channel.top + channel.bottom) / 2;
        const COLORREF inSelection = shot->At(channel.left + 3, middle);
        // Three quarters along, 75, lies past the selection's end at 60.
        const COLORREF pastSelection = shot->At(channel.left + (channel.right - channel.left) * 3 / 4, middle);
        const COLORREF thumbCentre = shot->At((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
        EXPECT_EQ(slider.HasSelectionFace(), selectionStyle);
        EXPECT_EQ(pastSelection, Colour(Scheme::kLuminance)) << "the flat channel";
        if (selectionStyle) {
            // The gradient starts at the low colour (green) on the left.
            EXPECT_GT(GetGValue(inSelection), 200);
            EXPECT_LT(GetRValue(inSelection), 40);
            EXPECT_NE(thumbCentre, Colour(Scheme::kFace)) << "the centre stays open";
        } else {
            EXPECT_EQ(inSelection, Colour(Scheme::kLuminance));
            EXPECT_EQ(thumbCentre, Colour(Scheme::kFace));
        }
    }
}

TEST_F(SliderTest, AColourChangeThroughTheContainerRepaintsEveryPart)
{
    MakeSlider(TBS_VERT | TBS_AUTOTICKS);
    m_slider->SetPos(4);
    Paint();
    SendMessageA(m_parent, WM_COOL_SETCOLOR, Scheme::kFace, RGB(120, 30, 30));
    SendMessageA(m_parent, WM_COOL_SETCOLOR, Scheme::kLuminance, RGB(20, 60, 140));
    SendMessageA(m_parent, WM_COOL_SETCOLOR, Scheme::kText, RGB(220, 220, 90));
    Pump(); // only the container's own repaint: no forced redraw here
    const auto shot = Capture();
    const RECT channel = Channel();
    const RECT thumb = Thumb();
    // The slider's corner shows the container's rebuilt background in the new face colour.
    EXPECT_EQ(shot->At(0, 0), RGB(120, 30, 30)) << "the container's new background";
    EXPECT_EQ(shot->At(channel.left + 2, channel.top + 3), RGB(20, 60, 140)) << "channel";
    EXPECT_EQ(shot->At(thumb.left, thumb.top + 3), Colour(Scheme::kHighlight)) << "thumb frame";
    // The thumb frame colour follows the face colour scaled by 1.7.
    EXPECT_EQ(Colour(Scheme::kHighlight), CoolScaleColor(RGB(120, 30, 30), 1.7f));
    EXPECT_EQ(ScanRow(*shot, true, thumb.right + 3, 0, 200, RGB(220, 220, 90),
                      CoolScaleColor(RGB(220, 220, 90), 0.5f))
                  .size(),
              11u)
        << "ticks in the new text colours";
}

// ---- hover and focus ------------------------------------------------------------

// Whether two pictures agree everywhere outside rect.
int DifferencesOutside(const Surface& a, const Surface& b, int width, int height, const RECT& rect)
{
    int differences = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const POINT p = {x, y};
            if (!PtInRect(&rect, p) && a.At(x, y) != b.At(x, y)) {
                ++differences;
            }
        }
    }
    return differences;
}

TEST_F(SliderTest, ThePointerAndTheFocusChangeOnlyTheChannelFace)
{
    for (const DWORD mode : {kFlat, kLit}) {
        SCOPED_TRACE(mode);
        CCoolSliderCtrl& slider = MakeSlider(TBS_AUTOTICKS, mode);
        // Position 0 puts the thumb at the left, so the probe 40 pixels right of the channel's
        // middle lands on bare channel.
        slider.SetPos(0); // the thumb away from the channel's middle
        Paint();
        const RECT channel = Channel();
        const POINT probe = {(channel.left + channel.right) / 2 + 40, (channel.top + channel.bottom) / 2};
        const auto normal = Capture();

        POINT over = {100, 35};
        ClientToScreen(slider, &over);
        // The real pointer moves too; the posted move is handled by the Paint that follows.
        SetCursorPos(over.x, over.y);
        PostMessageA(slider, WM_MOUSEMOVE, 0, MAKELPARAM(100, 35));
        Paint();
        EXPECT_TRUE(slider.IsHot());
        EXPECT_EQ(GetCapture(), slider.GetSafeHwnd()) << "to see the pointer leave";
        const auto hot = Capture();
        EXPECT_NE(hot->At(probe.x, probe.y), normal->At(probe.x, probe.y));
        if (mode == kFlat) {
            EXPECT_EQ(hot->At(probe.x, probe.y), Colour(Scheme::kLightLuminance));
        }
        // The 200 × 40 compared here is the horizontal slider's client area.
        EXPECT_EQ(DifferencesOutside(*normal, *hot, 200, 40, channel), 0);

        SetCursorPos(1270, 1010);
        // The pointer is parked away and a move far outside is posted, which ends the hover and
        // releases the capture.
        PostMessageA(slider, WM_MOUSEMOVE, 0, MAKELPARAM(-300, -300));
        Paint();
        EXPECT_FALSE(slider.IsHot());
        EXPECT_NE(GetCapture(), slider.GetSafeHwnd());
        const auto left = Capture();
        EXPECT_EQ(DifferencesOutside(*normal, *left, 200, 40, RECT{}), 0) << "back as before";

        SetFocus(slider);
        Paint();
        const auto focused = Capture();
        if (mode == kFlat) {
            EXPECT_EQ(focused->At(probe.x, probe.y), Colour(Scheme::kBrightLuminance));
        }
        EXPECT_NE(focused->At(probe.x, probe.y), normal->At(probe.x, probe.y));
        EXPECT_EQ(DifferencesOutside(*normal, *focused, 200, 40, channel), 0);
        // Taking the focus away must restore the normal picture.
        SetFocus(m_parent);
        Paint();
        EXPECT_EQ(DifferencesOutside(*normal, *Capture(), 200, 40, RECT{}), 0);
    }
}

// ---- border ---------------------------------------------------------------------

TEST_F(SliderTest, EachEdgeStyleGetsItsFramesInSchemeColours)
{
    struct Pixel {
        int inset;
        bool topLeft;
        int role;
    };
    struct Case {
        const char* what;
        DWORD exStyle;
        std::vector<Pixel> pixels;
    };
    const Case cases[] = {
        {"client edge", WS_EX_CLIENTEDGE,
         {{0, true, Scheme::kShadow}, {0, false, Scheme::kHighlight},
          {1, true, Scheme::kHighlight}, {1, false, Scheme::kShadow}}},
        {"static edge", WS_EX_STATICEDGE, {{0, true, Scheme::kHighlight}, {0, false, Scheme::kShadow}}},
        {"modal frame and window edge", WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE,
         {{0, true, Scheme::kHighlight}, {0, false, Scheme::kShadow}, {1, true, Scheme::kFace},
          {1, false, Scheme::kFace}, {2, true, Scheme::kShadow}, {2, false, Scheme::kHighlight}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeSlider(TBS_AUTOTICKS, kLit, c.exStyle);
        // The whole window, so the border is included.
        const auto shot = Capture(true);
        RECT window;
        GetWindowRect(*m_slider, &window);
        const int w = window.right - window.left;
        const int h = window.bottom - window.top;
        for (const Pixel& p : c.pixels) {
            SCOPED_TRACE(p.inset);
            // Top-left: the middle of the top edge; bottom-right: the middle of the right edge.
            const COLORREF got = p.topLeft ? shot->At(w / 2, p.inset) : shot->At(w - 1 - p.inset, h / 2);
            EXPECT_EQ(got, Colour(p.role)) << (p.topLeft ? "top" : "right");
        }
    }
}

// ---- resources ------------------------------------------------------------------

TEST_F(SliderTest, SchemeChangesAndHoversLeaveTheLiveObjectCountAsTheyFoundIt)
{
    CCoolSliderCtrl& slider = MakeSlider(TBS_VERT | TBS_AUTOTICKS | TBS_ENABLESELRANGE, kLit);
    slider.SetSelection(0, 6);
    Paint();
    // The count is taken after the first paint, so objects made once for the first drawing are
    // already included.
    const int before = AfxGdiLiveObjects();
    for (int i = 0; i < 100; ++i) {
        // Each round sets a different luminance and then hovers in and out; 100 rounds that leaked
        // even one object each would show in the count.
        SendMessageA(m_parent, WM_COOL_SETCOLOR, Scheme::kLuminance, RGB(i, 200 - i, 80));
        // Inside the 40 × 200 vertical slider.
        PostMessageA(slider, WM_MOUSEMOVE, 0, MAKELPARAM(10, 50));
        Paint();
        PostMessageA(slider, WM_MOUSEMOVE, 0, MAKELPARAM(-300, -300));
        Paint();
    }
    EXPECT_EQ(AfxGdiLiveObjects(), before);
}

} // namespace

// A scheme passed on between real windows: a container and its children answer the
// toolkit messages; each child counts its cache drops and paints.
#include "mixer/toolkit/CoolColorScheme.h"
#include "mixer/toolkit/CoolMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// What a skinned window keeps: its scheme, and how often it dropped its cache and painted.
class SkinnedWindow : public CCoolColorScheme {
public:
    // The role goes to CoolAnswerSchemeMessage with every message; in these tests a Container
    // passes its scheme on to its children, and only a Control answers WM_COOL_GETANCHOR.
    explicit SkinnedWindow(CoolRole role) : m_role(role) {}
    // Each call counts as one cache drop; the tests expect kColorCount + 2 drops (every colour,
    // the light point and the render mode) when a whole scheme arrives.
    void OnSchemeChanged() override { ++drops; }

    CoolRole m_role;
    // Zeroed by ResetCounts after SetUp, so setup work never shows in a test's counts.
    int drops = 0;
    int paints = 0;
};

// One procedure serves the container and its skinned children alike; each window finds its own
// SkinnedWindow through the pointer given as CreateWindowExA's last argument.
LRESULT CALLBACK SkinnedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NCCREATE is the first message that carries lpCreateParams; keeping the pointer in
    // GWLP_USERDATA here lets every later message find the skin.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Null for messages that come before WM_NCCREATE and for windows created with no pointer;
    // those get only default handling.
    auto* skin = reinterpret_cast<SkinnedWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (skin == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    // Toolkit messages are answered before the window's own painting; when the call returns true,
    // result already holds the reply.
    if (CoolAnswerSchemeMessage(*skin, skin->m_role, window, message, wParam, lParam, &result)) {
        return result;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        ++skin->paints;
        // MeasureOnce runs at every paint; the layout test relies on a window that never painted
        // having no measured anchor.
        skin->Anchor().MeasureOnce(window);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Registered in SetUp and unregistered in TearDown, so each test registers the class afresh, and
// RegisterClassA fails if an earlier test left it behind.
constexpr char kClass[] = "Krv5SkinnedProbe";

// Handles everything queued without waiting; once the queue is empty, PeekMessageA still yields
// WM_PAINT for windows with an update region, so the loop ends only when nothing is left to paint.
void Pump()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&message);
    }
}

class SchemeWindowTest : public ::testing::Test {
protected:
    // Also passed to CoolChildLightPoint as the container's width and height.
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;

    void SetUp() override
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = SkinnedProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kClass;
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        // A client area of exactly 400 × 300: a popup without border.
        m_container = CreateWindowExA(0, kClass, "container", WS_POPUP | WS_VISIBLE, 30, 30,
                                      kWidth, kHeight, nullptr, nullptr, nullptr, &m_skin);
        ASSERT_NE(m_container, nullptr);
        // Child places in the container's client area as left, top, right, bottom: 100 × 50 at
        // (100, 100), one at the top-left corner, and one ending at the bottom-right corner (400,
        // 300).
        const RECT places[] = {{100, 100, 200, 150}, {0, 0, 40, 30}, {300, 200, 400, 300}};
        for (const RECT& r : places) {
            // Each child's scheme sits behind a unique_ptr, so the address handed to
            // CreateWindowExA stays put while the vector grows.
            m_children.push_back(std::make_unique<SkinnedWindow>(CoolRole::Control));
            m_childWindows.push_back(CreateWindowExA(
                0, kClass, "child", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                r.bottom - r.top, m_container, nullptr, nullptr, m_children.back().get()));
            ASSERT_NE(m_childWindows.back(), nullptr);
        }
        // A child that knows nothing of the toolkit.
        m_plain = CreateWindowExA(0, "STATIC", "plain", WS_CHILD | WS_VISIBLE, 10, 200, 50, 20,
                                  m_container, nullptr, nullptr, nullptr);
        // The first paints also measure each control's anchor, which the anchor and layout tests
        // read.
        UpdateWindow(m_container);
        Pump();
        ResetCounts();
    }

    void TearDown() override
    {
        if (m_container != nullptr) {
            // Destroying the container also destroys its children, and this happens while m_skin
            // and m_children still exist.
            DestroyWindow(m_container);
        }
        UnregisterClassA(kClass, GetModuleHandleA(nullptr));
    }

    void ResetCounts()
    {
        m_skin.drops = m_skin.paints = 0;
        for (auto& child : m_children) {
            child->drops = child->paints = 0;
        }
    }

    // Preset to a value these tests never set, so a reply that leaves it unwritten fails the
    // comparison.
    COLORREF AskColour(HWND window, int index) const
    {
        COLORREF colour = 0xDEAD;
        EXPECT_EQ(SendMessageA(window, WM_COOL_GETCOLOR, index, reinterpret_cast<LPARAM>(&colour)),
                  1);
        return colour;
    }

    // The container's scheme; its address is stored in the container window, so it must outlive
    // that window.
    SkinnedWindow m_skin{CoolRole::Container};
    HWND m_container = nullptr;
    std::vector<std::unique_ptr<SkinnedWindow>> m_children;
    std::vector<HWND> m_childWindows;
    HWND m_plain = nullptr;
};

TEST_F(SchemeWindowTest, AColourSetAtTheContainerReachesEveryChildWhichDropsItsCacheAndRepaints)
{
    ASSERT_EQ(SendMessageA(m_container, WM_COOL_SETCOLOR, 4, 0x808080), 1);
    // Sent, not posted: everything but the paints is done when the call returns.
    for (size_t i = 0; i < m_children.size(); ++i) {
        SCOPED_TRACE(i);
        for (int index = 0; index < CCoolColorScheme::kColorCount; ++index) {
            EXPECT_EQ(AskColour(m_childWindows[i], index), m_skin.Color(index)) << index;
        }
        EXPECT_EQ(m_children[i]->Color(6), 0xFFFFFFu);
        // Twelve colours, the light point and the render mode each drop the cache.
        EXPECT_EQ(m_children[i]->drops, 14);
        // The windows are only marked for repainting here; the paints come with the Pump below.
        EXPECT_EQ(m_children[i]->paints, 0);
    }
    Pump();
    for (const auto& child : m_children) {
        EXPECT_EQ(child->paints, 1);
    }
    // The container changed one value of its own scheme, so it drops once, while each child
    // received all 14 values.
    EXPECT_EQ(m_skin.drops, 1);
    EXPECT_EQ(m_skin.paints, 1);
}

TEST_F(SchemeWindowTest, EachChildGetsTheLightPointSeenFromItsPlace)
{
    ASSERT_EQ(SendMessageA(m_container, WM_COOL_SETRENDERMODE, 0, 8), 1);
    // With the container's light point at (0, 0), these fit x = w/2 − cx·w/W and y = h/2 − cy·h/H
    // with truncating division; for the third child (100 × 100, centre (350, 250)): 50 − 35000/400
    // = 50 − 87 = −37 and 50 − 25000/300 = 50 − 83 = −33.
    const POINT expected[] = {{13, 5}, {18, 14}, {-37, -33}};
    for (size_t i = 0; i < m_children.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_children[i]->LightPoint().x, expected[i].x);
        EXPECT_EQ(m_children[i]->LightPoint().y, expected[i].y);
        EXPECT_EQ(m_children[i]->RenderMode(), 8u);
    }
    const POINT light = {200, 150};
    ASSERT_EQ(SendMessageA(m_container, WM_COOL_SETLIGHTPOINT, 0,
                           reinterpret_cast<LPARAM>(&light)),
              1);
    // Centred light: the first child's centre (150, 125) lies up-left of it.
    EXPECT_EQ(m_children[0]->LightPoint().x, 50 - (150 - 200) * 100 / 400);
    EXPECT_EQ(m_children[0]->LightPoint().y, 25 - 50 * (125 - 150) / 300);
}

TEST(CoolChildLightPoint, FollowsTheIntegerFormulaAndSurvivesAnEmptyContainer)
{
    struct Case {
        RECT child;
        POINT light;
        int width, height;
        POINT expected;
    };
    const Case cases[] = {
        {{100, 100, 200, 150}, {0, 0}, 400, 300, {13, 5}},
        {{100, 100, 200, 150}, {400, 300}, 400, 300, {112, 54}}, // -62.5 truncates to -62
        {{-20, -10, 20, 10}, {0, 0}, 100, 100, {20, 10}},   // centred: truncation toward zero
        {{10, 10, 30, 20}, {0, 0}, 0, 0, {10, 5}},          // no area: the child's centre
    };
    for (const Case& c : cases) {
        const POINT p = CoolChildLightPoint(c.child, c.light, c.width, c.height);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
    }
}

TEST_F(SchemeWindowTest, SystemColoursAtTheContainerReachTheChildrenButControlsIgnoreTheRequest)
{
    // A control declines the request and leaves its scheme untouched, which the zero drop count
    // confirms.
    ASSERT_EQ(SendMessageA(m_childWindows[0], WM_COOL_SYSCOLORS, 0, 0), 0);
    EXPECT_EQ(m_children[0]->drops, 0);
    ASSERT_EQ(SendMessageA(m_container, WM_COOL_SYSCOLORS, 0, 0), 1);
    EXPECT_EQ(m_children[1]->Color(0), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(m_children[1]->Color(10), 0x00FF00u);
}

TEST_F(SchemeWindowTest, AnAnchorIsMeasuredAtTheFirstPaintAndOnlyControlsAnswerIt)
{
    CCoolAnchor anchor;
    // The anchor was measured at the first paint in SetUp, in the container's client coordinates.
    ASSERT_EQ(SendMessageA(m_childWindows[0], WM_COOL_GETANCHOR, 0,
                           reinterpret_cast<LPARAM>(&anchor)),
              1);
    EXPECT_EQ(anchor.flags, 0x33u);
    EXPECT_EQ(anchor.left, 100);
    EXPECT_EQ(anchor.right, 200);
    EXPECT_EQ(anchor.top, 100);
    EXPECT_EQ(anchor.bottom, 150);
    EXPECT_EQ(anchor.width, 100);
    EXPECT_EQ(anchor.height, 50);
    // The container has no anchor to give and replies 0.
    EXPECT_EQ(SendMessageA(m_container, WM_COOL_GETANCHOR, 0, reinterpret_cast<LPARAM>(&anchor)),
              0);
}

RECT PlaceIn(HWND child, HWND parent)
{
    RECT r = {};
    GetWindowRect(child, &r);
    // The RECT is treated as two POINTs, mapped from screen coordinates into the parent's client
    // area.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST_F(SchemeWindowTest, TheLayoutPutsAMovedControlBackAndLeavesOthersAlone)
{
    MoveWindow(m_childWindows[0], 5, 6, 30, 20, TRUE);
    // The plain STATIC child knows nothing of the toolkit and has no anchor, so the layout must
    // leave it where it was moved.
    MoveWindow(m_plain, 70, 70, 50, 20, TRUE);
    // A control not yet painted has no measured record and stays.
    auto late = std::make_unique<SkinnedWindow>(CoolRole::Control);
    // Created without WS_VISIBLE, so it never paints and never measures an anchor.
    const HWND unpainted = CreateWindowExA(0, kClass, "late", WS_CHILD, 50, 50, 10, 10,
                                           m_container, nullptr, nullptr, late.get());
    MoveWindow(unpainted, 60, 60, 10, 10, FALSE);
    ResetCounts();

    // The first child is put back to the place it was measured at during its first paint, (100,
    // 100)–(200, 150).
    CoolLayoutAnchoredChildren(m_container);
    const RECT back = PlaceIn(m_childWindows[0], m_container);
    EXPECT_EQ(back.left, 100);
    EXPECT_EQ(back.top, 100);
    EXPECT_EQ(back.right, 200);
    EXPECT_EQ(back.bottom, 150);
    EXPECT_EQ(PlaceIn(m_plain, m_container).left, 70);
    EXPECT_EQ(PlaceIn(unpainted, m_container).left, 60);
    Pump();
    // Moving the control back repaints it and the container once each.
    EXPECT_EQ(m_children[0]->paints, 1);
    EXPECT_EQ(m_skin.paints, 1);
    // Destroyed here, while late still exists; otherwise TearDown would send messages to a window
    // whose scheme object had already been freed.
    DestroyWindow(unpainted);
}

TEST_F(SchemeWindowTest, ANestedContainerPassesAWholeSchemeOnOnceAndItsChildrenEndAsAfterEachMessage)
{
    // A page inside the container, with a control of its own.
    SkinnedWindow page(CoolRole::Container);
    const HWND pageWindow = CreateWindowExA(0, kClass, "page", WS_CHILD | WS_VISIBLE, 0, 100, 200,
                                            200, m_container, nullptr, nullptr, &page);
    ASSERT_NE(pageWindow, nullptr);
    SkinnedWindow control(CoolRole::Control);
    ASSERT_NE(CreateWindowExA(0, kClass, "control", WS_CHILD | WS_VISIBLE, 20, 40, 60, 30, pageWindow,
                              nullptr, nullptr, &control),
              nullptr);
    // Set on the scheme object directly, with no message, so the light point only reaches the
    // children with the next scheme passed on.
    m_skin.SetLightPoint({300, 20});

    // Passes the whole scheme through the page to its control.
    ASSERT_EQ(SendMessageA(m_container, WM_COOL_SETCOLOR, 2, 0x123456), 1);
    // The page's scheme came as one whole: its control got each value once, not once
    // for every message the page took.
    EXPECT_EQ(control.drops, CCoolColorScheme::kColorCount + 2);
    for (int index = 0; index < CCoolColorScheme::kColorCount; ++index) {
        EXPECT_EQ(control.Color(index), m_skin.Color(index)) << index;
    }
    // Page 200 × 200 centred at (100, 200): x = 100 − (100 − 300)·200/400 = 200, y = 100 − (200 −
    // 20)·200/300 = −20.
    const POINT pageLight = CoolChildLightPoint({0, 100, 200, 300}, {300, 20}, kWidth, kHeight);
    EXPECT_EQ(page.LightPoint().x, pageLight.x);
    EXPECT_EQ(page.LightPoint().y, pageLight.y);
    // The page's own light point acts as the container light for its control: 30 − (50 −
    // 200)·60/200 = 75, and 15 − (55 + 20)·30/200 = 15 − 11 = 4.
    const POINT controlLight = CoolChildLightPoint({20, 40, 80, 70}, pageLight, 200, 200);
    EXPECT_EQ(control.LightPoint().x, controlLight.x);
    EXPECT_EQ(control.LightPoint().y, controlLight.y);

    // A single change sent to the page itself still reaches its control at once.
    control.drops = 0;
    ASSERT_EQ(SendMessageA(pageWindow, WM_COOL_SETCOLOR, 0, 0x00AA00), 1);
    EXPECT_EQ(control.Color(0), 0x00AA00u);
    // Even one colour sent to a container passes its whole scheme on: 14 drops again.
    EXPECT_EQ(control.drops, CCoolColorScheme::kColorCount + 2);
    // Destroyed before page and control, the objects its windows point to, go out of scope.
    DestroyWindow(pageWindow);
}

} // namespace

// The GDI wrappers: the live-object count kept exactly for each kind and each way of
// holding a handle, selection answering the previous object, and output read back by
// pixels from memory contexts.
#include <gtest/gtest.h>

#include "platform/mfc/Afx.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace {

// Now fills kind[i] from kKinds[i], while Plus indexes kind by the enum's value, so this order
// must match the enum's order. Its six entries also match the size of Counts::kind.
constexpr AfxGdiKind kKinds[] = {AfxGdiKind::Pen,    AfxGdiKind::Brush,  AfxGdiKind::Font,
                                 AfxGdiKind::Bitmap, AfxGdiKind::Region, AfxGdiKind::DC};

// The count of each kind and the total, to compare before and after.
struct Counts {
    std::array<int, 6> kind = {};
    int total = 0;

    static Counts Now()
    {
        Counts counts;
        for (size_t i = 0; i < counts.kind.size(); ++i) {
            counts.kind[i] = AfxGdiLiveObjects(kKinds[i]);
        }
        // The total is read from the library rather than summed from the kinds, so comparing two
        // Counts also checks that the total agrees.
        counts.total = AfxGdiLiveObjects();
        return counts;
    }
    // Plus returns the counts the test expects; for example, before.Plus(AfxGdiKind::Pen, 1) adds
    // one to the pen entry and one to the total.
    Counts Plus(AfxGdiKind which, int n) const
    {
        Counts counts = *this;
        counts.kind[static_cast<size_t>(which)] += n;
        counts.total += n;
        return counts;
    }
    bool operator==(const Counts&) const = default;
};

// googletest calls this to print Counts in failure messages; the labels follow the order of
// kKinds.
void PrintTo(const Counts& counts, std::ostream* out)
{
    *out << "{pen " << counts.kind[0] << ", brush " << counts.kind[1] << ", font "
         << counts.kind[2] << ", bitmap " << counts.kind[3] << ", region " << counts.kind[4]
         << ", dc " << counts.kind[5] << ", total " << counts.total << "}";
}

// A negative height makes the DIB top-down, so pixel (x, y) sits at index y * width + x, which
// Canvas::At relies on. The zeroed biCompression is BI_RGB.
BITMAPINFO TopDown32(int width, int height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    return info;
}

struct MakeCase {
    const char* name;
    AfxGdiKind kind;
    std::function<std::unique_ptr<CGdiObject>()> make; // nullptr when creation failed
};

// Making builds a default-constructed T and runs the given create call on it. It returns nullptr
// if creation fails, so the ASSERT in the test stops at that case.
template <typename T, typename Create>
std::function<std::unique_ptr<CGdiObject>()> Making(Create create)
{
    return [create] {
        auto object = std::make_unique<T>();
        return create(*object) ? std::unique_ptr<CGdiObject>(std::move(object)) : nullptr;
    };
}

// Each entry makes exactly one object of the kind it names, and the name labels failures. The two
// LoadBitmap entries rely on bitmap resources of the test program.
const MakeCase kMakes[] = {
    {"CreatePen", AfxGdiKind::Pen,
     Making<CPen>([](CPen& pen) { return pen.CreatePen(PS_SOLID, 2, RGB(1, 2, 3)); })},
    {"CreateSolidBrush", AfxGdiKind::Brush,
     Making<CBrush>([](CBrush& brush) { return brush.CreateSolidBrush(RGB(4, 5, 6)); })},
    {"CreateFontIndirect", AfxGdiKind::Font, Making<CFont>([](CFont& font) {
         LOGFONTA log = {};
         log.lfHeight = -12;
         log.lfUnderline = TRUE;
         return font.CreateFontIndirect(&log);
     })},
    {"CreateFont", AfxGdiKind::Font, Making<CFont>([](CFont& font) {
         return font.CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                "Tahoma");
     })},
    {"CreateCompatibleBitmap", AfxGdiKind::Bitmap, Making<CBitmap>([](CBitmap& bitmap) {
         return bitmap.CreateCompatibleBitmap(nullptr, 8, 4);
     })},
    {"CreateBitmap", AfxGdiKind::Bitmap, Making<CBitmap>([](CBitmap& bitmap) {
         // This makes a monochrome 8 × 4 bitmap; with null bits its contents are left undefined.
         return bitmap.CreateBitmap(8, 4, 1, 1, nullptr);
     })},
    {"CreateDIBSection", AfxGdiKind::Bitmap, Making<CBitmap>([](CBitmap& bitmap) {
         const BITMAPINFO info = TopDown32(4, 4);
         void* bits = nullptr;
         // Success also requires the bits pointer to have been set.
         return bitmap.CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits) && bits != nullptr;
     })},
    {"LoadBitmap by name", AfxGdiKind::Bitmap,
     Making<CBitmap>([](CBitmap& bitmap) { return bitmap.LoadBitmap("SWATCH"); })},
    {"LoadBitmap by id", AfxGdiKind::Bitmap,
     Making<CBitmap>([](CBitmap& bitmap) { return bitmap.LoadBitmap(141u); })},
    {"CreateRectRgn", AfxGdiKind::Region,
     Making<CRgn>([](CRgn& region) { return region.CreateRectRgn(0, 0, 5, 5); })},
};

// Each maker is checked twice: once freed by an explicit DeleteObject and once freed by the
// destructor.
TEST(GdiCount, EachKindIsCountedFromCreationToDeletionOrDestruction)
{
    const Counts before = Counts::Now();
    for (const MakeCase& c : kMakes) {
        SCOPED_TRACE(c.name);
        {
            const std::unique_ptr<CGdiObject> object = c.make();
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(Counts::Now(), before.Plus(c.kind, 1));
            // The raw handle is kept so it can still be checked after the wrapper has forgotten
            // it.
            const HGDIOBJ handle = object->GetSafeHandle();
            EXPECT_TRUE(object->DeleteObject());
            EXPECT_EQ(object->GetSafeHandle(), nullptr);
            // GetObjectType returns 0 for a handle that is no longer a live GDI object.
            EXPECT_EQ(::GetObjectType(handle), 0u) << "the handle is really gone";
            EXPECT_EQ(Counts::Now(), before);
            EXPECT_FALSE(object->DeleteObject()) << "nothing left to delete";
        }
        {
            const std::unique_ptr<CGdiObject> object = c.make();
            EXPECT_EQ(Counts::Now(), before.Plus(c.kind, 1));
        }
        EXPECT_EQ(Counts::Now(), before) << "the destructor frees";
    }
}

TEST(GdiCount, ASecondCreationIsRefusedAndLosesNothing)
{
    const Counts before = Counts::Now();
    CPen pen(PS_SOLID, 1, RGB(9, 9, 9));
    const HGDIOBJ first = pen.GetSafeHandle();
    ASSERT_NE(first, nullptr);
    // A wrapper that already holds a handle refuses a second creation, keeping its first handle
    // and leaving the count unchanged.
    EXPECT_FALSE(pen.CreatePen(PS_DASH, 1, RGB(1, 1, 1)));
    EXPECT_EQ(pen.GetSafeHandle(), first);
    EXPECT_EQ(Counts::Now(), before.Plus(AfxGdiKind::Pen, 1));

    CBitmap bitmap;
    // Failed loads and creations leave the wrapper empty and add nothing to the count.
    EXPECT_FALSE(bitmap.LoadBitmap("NO_SUCH_BITMAP"));
    EXPECT_FALSE(bitmap.CreateBitmapIndirect(nullptr));
    EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
    EXPECT_EQ(Counts::Now(), before.Plus(AfxGdiKind::Pen, 1));
}

TEST(GdiCount, AForeignObjectCountsOnlyWhileAWrapperOwnsIt)
{
    const Counts before = Counts::Now();
    // An object made directly through the Windows API is not counted until a wrapper owns it.
    const HBRUSH foreign = ::CreateSolidBrush(RGB(1, 1, 1));
    {
        CBrush brush;
        ASSERT_TRUE(brush.Attach(foreign));
        EXPECT_EQ(Counts::Now(), before.Plus(AfxGdiKind::Brush, 1));
        EXPECT_EQ(brush.Detach(), foreign);
        // Detach hands the handle back, stops counting it, and does not delete it.
        EXPECT_EQ(Counts::Now(), before) << "merely attached: given back uncounted";
    }
    EXPECT_EQ(::GetObjectType(foreign), static_cast<DWORD>(OBJ_BRUSH)) << "not deleted";
    {
        CBrush brush;
        // A wrapper that goes out of scope while still attached deletes the handle.
        ASSERT_TRUE(brush.Attach(foreign));
    }
    EXPECT_EQ(::GetObjectType(foreign), 0u) << "the owner deleted it";
    EXPECT_EQ(Counts::Now(), before);

    CGdiObject object;
    // Attach refuses both null and a value that is no GDI object.
    EXPECT_FALSE(object.Attach(nullptr));
    EXPECT_FALSE(object.Attach(reinterpret_cast<HGDIOBJ>(static_cast<INT_PTR>(0x1234))));
    EXPECT_EQ(Counts::Now(), before);
}

TEST(GdiCount, AnObjectMadeHereStaysCountedUntilSomeWrapperDeletesIt)
{
    const Counts before = Counts::Now();
    CBitmap made;
    ASSERT_TRUE(made.CreateBitmap(2, 2, 1, 1, nullptr));
    // The count follows objects made through the wrappers rather than who holds them, so a
    // detached bitmap stays counted.
    const HGDIOBJ handle = made.Detach();
    EXPECT_EQ(Counts::Now(), before.Plus(AfxGdiKind::Bitmap, 1)) << "detached, still alive";
    {
        CBitmap owner;
        ASSERT_TRUE(owner.Attach(handle));
        EXPECT_EQ(Counts::Now(), before.Plus(AfxGdiKind::Bitmap, 1)) << "not counted twice";
    }
    // Deleting the bitmap through the second wrapper is what ends its count.
    EXPECT_EQ(Counts::Now(), before);

    CBrush stock;
    ASSERT_TRUE(stock.CreateStockObject(GRAY_BRUSH));
    EXPECT_EQ(Counts::Now(), before) << "a stock object is nobody's";
}

// A context made with CreateCompatibleDC is counted; one borrowed is not.
TEST(GdiCount, AMemoryContextIsCountedAndABorrowedOneIsNot)
{
    const Counts before = Counts::Now();
    {
        CDC memory;
        ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
        EXPECT_EQ(Counts::Now(), before.Plus(AfxGdiKind::DC, 1));
        EXPECT_FALSE(memory.CreateCompatibleDC(nullptr)) << "one context per object";
        // Constructing a CDC from an HDC borrows the context without counting it; it is detached
        // before the scope ends, so only memory frees the context.
        CDC borrowed(memory.GetSafeHdc());
        EXPECT_EQ(Counts::Now(), before.Plus(AfxGdiKind::DC, 1));
        EXPECT_EQ(borrowed.Detach(), memory.GetSafeHdc());
    }
    EXPECT_EQ(Counts::Now(), before) << "the maker deleted it";

    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
    const HDC handle = memory.Detach();
    EXPECT_EQ(Counts::Now(), before.Plus(AfxGdiKind::DC, 1)) << "detached, still alive";
    {
        CDC borrowed;
        ASSERT_TRUE(borrowed.Attach(handle));
    }
    // The borrower's destructor left the context alive, because attaching alone does not make it
    // the owner.
    EXPECT_EQ(::GetObjectType(handle), static_cast<DWORD>(OBJ_MEMDC)) << "a borrower never frees";
    CDC deleter;
    ASSERT_TRUE(deleter.Attach(handle));
    // An explicit DeleteDC frees even an attached context and removes it from the count.
    EXPECT_TRUE(deleter.DeleteDC());
    EXPECT_EQ(Counts::Now(), before);
}

// A framework window whose paint runs a probe while its CPaintDC is alive.
class ProbeWindow : public CWnd {
public:
    std::function<void(CPaintDC&)> onPaint;
    int paints = 0;

protected:
    // WM_PAINT is caught before the base class sees it. The CPaintDC begins painting when it is
    // built and ends painting when this function returns, and the probe runs in between.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_PAINT) {
            return CWnd::WindowProc(message, wParam, lParam);
        }
        CPaintDC dc(this);
        ++paints;
        if (onPaint) {
            onPaint(dc);
        }
        return 0;
    }
};

// Messages are dispatched, not just removed, so those queued by DestroyWindow reach their window
// procedures.
void PumpMessages()
{
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::DispatchMessageA(&message);
    }
}

TEST(GdiCount, WindowContextsCountWhileHeldAndGoBackWhenDestroyed)
{
    ProbeWindow window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, "probe", WS_POPUP | WS_VISIBLE, 10, 10, 120, 80,
                                nullptr, nullptr));
    // The baseline is taken after CreateEx, so the window's own objects are already part of it.
    const Counts before = Counts::Now();
    Counts during;
    HDC painted = nullptr;
    window.onPaint = [&](CPaintDC& dc) {
        // Taken while the CPaintDC is alive, so the count includes one more DC than the baseline.
        during = Counts::Now();
        painted = dc.GetSafeHdc();
        EXPECT_EQ(dc.m_hWnd, window.GetSafeHwnd());
        EXPECT_FALSE(dc.DeleteDC()) << "a paint context is ended, not deleted";
    };
    ::InvalidateRect(window, nullptr, TRUE);
    // UpdateWindow sends WM_PAINT straight to the window procedure, so the paint has run before
    // the checks that follow.
    window.UpdateWindow();
    EXPECT_EQ(window.paints, 1);
    EXPECT_NE(painted, nullptr);
    EXPECT_EQ(during, before.Plus(AfxGdiKind::DC, 1));
    EXPECT_EQ(Counts::Now(), before);
    RECT update;
    EXPECT_FALSE(::GetUpdateRect(window, &update, FALSE)) << "EndPaint validated the window";

    {
        CClientDC client(&window);
        ASSERT_NE(client.GetSafeHdc(), nullptr);
        CWindowDC whole(&window);
        ASSERT_NE(whole.GetSafeHdc(), nullptr);
        // A null window gives a context for the whole screen.
        CClientDC screen(nullptr);
        ASSERT_NE(screen.GetSafeHdc(), nullptr);
        // All three contexts are counted while held and released at the end of the scope.
        EXPECT_EQ(Counts::Now(), before.Plus(AfxGdiKind::DC, 3));
    }
    EXPECT_EQ(Counts::Now(), before);
    window.DestroyWindow();
    PumpMessages();
}

// A 32-bit top-down DIB section selected into a memory context, read back by pixels.
class Canvas {
public:
    // The steps run in order: the memory context is made, then the DIB section, whose bitmap is
    // selected into the context and filled. The bitmap it replaces is kept so the destructor can
    // put it back.
    Canvas(int width, int height, COLORREF fill) : m_width(width)
    {
        const BITMAPINFO info = TopDown32(width, height);
        m_dc.CreateCompatibleDC(nullptr);
        m_bitmap.CreateDIBSection(&m_dc, &info, DIB_RGB_COLORS, &m_bits);
        m_old = m_dc.SelectObject(&m_bitmap);
        m_dc.FillSolidRect(0, 0, width, height, fill);
    }
    // The destructor body runs before the members are destroyed, so deselecting here means
    // m_bitmap is deleted while no context holds it.
    ~Canvas() { m_dc.SelectObject(m_old); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    CDC& Dc() { return m_dc; }
    // GdiFlush makes batched drawing reach the bits before they are read. Each 32-bit pixel holds
    // blue in its low byte, so the channels are reordered: 0x00FAF0E6 becomes RGB(250, 240, 230),
    // which is kLit.
    COLORREF At(int x, int y) const
    {
        ::GdiFlush();
        const uint32_t p = static_cast<const uint32_t*>(m_bits)[y * m_width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }

private:
    int m_width;
    CDC m_dc;
    CBitmap m_bitmap;
    CBitmap* m_old = nullptr;
    void* m_bits = nullptr;
};

TEST(GdiSelect, EachSelectionAnswersThePreviousObjectAndPutsItBack)
{
    Canvas canvas(4, 4, 0);
    CDC& dc = canvas.Dc();
    CPen first(PS_SOLID, 1, RGB(255, 0, 0));
    CPen second(PS_SOLID, 1, RGB(0, 255, 0));

    // A new memory context holds the stock black pen, and the pointer returned for it is a
    // temporary wrapper made from the handle.
    CPen* const stock = dc.SelectObject(&first);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->GetSafeHandle(), ::GetStockObject(BLACK_PEN));
    EXPECT_EQ(CPen::FromHandle(static_cast<HPEN>(::GetStockObject(BLACK_PEN))), stock)
        << "one temporary object per handle";
    // A handle that was selected from a wrapper maps back to that same wrapper object.
    EXPECT_EQ(dc.SelectObject(&second), &first) << "a held handle answers its own wrapper";
    EXPECT_EQ(dc.SelectObject(stock), &second);
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_PEN), ::GetStockObject(BLACK_PEN));

    CFont font;
    LOGFONTA log = {};
    log.lfHeight = -10;
    log.lfUnderline = TRUE;
    ASSERT_TRUE(font.CreateFontIndirect(&log));
    CFont* const oldFont = dc.SelectObject(&font);
    ASSERT_NE(oldFont, nullptr);
    LOGFONTA back = {};
    // GetLogFont returns the number of bytes it wrote.
    ASSERT_EQ(font.GetLogFont(&back), static_cast<int>(sizeof back));
    EXPECT_TRUE(back.lfUnderline);
    EXPECT_EQ(dc.SelectObject(oldFont), &font);

    CBrush brush(RGB(1, 2, 3));
    CBrush* const oldBrush = dc.SelectObject(&brush);
    // SelectStockObject also answers the brush it replaced.
    EXPECT_EQ(dc.SelectStockObject(NULL_BRUSH), &brush);
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_BRUSH), ::GetStockObject(NULL_BRUSH));
    dc.SelectObject(oldBrush);

    // A null pointer and an empty wrapper both return nullptr and leave the current pen in place.
    EXPECT_EQ(dc.SelectObject(static_cast<CPen*>(nullptr)), nullptr);
    CPen empty;
    EXPECT_EQ(dc.SelectObject(&empty), nullptr) << "an empty wrapper selects nothing";
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_PEN), ::GetStockObject(BLACK_PEN));

    // Temporary objects go at idle time; the handles they stood for stay.
    CGdiObject::DeleteTempMap();
    EXPECT_EQ(::GetObjectType(::GetStockObject(BLACK_PEN)), static_cast<DWORD>(OBJ_PEN));
}

TEST(GdiSelect, ABitmapSelectedIsHeldUntilDeselectedAndSaveDcRestoresSelections)
{
    const Counts before = Counts::Now();
    {
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.CreateBitmap(4, 4, 1, 1, nullptr));
        // The first selection into a new memory context answers its default bitmap.
        CBitmap* const initial = dc.SelectObject(&bitmap);
        ASSERT_NE(initial, nullptr);
        BITMAP info = {};
        ASSERT_TRUE(initial->GetBitmap(&info));
        EXPECT_EQ(info.bmWidth, 1) << "a new memory context holds the 1 × 1 default";

        // SaveDC returns a nonzero level; RestoreDC with that level brings back both the selected
        // pen and the clipping.
        const int saved = dc.SaveDC();
        ASSERT_NE(saved, 0);
        CPen pen(PS_SOLID, 1, RGB(7, 7, 7));
        dc.SelectObject(&pen);
        dc.IntersectClipRect(1, 1, 3, 3);
        RECT clip;
        EXPECT_EQ(dc.GetClipBox(&clip), SIMPLEREGION);
        // The clip from 1 to 3 is 2 pixels wide; once restored, the clip box covers the whole
        // 4-pixel bitmap.
        EXPECT_EQ(clip.right - clip.left, 2);
        EXPECT_TRUE(dc.RestoreDC(saved));
        EXPECT_EQ(::GetCurrentObject(dc, OBJ_PEN), ::GetStockObject(BLACK_PEN));
        EXPECT_EQ(dc.GetClipBox(&clip), SIMPLEREGION);
        EXPECT_EQ(clip.right - clip.left, 4);

        // The bitmap is deselected before it is destroyed, so the counts below can return to their
        // baseline.
        EXPECT_EQ(dc.SelectObject(initial), &bitmap);
    }
    EXPECT_EQ(Counts::Now(), before);
}

TEST(GdiSelect, ARegionClipsAndIsTheDcsOwnCopy)
{
    Canvas canvas(10, 10, RGB(0, 0, 0));
    CDC& dc = canvas.Dc();
    {
        CRgn region;
        ASSERT_TRUE(region.CreateRectRgn(2, 2, 5, 5));
        // SelectClipRgn returns the type of the resulting clip region.
        EXPECT_EQ(dc.SelectClipRgn(&region), SIMPLEREGION);
    } // the context keeps its own copy of the region
    dc.FillSolidRect(0, 0, 10, 10, RGB(255, 255, 255));
    // The region covers 2 to 5 with its right and bottom edges excluded, so (2, 2) and (4, 4) are
    // painted while (5, 5) and (1, 2) stay black.
    EXPECT_EQ(canvas.At(2, 2), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(4, 4), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(5, 5), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(1, 2), RGB(0, 0, 0));

    EXPECT_EQ(dc.SelectClipRgn(nullptr), SIMPLEREGION) << "no region: no clipping";
    CRgn other;
    ASSERT_TRUE(other.CreateRectRgn(0, 0, 1, 1));
    // Selecting a CRgn answers a region type, as SelectClipRgn does, rather than a previous
    // object.
    EXPECT_EQ(dc.SelectObject(&other), SIMPLEREGION);
    dc.FillSolidRect(0, 0, 10, 10, RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 255));
    // The one-pixel clip keeps the blue fill off (5, 5), which stays black from the canvas fill.
    EXPECT_EQ(canvas.At(5, 5), RGB(0, 0, 0));
}

// The three colours are distinct, so each pixel shows whether it is untouched, lit or shaded.
constexpr COLORREF kBack = RGB(10, 20, 30);
constexpr COLORREF kLit = RGB(250, 240, 230);
constexpr COLORREF kShade = RGB(60, 50, 40);

TEST(GdiOutput, Draw3dRectLightsTopAndLeftAndShadesTheOtherEdges)
{
    for (const bool rectForm : {false, true}) {
        SCOPED_TRACE(rectForm ? "rectangle form" : "x, y, cx, cy form");
        Canvas canvas(12, 10, kBack);
        // Both forms describe the same box: x 2 + cx 8 gives right 10, and y 1 + cy 7 gives bottom
        // 8.
        const RECT rect = {2, 1, 10, 8};
        if (rectForm) {
            canvas.Dc().Draw3dRect(&rect, kLit, kShade);
        } else {
            canvas.Dc().Draw3dRect(2, 1, 8, 7, kLit, kShade);
        }
        const struct {
            int x, y;
            COLORREF colour;
        } expected[] = {
            {2, 1, kLit},   {8, 1, kLit},   {9, 1, kShade}, // top edge; its last pixel is the right's
            {2, 6, kLit},   {2, 7, kShade},                 // left edge; its last pixel is the bottom's
            {9, 7, kShade}, {5, 7, kShade}, {9, 4, kShade}, // bottom and right edges
            {3, 2, kBack},  {8, 6, kBack},                  // inside untouched
            {1, 1, kBack},  {10, 1, kBack}, {2, 0, kBack},  {2, 8, kBack}, // outside untouched
        };
        for (const auto& e : expected) {
            EXPECT_EQ(canvas.At(e.x, e.y), e.colour) << "at " << e.x << "," << e.y;
        }
        EXPECT_EQ(canvas.Dc().GetBkColor(), kShade) << "the framework leaves the last colour set";
    }
}

TEST(GdiOutput, FillsFramesLinesAndCopiesLandOnTheirPixels)
{
    Canvas canvas(16, 16, kBack);
    CDC& dc = canvas.Dc();
    // FillSolidRect takes a width and a height, so this covers columns 1 to 3 and rows 1 to 2.
    dc.FillSolidRect(1, 1, 3, 2, kLit);
    EXPECT_EQ(canvas.At(1, 1), kLit);
    EXPECT_EQ(canvas.At(3, 2), kLit);
    EXPECT_EQ(canvas.At(4, 1), kBack) << "right edge exclusive";
    EXPECT_EQ(canvas.At(1, 3), kBack) << "bottom edge exclusive";

    CBrush shade(kShade);
    const RECT frame = {6, 1, 10, 5};
    // FrameRect draws a one-pixel border just inside the rectangle, so the corners (6, 1) and (9,
    // 4) are shaded and the interior is untouched.
    dc.FrameRect(&frame, &shade);
    EXPECT_EQ(canvas.At(6, 1), kShade);
    EXPECT_EQ(canvas.At(9, 4), kShade);
    EXPECT_EQ(canvas.At(7, 2), kBack);
    const RECT fill = {11, 1, 13, 3};
    dc.FillRect(&fill, &shade);
    EXPECT_EQ(canvas.At(12, 2), kShade);

    CPen pen(PS_SOLID, 1, kLit);
    CPen* const oldPen = dc.SelectObject(&pen);
    // MoveTo answers the previous position, which is 0, 0 in a new context.
    const POINT start = dc.MoveTo(0, 8);
    EXPECT_EQ(start.x, 0);
    EXPECT_EQ(start.y, 0);
    dc.LineTo(5, 8);
    EXPECT_EQ(canvas.At(0, 8), kLit);
    EXPECT_EQ(canvas.At(4, 8), kLit);
    EXPECT_EQ(canvas.At(5, 8), kBack) << "a line leaves out its last point";
    CBrush* const oldBrush = dc.SelectObject(&shade);
    // Rectangle outlines the box with the selected pen and fills its inside with the selected
    // brush.
    dc.Rectangle(8, 7, 12, 11);
    EXPECT_EQ(canvas.At(8, 7), kLit);
    EXPECT_EQ(canvas.At(10, 9), kShade);
    // PATCOPY paints with the selected brush, which is still shade.
    dc.PatBlt(13, 7, 2, 2, PATCOPY);
    EXPECT_EQ(canvas.At(14, 8), kShade);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);

    Canvas copy(8, 8, RGB(0, 0, 0));
    // This copies the 3 × 2 lit block that starts at (1, 1); copy (2, 1) comes from source (3, 2),
    // while (3, 1) lies beyond the copied width.
    EXPECT_TRUE(copy.Dc().BitBlt(0, 0, 3, 2, &dc, 1, 1, SRCCOPY));
    EXPECT_EQ(copy.At(2, 1), kLit);
    EXPECT_EQ(copy.At(3, 1), RGB(0, 0, 0));
    EXPECT_TRUE(copy.Dc().StretchBlt(0, 4, 6, 4, &dc, 1, 1, 3, 2, SRCCOPY));
    // Destination (5, 7) maps to source (1 + 5 / 2, 1 + 3 / 2), which is (3, 2) in the lit block.
    EXPECT_EQ(copy.At(5, 7), kLit) << "stretched twice its size";
}

TEST(GdiOutput, TextIsDrawnInTheTextColourAndMeasured)
{
    Canvas canvas(64, 24, RGB(0, 0, 0));
    CDC& dc = canvas.Dc();
    dc.SetTextColor(RGB(255, 255, 255));
    // A new context starts out OPAQUE; transparent mode leaves the background untouched, so only
    // glyph pixels change.
    EXPECT_EQ(dc.SetBkMode(TRANSPARENT), OPAQUE);
    const std::string text = "WWW";
    const SIZE extent = dc.GetTextExtent(text);
    EXPECT_GT(extent.cx, 0);
    EXPECT_GT(extent.cy, 0);
    // The std::string overload and the pointer-and-length overload must measure the same width.
    EXPECT_EQ(extent.cx, dc.GetTextExtent(text.c_str(), 3).cx);
    RECT rect = {0, 0, 64, 24};
    // DrawText returns the text's height, which is positive when something was drawn.
    EXPECT_GT(dc.DrawText(text, &rect, DT_LEFT | DT_TOP | DT_SINGLELINE), 0);
    int lit = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 64; ++x) {
            lit += canvas.At(x, y) != RGB(0, 0, 0) ? 1 : 0;
            // Text drawn from the top-left corner must stay within its measured extent.
            if (x >= extent.cx || y >= extent.cy) {
                ASSERT_EQ(canvas.At(x, y), RGB(0, 0, 0)) << "outside the extent at " << x << "," << y;
            }
        }
    }
    // More than 10 lit pixels shows that glyphs were actually drawn.
    EXPECT_GT(lit, 10);
}

} // namespace

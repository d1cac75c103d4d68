/*
 * Builds the borderless gallery window. It paints gradient, blend and colour-keyed drawing samples
 * of its own and holds a skinned container with three skinned panels, plus one skinned panel per
 * section. Each skinned window carries a SkinnedWindow in its user data: CreateSkinned hands the
 * object over, SkinnedProc stores it at WM_NCCREATE and deletes it at WM_NCDESTROY, and
 * CoolAnswerSchemeMessage sees every message before the paint code. ApplyScheme sends one preset
 * to the container and every section panel, and stores the preset's index so the S key can step
 * on. RegisterClasses must run before Create, and PrepareScreenshot uses the sections Create
 * filled in.
 */
#include "tools/toolkit-gallery/Gallery.h"

#include "mixer/toolkit/CoolBackground.h"
#include "mixer/toolkit/CoolBitmap.h"
#include "mixer/toolkit/CoolColorScheme.h"
#include "mixer/toolkit/CoolDC.h"
#include "mixer/toolkit/CoolMessages.h"

#include "tools/toolkit-gallery/Sections.h"

#include <cstring>
#include <memory>
#include <vector>

namespace gallery {
namespace {

constexpr char kGalleryClass[] = "Krv5ToolkitGallery";
constexpr char kSkinnedClass[] = "Krv5GallerySkinned";
constexpr COLORREF kKey = RGB(255, 0, 255);
// SchemeRoots finds the container and the section panels through these IDs with GetDlgItem.
constexpr int kContainerId = 1;
constexpr int kFirstSectionId = 100;
// The three inner panels sit at x 20 to 600 and y 36 to 226 inside this 620-by-240 rectangle.
constexpr RECT kContainer = {10, 210, 630, 450};
constexpr int kPanelCount = 3;

struct SchemePreset {
    COLORREF face;
    COLORREF luminance;
    COLORREF text;
    POINT light; // in the container
    DWORD renderMode;
};

constexpr DWORD kLit = CCoolColorScheme::kRenderReflections | CCoolColorScheme::kRenderDerive;
// ApplySchemeTo indexes this array with the scheme number unchecked, so a scheme must lie in 0 to
// kSchemeCount - 1.
constexpr SchemePreset kSchemes[kSchemeCount] = {
    {RGB(70, 96, 140), RGB(60, 200, 120), RGB(230, 236, 245), {120, 40}, kLit},
    {RGB(150, 70, 50), RGB(240, 160, 40), RGB(255, 240, 220), {520, 200}, kLit},
    {RGB(70, 120, 70), RGB(200, 220, 60), RGB(240, 250, 230), {310, 120},
     CCoolColorScheme::kRenderDerive}, // flat faces
};

// A window of the toolkit: its scheme, and the cached background a container keeps
// and lends to the controls that show it through.
class SkinnedWindow : public CCoolColorScheme {
public:
    // The role is fixed at construction. Only a Container lends a background.
    explicit SkinnedWindow(CoolRole role) : role(role) {}
    // Drops the cached background, so GetBackgroundBitmap lends none painted in the old colours.
    void OnSchemeChanged() override { background.Free(); }

    // Returns TRUE only when *out was set: a container with a non-empty cache.
    BOOL GetBackgroundBitmap(CCoolBitmap** out) override
    {
        *out = role == CoolRole::Container && !background.IsEmpty() ? &background : nullptr;
        return *out != nullptr;
    }
    BOOL GetBackgroundRect(RECT* out) override
    {
        // Fails until WM_NCCREATE has stored the window, and always fails for controls.
        if (role != CoolRole::Container || window == nullptr || !GetClientRect(window, out)) {
            return FALSE;
        }
        // Maps the client rect to screen coordinates; the RECT is read as its two corner POINTs.
        MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(out), 2);
        return TRUE;
    }

    const CoolRole role;
    HWND window = nullptr;
    CCoolBitmap background;
};

// The sections' objects live as long as the gallery window.
std::vector<std::unique_ptr<Section>> g_sections;

void Label(HDC dc, int x, int y, const char* text, COLORREF colour)
{
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    TextOutA(dc, x, y, text, static_cast<int>(std::strlen(text)));
}

// Each call creates and deletes its own brush, so no GDI object outlives the call.
void Fill(HDC dc, const RECT& rect, COLORREF colour)
{
    const HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// Flat schemes get a plain face fill. Otherwise a corner gradient runs from shadow to highlight
// around the scheme's light point.
void PaintPanel(HWND window, SkinnedWindow& skin, CCoolDC& dc)
{
    RECT client;
    GetClientRect(window, &client);
    if (skin.Has(CCoolColorScheme::kFlat)) {
        Fill(dc, client, skin.Color(CCoolColorScheme::kFace));
    } else {
        POINT light = skin.LightPoint();
        dc.FillGradient(client, skin.Color(CCoolColorScheme::kShadow),
                        skin.Color(CCoolColorScheme::kHighlight), &light,
                        CCoolDC::kCornerGradient);
    }
    // A face-coloured band on top: the scheme's own colour, exactly.
    Fill(dc, RECT{0, 0, client.right, 8}, skin.Color(CCoolColorScheme::kFace));
    char title[32];
    // A title longer than 31 characters is cut off by GetWindowTextA.
    GetWindowTextA(window, title, sizeof title);
    Label(dc, 10, 14, title, skin.Color(CCoolColorScheme::kText));
}

void PaintContainer(HWND window, SkinnedWindow& skin, CCoolDC& dc)
{
    RECT client;
    GetClientRect(window, &client);
    // skin.background is the same cache GetBackgroundBitmap lends out.
    CoolPaintBackground(skin.background, dc, client, skin);
    char title[96];
    // 96 bytes is room enough for the 52-character container title.
    GetWindowTextA(window, title, sizeof title);
    Label(dc, 10, 8, title, skin.Color(CCoolColorScheme::kText));
}

LRESULT CALLBACK SkinnedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NCCREATE is the first message that carries the create parameters. Any message before it
    // finds no user data and goes to DefWindowProcA.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        static_cast<SkinnedWindow*>(create->lpCreateParams)->window = window;
    }
    auto* skin = reinterpret_cast<SkinnedWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (skin == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    if (CoolAnswerSchemeMessage(*skin, skin->role, window, message, wParam, lParam, &result)) {
        return result;
    }
    switch (message) {
    case WM_ERASEBKGND:
        // Returning nonzero marks the background erased, so WM_PAINT draws over it without
        // flicker.
        return 1; // the paint covers every pixel
    case WM_PAINT: {
        CCoolDC dc;
        dc.BeginWindowPaint(window);
        if (skin->role == CoolRole::Container) {
            PaintContainer(window, *skin, dc);
        } else {
            PaintPanel(window, *skin, dc);
        }
        dc.EndWindowPaint();
        return 0;
    }
    case WM_NCDESTROY:
        // WM_NCDESTROY is the window's last message. The pointer is cleared so that nothing reads
        // the freed object.
        delete skin;
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A sprite on the key colour: a yellow disc with a dark ring.
HBITMAP MakeSprite(HDC dc, int width, int height)
{
    const HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    const HDC memory = CreateCompatibleDC(dc);
    const HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    Fill(memory, RECT{0, 0, width, height}, kKey);
    const HBRUSH brush = CreateSolidBrush(RGB(255, 220, 0));
    const HPEN pen = CreatePen(PS_SOLID, 3, RGB(90, 60, 0));
    const HGDIOBJ oldBrush = SelectObject(memory, brush);
    const HGDIOBJ oldPen = SelectObject(memory, pen);
    Ellipse(memory, 2, 2, width - 2, height - 2);
    SelectObject(memory, oldPen);
    SelectObject(memory, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    SelectObject(memory, oldBitmap);
    DeleteDC(memory);
    return bitmap;
}

// Three 150-by-100 samples side by side at y 22 to 122, with their light points in window
// coordinates.
void PaintGradients(CCoolDC& dc)
{
    const COLORREF white = RGB(235, 235, 235);
    const COLORREF outer = RGB(20, 40, 90);
    const COLORREF light = RGB(170, 215, 255);
    POINT offCentre = {50, 45};
    dc.FillGradient(RECT{10, 22, 160, 122}, outer, light, &offCentre, CCoolDC::kRadialGradient);
    Label(dc, 10, 4, "radial", white);
    POINT centred = {245, 72};
    dc.FillGradient(RECT{170, 22, 320, 122}, outer, light, &centred, CCoolDC::kCornerGradient);
    Label(dc, 170, 4, "corner, centred", white);
    POINT outside = {1000, -50}; // clamped inside: top right
    dc.FillGradient(RECT{330, 22, 480, 122}, RGB(80, 20, 30), RGB(255, 190, 120), &outside,
                    CCoolDC::kRadialGradient);
    Label(dc, 330, 4, "radial, light clamped", white);
}

// The 100-by-60 red bitmap is drawn at (510, 42), so it lies wholly inside the blue 490-to-630 by
// 22-to-122 rectangle. Every pixel mixes the two colours at alpha 128.
void PaintBlend(HDC windowDc, CCoolDC& dc)
{
    Fill(dc, RECT{490, 22, 630, 122}, RGB(0, 0, 255));
    CCoolBitmap red;
    red.CreateCompatible(windowDc, 100, 60);
    const HDC memory = CreateCompatibleDC(windowDc);
    // The bitmap is deselected before DrawBlended uses it.
    const HGDIOBJ old = SelectObject(memory, red.Handle());
    Fill(memory, RECT{0, 0, 100, 60}, RGB(255, 0, 0));
    SelectObject(memory, old);
    DeleteDC(memory);
    red.DrawBlended(dc, 128, 510, 42);
    Label(dc, 490, 4, "blend, alpha 128", RGB(235, 235, 235));
}

// The same sprite is drawn twice: at x 10 over the backdrop and at x 170 over the gradient (140 to
// 320). At 120 by 50 pixels it lies wholly inside the gradient.
void PaintKeyed(HDC windowDc, CCoolDC& dc)
{
    CCoolBitmap sprite;
    sprite.Attach(MakeSprite(windowDc, 120, 50));
    sprite.DrawKeyed(dc, 10, 148, kKey); // on the flat backdrop
    POINT light = {250, 150};
    dc.FillGradient(RECT{140, 148, 320, 198}, RGB(20, 60, 40), RGB(150, 240, 190), &light,
                    CCoolDC::kCornerGradient);
    sprite.DrawKeyed(dc, 170, 148, kKey); // on a gradient
    Label(dc, 10, 130, "colour-keyed copy (magenta key)", RGB(235, 235, 235));
}

LRESULT CALLBACK GalleryProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        CCoolDC dc;
        dc.BeginWindowPaint(window);
        Fill(dc, RECT{0, 0, kWidth, kHeight}, kBackdrop);
        PaintGradients(dc);
        // The paint DC also serves as windowDc, used only to make compatible bitmaps.
        PaintBlend(dc, dc);
        PaintKeyed(dc, dc);
        dc.EndWindowPaint();
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == 'S') {
            // ApplyScheme stores the current index in GWLP_USERDATA; the last index wraps to 0.
            const int next = (static_cast<int>(GetWindowLongPtrA(window, GWLP_USERDATA)) + 1) %
                             kSchemeCount;
            ApplyScheme(window, next);
        } else if (wParam == VK_ESCAPE) {
            DestroyWindow(window);
        }
        return 0;
    case WM_NCDESTROY:
        // Runs once the child windows are destroyed, so the section objects no longer own live
        // windows. PostQuitMessage then ends the message loop.
        g_sections.clear(); // their windows are gone by now
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

HWND CreateSkinned(HWND parent, const char* title, const RECT& place, CoolRole role)
{
    // The SkinnedWindow travels in lpCreateParams. If creation fails, the unique_ptr still owns it
    // and frees it here.
    auto skin = std::make_unique<SkinnedWindow>(role);
    const HWND window = CreateWindowExA(
        0, kSkinnedClass, title, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, place.left, place.top,
        place.right - place.left, place.bottom - place.top, parent, nullptr,
        GetModuleHandleA(nullptr), skin.get());
    if (window != nullptr) {
        skin.release(); // the window frees it at WM_NCDESTROY
    }
    return window;
}

// One skinned panel per section, numbered from kFirstSectionId, holding its controls.
bool CreateSections(HWND gallery)
{
    // IDs follow Sections() order one by one. SchemeRoots counts on the same order and count.
    int id = kFirstSectionId;
    for (const SectionEntry& entry : Sections()) {
        const HWND panel = CreateSkinned(gallery, entry.title, entry.place, CoolRole::Container);
        if (panel == nullptr) {
            return false;
        }
        SetWindowLongPtrA(panel, GWLP_ID, id++);
        // The section builds its controls in the panel before any scheme is applied. On failure,
        // Create destroys the gallery and its windows.
        std::unique_ptr<Section> section = entry.create(panel);
        if (section == nullptr) {
            return false;
        }
        g_sections.push_back(std::move(section));
    }
    return true;
}

// The containers a scheme is given to: the foundation's and every section's panel.
std::vector<HWND> SchemeRoots(HWND gallery)
{
    // The container's inner panels are not listed, so they receive no messages from here.
    std::vector<HWND> roots = {GetDlgItem(gallery, kContainerId)};
    for (size_t i = 0; i < Sections().size(); ++i) {
        roots.push_back(GetDlgItem(gallery, kFirstSectionId + static_cast<int>(i)));
    }
    return roots;
}

} // namespace

// Neither class has a background brush, so neither window is erased with a colour; their WM_PAINT
// handlers fill every pixel.
bool RegisterClasses(HINSTANCE instance)
{
    WNDCLASSA gallery = {};
    gallery.lpfnWndProc = GalleryProc;
    gallery.hInstance = instance;
    gallery.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    gallery.lpszClassName = kGalleryClass;
    WNDCLASSA skinned = {};
    skinned.lpfnWndProc = SkinnedProc;
    skinned.hInstance = instance;
    skinned.hCursor = gallery.hCursor;
    skinned.lpszClassName = kSkinnedClass;
    return RegisterClassA(&gallery) != 0 && RegisterClassA(&skinned) != 0;
}

// Order: the container, the sections, the container's ID, the inner panels, then the scheme. Any
// failure destroys the gallery window and returns nullptr.
HWND Create(HINSTANCE instance, int scheme)
{
    // Borderless, so the window's pixels are its client area at known places.
    const HWND window =
        CreateWindowExA(0, kGalleryClass, "krv5 toolkit gallery", WS_POPUP | WS_CLIPCHILDREN,
                        0, 0, kWidth, kHeight, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return nullptr;
    }
    const HWND container =
        CreateSkinned(window, "container background, scheme passed on to its panels", kContainer,
                      CoolRole::Container);
    if (container == nullptr || !CreateSections(window)) {
        DestroyWindow(window);
        return nullptr;
    }
    // Set after CreateSections but before ApplyScheme, which is the first place SchemeRoots looks
    // it up.
    SetWindowLongPtrA(container, GWLP_ID, kContainerId);
    for (int i = 0; i < kPanelCount; ++i) {
        char title[16];
        wsprintfA(title, "panel %d", i + 1);
        // Panels start at x 20, 220 and 420, each 180 pixels wide with a 20-pixel gap.
        const int left = 20 + i * 200;
        if (CreateSkinned(container, title, RECT{left, 36, left + 180, 226}, CoolRole::Control) ==
            nullptr) {
            DestroyWindow(window);
            return nullptr;
        }
    }
    ApplyScheme(window, scheme);
    return window;
}

// Sends the render mode first, then the face, luminance and text colours, then the light point by
// address.
void ApplySchemeTo(HWND container, int scheme)
{
    const SchemePreset& preset = kSchemes[scheme];
    SendMessageA(container, WM_COOL_SETRENDERMODE, 0, preset.renderMode);
    SendMessageA(container, WM_COOL_SETCOLOR, CCoolColorScheme::kFace, preset.face);
    SendMessageA(container, WM_COOL_SETCOLOR, CCoolColorScheme::kLuminance, preset.luminance);
    SendMessageA(container, WM_COOL_SETCOLOR, CCoolColorScheme::kText, preset.text);
    SendMessageA(container, WM_COOL_SETLIGHTPOINT, 0, reinterpret_cast<LPARAM>(&preset.light));
}

void ApplyScheme(HWND gallery, int scheme)
{
    for (const HWND root : SchemeRoots(gallery)) {
        ApplySchemeTo(root, scheme);
    }
    // Remembered so that the S key steps from the current scheme.
    SetWindowLongPtrA(gallery, GWLP_USERDATA, scheme);
}

// Call after Create. Each section sets up its own focus or hover for the screenshot.
void PrepareScreenshot()
{
    for (const auto& section : g_sections) {
        section->PrepareScreenshot();
    }
}

} // namespace gallery

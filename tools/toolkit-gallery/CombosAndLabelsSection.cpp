// The gallery's combo boxes and labels: combo boxes in both styles (with a
// selection, empty, disabled, focused, hovered, with an edit field), each named by a
// transparent label; labels in the three looks, disabled and aligned; group boxes
// with their caption left, centred and right; a bitmap label and a long label that
// scrolls under the pointer.
#include "tools/toolkit-gallery/Sections.h"

#include "mixer/toolkit/CoolComboBox.h"
#include "mixer/toolkit/CoolStatic.h"

#include "platform/mfc/Bitmap.h"
#include "platform/mfc/Brush.h"
#include "platform/mfc/Pen.h"

#include <memory>
#include <vector>

namespace gallery {
namespace {

// Rows start six pixels below the panel's title band and follow one another every kRowHeight
// pixels.
constexpr int kTop = kPanelTitleHeight + 6;
constexpr int kRowHeight = 28;
// Magenta fills the sprite wherever the disc does not cover it.
constexpr COLORREF kKey = RGB(255, 0, 255);

// One combo row: style goes to CCoolComboBox::SetStyle, windowStyle chooses a drop-down list or a
// combo with an edit field, and caption is the text of the transparent label to its right. Only a
// selected sample gets items; the others stay empty with nothing chosen.
struct ComboSample {
    int style;
    DWORD windowStyle;
    const char* caption;
    bool enabled;
    bool selected;
};

// Rows run top to bottom in this order, so the eight row tops go from kTop to kTop + 196. The same
// index finds a sample's combo in m_combos.
constexpr ComboSample kCombos[] = {
    {0, CBS_DROPDOWNLIST, "style 0", true, true},
    {0, CBS_DROPDOWNLIST, "empty", true, false},
    {0, CBS_DROPDOWNLIST, "disabled", false, true},
    {0, CBS_DROPDOWNLIST, "focused", true, true},
    {0, CBS_DROPDOWNLIST, "hovered", true, true},
    {1, CBS_DROPDOWNLIST, "style 1", true, true},
    {1, CBS_DROPDOWNLIST, "style 1, disabled", false, true},
    {1, CBS_DROPDOWN, "style 1, edit field", true, true},
};
// These indices must follow the order of kCombos: entry 3 is "focused" and entry 4 is "hovered".
constexpr int kFocusedCombo = 3;
constexpr int kHoveredCombo = 4;

// place is in panel pixels. style goes to CCoolStatic::SetStyle; the texts pair 0, 1 and 2 with
// the face, luminance and transparent looks.
struct LabelSample {
    const char* text;
    DWORD windowStyle;
    RECT place;
    int style;
    bool enabled;
};

// The labels fill the right column (x 300 to 600), two to a row, 28 pixels apart. The last one is
// 216 by 40 pixels, too small for its text.
constexpr LabelSample kLabels[] = {
    {"Face look", SS_CENTER | SS_CENTERIMAGE, {300, kTop, 445, kTop + 22}, 0, true},
    {"Luminance look", SS_CENTER | SS_CENTERIMAGE, {455, kTop, 600, kTop + 22}, 1, true},
    {"Transparent look", SS_CENTER | SS_CENTERIMAGE, {300, kTop + 28, 445, kTop + 50}, 2, true},
    {"Luminance, disabled", SS_CENTER | SS_CENTERIMAGE, {455, kTop + 28, 600, kTop + 50}, 1, false},
    {"Face, disabled", SS_CENTER | SS_CENTERIMAGE, {300, kTop + 56, 445, kTop + 78}, 0, false},
    {"Right aligned", SS_RIGHT | SS_CENTERIMAGE, {455, kTop + 56, 600, kTop + 78}, 1, true},
    {"A long label that does not fit its place: the pointer over it scrolls the text up "
     "or down, faster the farther it is from the middle.",
     SS_LEFT, {372, kTop + 110, 588, kTop + 150}, 1, true},
};

// The double-frame sample is a BUTTON window with BS_GROUPBOX. The other two are STATIC windows
// marked by CCoolStatic's kind bits. CCoolStatic subclasses all three.
struct GroupSample {
    const char* windowClass;
    const char* caption;
    DWORD windowStyle;
    RECT place;
};

// The first box spans kTop + 88 to kTop + 160. It frames the long label (kTop + 110 to 150) and
// the 40-pixel picture at (316, kTop + 108).
constexpr GroupSample kGroups[] = {
    {"BUTTON", "Group box, double frame", BS_GROUPBOX | CCoolStatic::kDoubleFrame,
     {300, kTop + 88, 600, kTop + 160}},
    {"STATIC", "Centred", CCoolStatic::kGroupBoxKind | CCoolStatic::kCentred,
     {300, kTop + 170, 445, kTop + 250}},
    {"STATIC", "Right", CCoolStatic::kGroupBoxKind | CCoolStatic::kCaptionRight,
     {455, kTop + 170, 600, kTop + 250}},
};

// Owns the MFC objects of every control it makes. Their windows are children of the panel and are
// destroyed with it.
class CombosAndLabels : public Section {
public:
    explicit CombosAndLabels(HWND panel) : m_panel(panel) {}

    bool Create()
    {
        // && stops at the first failing step. CreateCombosAndLabelsSection then returns nullptr
        // and drops whatever was already built.
        return CreateGroups() && CreateCombos() && CreateLabels() && CreatePicture();
    }

    void PrepareScreenshot() override
    {
        // The point {30, 6} is the hover position handed to ShowHovered for the "hovered" combo.
        ShowHovered(*m_combos[kHoveredCombo], {30, 6});
        ShowFocused(*m_combos[kFocusedCombo]);
    }

private:
    // Wraps the raw panel handle so that MFC Create calls, which want a CWnd parent, can use it.
    CWnd* Panel() const { return CWnd::FromHandle(m_panel); }

    static void UseGuiFont(HWND window)
    {
        // lParam FALSE sets the font without asking for an immediate redraw.
        SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    }

    // Group boxes first, so that what lies in them is above them; transparent, so
    // that the panel paints what they leave unpainted.
    bool CreateGroups()
    {
        for (const GroupSample& sample : kGroups) {
            const RECT& r = sample.place;
            const HWND window = CreateWindowExA(
                WS_EX_TRANSPARENT, sample.windowClass, sample.caption,
                WS_CHILD | WS_VISIBLE | sample.windowStyle, r.left, r.top, r.right - r.left,
                r.bottom - r.top, m_panel, nullptr, GetModuleHandleA(nullptr), nullptr);
            auto group = std::make_unique<CCoolStatic>();
            // A failed creation leaves window null. Either that or a failed subclass ends the
            // whole section.
            if (window == nullptr || !group->SubclassWindow(window)) {
                return false;
            }
            UseGuiFont(window);
            m_statics.push_back(std::move(group));
        }
        return true;
    }

    bool CreateCombos()
    {
        // With SetCurSel(1) below, each filled combo shows "48000 Hz".
        static const char* const kRates[] = {"44100 Hz", "48000 Hz", "96000 Hz", "192000 Hz"};
        int top = kTop;
        for (const ComboSample& sample : kCombos) {
            auto combo = std::make_unique<CCoolComboBox>();
            // The 140-pixel height is the combo's dropped-down list height. The closed box itself
            // is shorter, which is why rows can sit 28 pixels apart.
            if (!combo->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | sample.windowStyle,
                               RECT{10, top, 190, top + 140}, Panel(), 0)) {
                return false;
            }
            UseGuiFont(*combo);
            combo->SetStyle(sample.style);
            if (sample.selected) {
                for (const char* rate : kRates) {
                    combo->AddString(rate);
                }
                combo->SetCurSel(1);
            }
            EnableWindow(*combo, sample.enabled);
            // The caption starts at x 196, just right of the 180-pixel combo (x 10 to 190).
            if (!AddCaption(sample.caption, RECT{196, top, 296, top + 22})) {
                return false;
            }
            m_combos.push_back(std::move(combo));
            top += kRowHeight;
        }
        return true;
    }

    bool AddCaption(const char* text, const RECT& place)
    {
        auto caption = std::make_unique<CCoolStatic>();
        // SS_CENTERIMAGE centres the single line of text vertically in the 22-pixel place.
        if (!caption->Create(text, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE, place, Panel())) {
            return false;
        }
        UseGuiFont(*caption);
        caption->SetStyle(CCoolStatic::kTransparentStyle);
        m_statics.push_back(std::move(caption));
        return true;
    }

    bool CreateLabels()
    {
        for (const LabelSample& sample : kLabels) {
            auto label = std::make_unique<CCoolStatic>();
            if (!label->Create(sample.text, WS_CHILD | WS_VISIBLE | sample.windowStyle, sample.place,
                               Panel())) {
                return false;
            }
            UseGuiFont(*label);
            label->SetStyle(sample.style);
            // Enabling comes after Create, so the disabled samples start out greyed.
            EnableWindow(*label, sample.enabled);
            m_statics.push_back(std::move(label));
        }
        return true;
    }

    // A yellow disc on the key colour: the key shows the panel's background.
    bool CreatePicture()
    {
        // The bitmap and the label's place are both size by size, so the sprite fills the label
        // exactly.
        const int size = 40;
        CDC screen(GetDC(nullptr));
        // The bitmap is made compatible with the screen, not with the memory DC. A new memory DC
        // holds only a 1x1 monochrome bitmap, so a bitmap matched to it would be monochrome.
        const bool made = m_sprite.CreateCompatibleBitmap(&screen, size, size) != FALSE;
        if (made) {
            CDC memory;
            memory.CreateCompatibleDC(&screen);
            // A bitmap can be selected into only one DC at a time. The old bitmap is selected back
            // below so that the label can use m_sprite afterwards.
            CBitmap* const oldBitmap = memory.SelectObject(&m_sprite);
            memory.FillSolidRect(0, 0, size, size, kKey);
            CBrush disc(RGB(255, 220, 0));
            CPen ring(PS_SOLID, 3, RGB(90, 60, 0));
            CBrush* const oldBrush = memory.SelectObject(&disc);
            CPen* const oldPen = memory.SelectObject(&ring);
            ::Ellipse(memory, 3, 3, size - 3, size - 3);
            // The pen and brush are deselected before disc and ring go out of scope, so that no
            // GDI object is deleted while still selected.
            memory.SelectObject(oldPen);
            memory.SelectObject(oldBrush);
            memory.SelectObject(oldBitmap);
        }
        // Runs even when the bitmap failed. Detach hands the handle back so that ReleaseDC, not
        // the CDC, gives up the screen DC.
        ReleaseDC(nullptr, screen.Detach());
        auto picture = std::make_unique<CCoolStatic>();
        if (!made || !picture->Create("", WS_CHILD | WS_VISIBLE | SS_BITMAP,
                                      RECT{316, kTop + 108, 316 + size, kTop + 108 + size}, Panel())) {
            return false;
        }
        picture->SetStyle(CCoolStatic::kTransparentStyle);
        // The label gets m_sprite's handle; the member keeps the bitmap alive.
        picture->SetBitmap(m_sprite);
        m_statics.push_back(std::move(picture));
        return true;
    }

    HWND m_panel;
    CBitmap m_sprite; // outlives the windows: the gallery destroys them first
    // Held in kCombos order, so kFocusedCombo and kHoveredCombo index straight into it.
    std::vector<std::unique_ptr<CCoolComboBox>> m_combos;
    // Holds the group boxes, captions, labels and picture in the order they were created.
    std::vector<std::unique_ptr<CCoolStatic>> m_statics;
};

} // namespace

// Returns nullptr on any failure. The half-built section and its objects are destroyed as the
// unique_ptr goes.
std::unique_ptr<Section> CreateCombosAndLabelsSection(HWND panel)
{
    auto section = std::make_unique<CombosAndLabels>(panel);
    if (!section->Create()) {
        return nullptr;
    }
    return section;
}

} // namespace gallery

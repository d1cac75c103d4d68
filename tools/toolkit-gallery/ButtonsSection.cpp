// The buttons section: CCoolButton in each kind and state that looks different, and
// two colour swatches.
#include "tools/toolkit-gallery/Sections.h"

#include "mixer/toolkit/CoolButton.h"
#include "mixer/toolkit/CoolColorButton.h"

#include "platform/mfc/Bitmap.h"
#include "platform/mfc/Brush.h"
#include "platform/mfc/Pen.h"

#include <memory>
#include <vector>

namespace gallery {
namespace {

// Height of each button row; rows are spaced kRowHeight + 6 apart.
constexpr int kRowHeight = 28;
constexpr int kTop = kPanelTitleHeight + 6;
// The colour the sun bitmap is filled with around its drawn disc.
constexpr COLORREF kKey = RGB(255, 0, 255);

struct Spec {
    const char* caption;
    DWORD style;
    RECT place;
};

// Builds all of its buttons on the given panel in the constructor and keeps them for as long as
// the section lives. PrepareScreenshot then puts two of them into states that a static layout
// cannot show.
class ButtonsSection : public Section {
public:
    explicit ButtonsSection(HWND panel) : m_panel(panel)
    {
        // The panel hands the swatch its own click back (reflection), and paints
        // under its children so that a group box's inside shows the panel.
        m_reflector.SubclassWindow(panel);
        SetWindowLongA(panel, GWL_STYLE, GetWindowLongA(panel, GWL_STYLE) & ~WS_CLIPCHILDREN);
        // The images must exist before MakeFlatRow passes them to SetBitmap. Relative to kTop, the
        // rows start at 0, 34, 68, 120 and 154. The extra 18 before the radio row clears the check
        // row's two-line box, which is kRowHeight + 18 tall and ends at 114.
        MakeImages();
        MakePushRow(kTop);
        MakeFlatRow(kTop + kRowHeight + 6);
        MakeCheckRow(kTop + 2 * (kRowHeight + 6));
        MakeRadioRow(kTop + 3 * (kRowHeight + 6) + 18);
        MakeGroupAndSwatches(kTop + 4 * (kRowHeight + 6) + 18);
    }

    // Relies on the constructor having set m_focused and m_hovered.
    void PrepareScreenshot() override
    {
        ShowFocused(*m_focused);
        ShowHovered(*m_hovered, {4, 4});
    }

private:
    template <class T = CCoolButton>
    T& Add(const Spec& spec)
    {
        // Each button lives on the heap and is owned by m_buttons, so the returned reference stays
        // valid when the vector grows.
        auto button = std::make_unique<T>();
        CWnd* parent = CWnd::FromHandle(m_panel);
        // Control IDs follow creation order from 200, so each button gets its own ID.
        button->Create(spec.caption, spec.style | WS_CHILD | WS_VISIBLE | WS_TABSTOP, spec.place,
                       parent, 200 + static_cast<UINT>(m_buttons.size()));
        T& made = *button;
        m_buttons.push_back(std::move(button));
        return made;
    }

    void MakeImages()
    {
        // A sun on the key colour for the bitmap button.
        const HDC screen = GetDC(nullptr);
        CDC memory;
        // The bitmap is made compatible with the screen DC rather than with this memory DC, whose
        // default bitmap is monochrome and would give a one-bit sun.
        memory.CreateCompatibleDC(nullptr);
        const CDC screenDc(screen);
        m_sun.CreateCompatibleBitmap(&screenDc, 18, 18);
        ReleaseDC(nullptr, screen);
        CBitmap* old = memory.SelectObject(&m_sun);
        const RECT all = {0, 0, 18, 18};
        memory.FillSolidRect(&all, kKey);
        CBrush yellow(RGB(255, 215, 0));
        CPen ring(PS_SOLID, 2, RGB(150, 90, 0));
        const HGDIOBJ oldBrush = memory.SelectObject(yellow.GetSafeHandle());
        const HGDIOBJ oldPen = memory.SelectObject(ring.GetSafeHandle());
        Ellipse(memory, 1, 1, 17, 17);
        // The pen, brush and bitmap are selected back out before yellow and ring are destroyed at
        // the end of the method.
        memory.SelectObject(oldPen);
        memory.SelectObject(oldBrush);
        memory.SelectObject(old);
        // A glyph: an arrow pointing right, set bits drawn in the caption's colour.
        WORD rows[10] = {};
        for (int y = 0; y < 10; ++y) {
            // reach grows from 1 to 5 over rows 0 to 4 and shrinks back over rows 5 to 9. Each row
            // sets its leftmost 2 × reach pixels, which forms a triangle pointing right: the mask
            // is 0xC000 for reach 1 and 0xFFC0 for reach 5.
            const int reach = y < 5 ? y + 1 : 10 - y;
            rows[y] = static_cast<WORD>(((0xFFFF << (16 - 2 * reach)) & 0xFFFF));
            // CreateBitmap reads bytes in memory order, with the leftmost pixel in the high bit of
            // the first byte. A WORD is stored low byte first, so the halves are swapped: 0xC000
            // becomes 0x00C0, stored as C0 00.
            rows[y] = static_cast<WORD>((rows[y] >> 8) | (rows[y] << 8)); // bytes in order
        }
        // Each row is 16 pixels, exactly one WORD, so the rows stay 2-byte aligned as CreateBitmap
        // expects.
        m_arrow.CreateBitmap(16, 10, 1, 1, rows);
    }

    void MakePushRow(int y)
    {
        Add({"Push", BS_PUSHBUTTON, {10, y, 110, y + kRowHeight}});
        // SetState(TRUE) puts the button into its pressed state without a click.
        Add({"Pressed", BS_PUSHBUTTON, {120, y, 220, y + kRowHeight}}).SetState(TRUE);
        // Kept for PrepareScreenshot, which passes it to ShowFocused.
        m_focused = &Add({"Focused", BS_PUSHBUTTON, {230, y, 330, y + kRowHeight}});
        EnableWindow(Add({"Disabled", BS_PUSHBUTTON, {340, y, 440, y + kRowHeight}}), FALSE);
        Add({"Default", BS_DEFPUSHBUTTON, {450, y, 550, y + kRowHeight}});
    }

    void MakeFlatRow(int y)
    {
        Add({"Flat", BS_PUSHBUTTON | BS_FLAT, {10, y, 110, y + kRowHeight}});
        // Kept for PrepareScreenshot, which passes it to ShowHovered.
        m_hovered = &Add({"Hovered", BS_PUSHBUTTON | BS_FLAT, {120, y, 220, y + kRowHeight}});
        Add({"", BS_PUSHBUTTON | BS_BITMAP, {230, y, 270, y + kRowHeight}}).SetBitmap(m_sun);
        CCoolButton& glyph = Add({"Next", BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_BITMAP | BS_RIGHT,
                                  {280, y, 380, y + kRowHeight}});
        glyph.SetBitmap(m_arrow);
        glyph.SetCheck(BST_CHECKED);
        Add({"Push-like", BS_AUTOCHECKBOX | BS_PUSHLIKE, {390, y, 490, y + kRowHeight}});
        Add({"Like radio", BS_AUTORADIOBUTTON | BS_PUSHLIKE, {500, y, 600, y + kRowHeight}})
            .SetCheck(BST_CHECKED);
    }

    void MakeCheckRow(int y)
    {
        Add({"Check box", BS_AUTOCHECKBOX, {10, y, 110, y + kRowHeight}});
        Add({"Checked", BS_AUTOCHECKBOX, {120, y, 220, y + kRowHeight}}).SetCheck(BST_CHECKED);
        CCoolButton& disabled = Add({"Disabled", BS_AUTOCHECKBOX, {230, y, 330, y + kRowHeight}});
        disabled.SetCheck(BST_CHECKED);
        EnableWindow(disabled, FALSE);
        // An empty caption, so the box appears alone.
        Add({"", BS_AUTOCHECKBOX, {340, y, 380, y + kRowHeight}});
        Add({"A check box whose caption takes two lines", BS_AUTOCHECKBOX | BS_MULTILINE,
             {390, y, 600, y + kRowHeight + 18}});
    }

    void MakeRadioRow(int y)
    {
        // WS_GROUP starts a group that runs until the next control carrying WS_GROUP. The
        // three-state box ends it, so the three radio buttons form one group.
        Add({"Radio", BS_AUTORADIOBUTTON | WS_GROUP, {10, y, 110, y + kRowHeight}});
        Add({"Chosen", BS_AUTORADIOBUTTON, {120, y, 220, y + kRowHeight}}).SetCheck(BST_CHECKED);
        CCoolButton& disabled = Add({"Disabled", BS_AUTORADIOBUTTON, {230, y, 330, y + kRowHeight}});
        EnableWindow(disabled, FALSE);
        Add({"Three-state", BS_AUTO3STATE | WS_GROUP, {340, y, 460, y + kRowHeight}})
            .SetCheck(BST_INDETERMINATE);
    }

    void MakeGroupAndSwatches(int y)
    {
        Add({"Group box", BS_GROUPBOX, {10, y, 290, y + 70}});
        Add({"Flat group", BS_GROUPBOX | BS_FLAT, {300, y, 420, y + 70}});
        // Add's template argument makes these CCoolColorButton objects, which m_buttons still owns
        // through CCoolButton pointers.
        Add<CCoolColorButton>({"", BS_PUSHBUTTON, {430, y + 4, 510, y + 32}})
            .SetSwatchColor(RGB(220, 60, 40));
        Add<CCoolColorButton>({"Colour", BS_PUSHBUTTON | BS_RIGHT, {430, y + 38, 600, y + 66}})
            .SetSwatchColor(RGB(60, 140, 230));
    }

    HWND m_panel;
    CWnd m_reflector;
    // m_sun and m_arrow are declared before m_buttons, so they are destroyed after the buttons
    // that show them.
    CBitmap m_sun;
    CBitmap m_arrow;
    std::vector<std::unique_ptr<CCoolButton>> m_buttons;
    // Non-owning pointers into m_buttons, set while the rows are built.
    CCoolButton* m_focused = nullptr;
    CCoolButton* m_hovered = nullptr;
};

} // namespace

std::unique_ptr<Section> CreateButtonsSection(HWND panel)
{
    return std::make_unique<ButtonsSection>(panel);
}

} // namespace gallery

// The sliders: both orientations, ticks on both sides, one side or none, a selection
// range shown as the audio slider's level display, focused, hot, disabled and with a
// client edge.
#include "tools/toolkit-gallery/Sections.h"

#include "mixer/toolkit/CoolSliderCtrl.h"

#include <commctrl.h>

#include <memory>
#include <vector>

namespace gallery {
namespace {

constexpr int kFirstId = 700;
constexpr int kTop = kPanelTitleHeight + 4;

struct SliderSpec {
    RECT place; // in the panel
    DWORD style;
    DWORD exStyle;
    bool disabled;
};

constexpr DWORD kVert = TBS_VERT | TBS_AUTOTICKS;
constexpr DWORD kHorz = TBS_AUTOTICKS;
constexpr int kRowHeight = 56;

constexpr RECT Vertical(int column) { return {10 + column * 52, kTop, 54 + column * 52, kTop + 220}; }
constexpr RECT Horizontal(int column, int row)
{
    return {220 + column * 205, kTop + row * kRowHeight, 420 + column * 205, kTop + row * kRowHeight + 44};
}

// The order matters: PrepareScreenshot finds the focused and the hot one by index.
constexpr int kFocused = 0;
constexpr int kHot = 11;
const SliderSpec kSliders[] = {
    {Vertical(0), kVert, 0, false},                                   // ticks right, focused
    {Vertical(1), kVert | TBS_LEFT, 0, false},                        // ticks left
    {Vertical(2), kVert | TBS_BOTH, 0, false},                        // ticks on both sides
    {Vertical(3), TBS_VERT | TBS_NOTICKS | TBS_ENABLESELRANGE, 0, false}, // level display
    {Horizontal(0, 0), kHorz | TBS_BOTH, 0, false},                   // ticks on both sides
    {Horizontal(0, 1), kHorz | TBS_TOP, 0, false},                    // ticks on top
    {Horizontal(0, 2), kHorz, 0, false},                              // ticks below
    {Horizontal(0, 3), TBS_NOTICKS, 0, false},                        // no ticks
    {Horizontal(1, 0), TBS_NOTICKS | TBS_ENABLESELRANGE, 0, false},   // level display
    {Horizontal(1, 1), kHorz, 0, true},                               // disabled
    {Horizontal(1, 2), kHorz, WS_EX_CLIENTEDGE, false},               // client edge
    {Horizontal(1, 3), kHorz, 0, false},                              // hot
};

class SlidersSection : public Section {
public:
    explicit SlidersSection(HWND panel) : m_panel(panel) {}

    bool Create()
    {
        int id = kFirstId;
        for (const SliderSpec& spec : kSliders) {
            auto slider = std::make_unique<CCoolSliderCtrl>();
            if (!slider->CreateEx(spec.exStyle, TRACKBAR_CLASS, nullptr,
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | spec.style, spec.place,
                                  CWnd::FromHandle(m_panel), id++)) {
                return false;
            }
            slider->SetRange(0, 100, FALSE);
            slider->SetTicFreq(10);
            slider->SetPos(40);
            slider->SetDefaultPosition(50);
            if (spec.style & TBS_ENABLESELRANGE) {
                // The level display: a selection from the minimum to 60 %.
                slider->SetSelection(0, 60);
                slider->SetPos(spec.style & TBS_VERT ? 0 : 100);
            }
            if (spec.disabled) {
                EnableWindow(*slider, FALSE);
            }
            m_sliders.push_back(std::move(slider));
        }
        return true;
    }

    void PrepareScreenshot() override
    {
        ShowFocused(*m_sliders[kFocused]);
        const CCoolSliderCtrl& hot = *m_sliders[kHot];
        RECT client;
        GetClientRect(hot, &client);
        ShowHovered(hot, {client.right / 2, client.bottom / 2});
    }

private:
    HWND m_panel;
    std::vector<std::unique_ptr<CCoolSliderCtrl>> m_sliders;
};

} // namespace

std::unique_ptr<Section> CreateSlidersSection(HWND panel)
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    auto section = std::make_unique<SlidersSection>(panel);
    if (!section->Create()) {
        return nullptr;
    }
    return section;
}

} // namespace gallery

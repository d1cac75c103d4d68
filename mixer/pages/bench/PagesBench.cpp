// mixer_pages_bench.exe: what the playback page costs.
//   1. A strip dragged through its whole range with the mouse: the scroll messages the
//      strip receives against the writes that reach the mixer interface (one each).
//   2. The page shown and idle, meters off: CPU time of the process over a few seconds
//      of its message loop, scaled to CPU seconds per minute.
// Over the scripted card by default; --card uses the card that krv5-card serves at
// KRV5_CARD (its mixer interface and change notices included; writes are counted on
// the scripted card only).
#include "mixer/model/tests/ModelFixture.h"
#include "mixer/pages/KRV5PagePlayback7_1.h"
#include "mixer/pages/tests/win32/CardPages.h"
#include "mixer/pages/tests/win32/PageHostStub.h"
#include "mixer/pages/tests/win32/PageSheet.h"
#include "mixer/resources/Resource.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace krv5model::test;

constexpr char kUsage[] =
    "usage: mixer_pages_bench.exe [--card] [--seconds S]\n"
    "Drags the 7.1 playback page's front strip through its whole range and counts the\n"
    "scroll messages and mixer-interface writes, then measures the idle page's CPU time.\n"
    "  --card        the card at KRV5_CARD instead of the scripted one (a 7.1 board)\n"
    "  --seconds S   idle measurement length, 1 to 60 (default 5)\n";

// Counts what the page's front strip receives from its sliders.
HWND g_strip = nullptr;
int g_scrolls = 0;

LRESULT CALLBACK CountScrolls(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->hwnd == g_strip && (sent->message == WM_VSCROLL || sent->message == WM_HSCROLL)) {
        ++g_scrolls;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The playback card of the scripted rig: the master line and eleven sources, each with
// a stereo volume of 128 steps and a mute.
std::vector<FakeDevice> ScriptedCard()
{
    FakeDestination playback{
        {0x100, "Master", "Master", 1, {{0x1000, kVolume, 0, 0, "Volume"}, {0x1001, kMute, 0, 0, "Mute"}}}, {}};
    for (uint32_t s = 0; s < 11; ++s) {
        const std::string name = s == 2 ? "Front" : "Source " + std::to_string(s);
        playback.sources.push_back(FakeLine{
            0x101 + s, name, name, 2,
            {{0x1010 + 0x10 * s, kVolume, 0, 0, "Volume"}, {0x1011 + 0x10 * s, kMute, 0, 0, "Mute"}}});
    }
    FakeDevice card;
    card.destinations = {playback};
    return {card};
}

double CpuSeconds()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto seconds = [](const FILETIME& t) {
        return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

// Press on the thumb, move one pixel at a time to the channel's far end, let go.
void DragThroughRange(CAudioSlider& slider)
{
    slider.SetPos(slider.GetRangeMin());
    RECT thumb = {};
    slider.GetThumbRect(&thumb);
    RECT client = {};
    GetClientRect(slider.m_hWnd, &client);
    const int x = (thumb.left + thumb.right) / 2;
    int y = (thumb.top + thumb.bottom) / 2;
    SendMessageA(slider.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    for (; y < client.bottom; ++y) {
        SendMessageA(slider.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
    }
    SendMessageA(slider.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    pagetest::PumpPending();
}

// The message loop of an idle page for `seconds`; CPU seconds per minute.
double IdleCpuPerMinute(int seconds)
{
    const double cpuBefore = CpuSeconds();
    const DWORD start = GetTickCount();
    const DWORD length = static_cast<DWORD>(seconds) * 1000;
    while (GetTickCount() - start < length) {
        const DWORD left = length - (GetTickCount() - start);
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, left, QS_ALLINPUT) == WAIT_OBJECT_0) {
            pagetest::PumpPending();
        }
    }
    const double wall = (GetTickCount() - start) / 1000.0;
    return (CpuSeconds() - cpuBefore) * 60.0 / wall;
}

// The same clock over a busy loop: about 60 CPU seconds per minute when the process's
// times are counted at all (the baseline the idle figure is read against).
double BusyCpuPerMinute()
{
    const double cpuBefore = CpuSeconds();
    const DWORD start = GetTickCount();
    volatile uint64_t spin = 0;
    while (GetTickCount() - start < 300) {
        spin = spin + 1;
    }
    const double wall = (GetTickCount() - start) / 1000.0;
    return (CpuSeconds() - cpuBefore) * 60.0 / wall;
}

struct Options {
    bool card = false;
    int seconds = 5;
};

bool Parse(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--card") == 0) {
            options->card = true;
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long seconds = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || seconds < 1 || seconds > 60) {
                std::fprintf(stderr, "mixer_pages_bench: --seconds wants 1 to 60, not '%s'\n", argv[i]);
                return false;
            }
            options->seconds = static_cast<int>(seconds);
        } else {
            std::fprintf(stderr, "mixer_pages_bench: unknown or incomplete argument '%s'\n%s", argv[i], kUsage);
            return false;
        }
    }
    return true;
}

int Measure(krv5model::CMixerModel* model, const std::function<int(uint32_t)>& writesOf, int seconds)
{
    CKRV5PagePlayback7_1 page(model);
    const pagetest::PageSheet sheet(page);
    CMixerSliderEx* front = pagetest::StripAt(page, IDC_COLUMN_STRIP + 1);
    if (front == nullptr || front->VolumeSlider() == nullptr) {
        std::fprintf(stderr, "mixer_pages_bench: the front strip is not bound\n");
        return 1;
    }
    const uint32_t control = front->Link().ControlId();
    g_strip = front->m_hWnd;
    g_scrolls = 0;
    const HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, CountScrolls, nullptr, GetCurrentThreadId());
    const int writesBefore = writesOf ? writesOf(control) : 0;
    DragThroughRange(*front->VolumeSlider());
    UnhookWindowsHookEx(hook);
    const int positions = front->VolumeSlider()->GetRangeMax() + 1;
    bool onePerScroll = true;
    if (writesOf) {
        const int writes = writesOf(control) - writesBefore;
        onePerScroll = writes == g_scrolls;
        std::printf("drag through %d positions: %d scroll messages, %d mixer writes (%.2f per scroll message)\n",
                    positions, g_scrolls, writes, g_scrolls > 0 ? double(writes) / g_scrolls : 0.0);
    } else {
        std::printf("drag through %d positions: %d scroll messages (writes are counted on the scripted card)\n",
                    positions, g_scrolls);
    }
    std::printf("idle page, meters off, %d s: %.4f CPU seconds per minute (a busy loop: %.1f)\n", seconds,
                IdleCpuPerMinute(seconds), BusyCpuPerMinute());
    return onePerScroll ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Options options;
    if (!Parse(argc, argv, &options)) {
        return 2;
    }
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    SetCursorPos(1270, 1010);
    if (options.card) {
        pagetest::CardPages card;
        std::string error;
        if (!card.Open(nullptr, &error)) {
            std::fprintf(stderr, "mixer_pages_bench: %s\n", error.c_str());
            return 1;
        }
        if (!card.SevenOne()) {
            std::fprintf(stderr, "mixer_pages_bench: --card wants a 7.1 board\n");
            return 1;
        }
        return Measure(card.Model(), nullptr, options.seconds);
    }
    ModelRig rig(ScriptedCard());
    if (!rig.OpenCard()) {
        std::fprintf(stderr, "mixer_pages_bench: cannot open the scripted card\n");
        return 1;
    }
    for (uint32_t s = 0; s < 12; ++s) {
        krv5model::MixerControlRecord* record = nullptr;
        if (rig.model->FindControl(0x1000 + 0x10 * s, &record)) {
            record->info.Metrics.cSteps = 128;
        }
    }
    const PageHostStub host(0x1145, 0);
    return Measure(rig.model.get(), [&](uint32_t id) { return rig.mixer->Writes(id); }, options.seconds);
}

// The mixer interface's operations under Wine against a Linux krv5-card: the
// ctest fixture starts the card host and names it in KRV5_CARD. Mixer71 tests
// expect a 7.1 board, Mixer51 tests a 5.1 board.
#include "platform/mixer/win32/MixerApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace mx = krv5mixer;

// A hidden window that collects the change messages posted to it.
class NotifyWindow {
public:
    // A STATIC-class window without WS_VISIBLE, so it is never shown; it only serves as the target
    // the mixer posts its changes to.
    NotifyWindow()
    {
        window_ = CreateWindowExA(0, "STATIC", "mixer test", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    }
    ~NotifyWindow() { DestroyWindow(window_); }
    HWND Handle() const { return window_; }

    // Pumps this thread's messages until the window got a change of `control` from
    // `mixer`, or the deadline passed (the card host runs in real time).
    bool WaitForChange(HMIXER mixer, DWORD control, DWORD milliseconds = 5000)
    {
        const DWORD start = GetTickCount();
        for (;;) {
            MSG msg;
            // Matching messages are removed even when they name another handle or control, so a
            // change that is not the one awaited now is gone for later calls.
            while (PeekMessageA(&msg, window_, MM_MIXM_CONTROL_CHANGE, MM_MIXM_CONTROL_CHANGE, PM_REMOVE)) {
                if (reinterpret_cast<HMIXER>(msg.wParam) == mixer && static_cast<DWORD>(msg.lParam) == control) {
                    return true;
                }
            }
            // Unsigned subtraction keeps the elapsed time right across a GetTickCount wraparound.
            const DWORD spent = GetTickCount() - start;
            if (spent >= milliseconds) {
                return false;
            }
            // Sleeps until a message is posted to this thread or the remaining time runs out, then
            // looks at the queue again.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - spent, QS_POSTMESSAGE);
        }
    }

private:
    HWND window_;
};

// Fetches one line by the query in `query`; a failure is recorded, but the test goes on with
// whatever the structure then holds.
MIXERLINEA Line(HMIXEROBJ mixer, DWORD destination, DWORD source, DWORD query)
{
    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    line.dwDestination = destination;
    line.dwSource = source;
    EXPECT_EQ(mx::mixerGetLineInfoA(mixer, &line, MIXER_OBJECTF_HMIXER | query), MMSYSERR_NOERROR);
    return line;
}

std::vector<MIXERCONTROLA> Controls(HMIXEROBJ mixer, const MIXERLINEA& line)
{
    // Sized to the line's own control count, because a MIXER_GETLINECONTROLSF_ALL request with any
    // other count fails.
    std::vector<MIXERCONTROLA> controls(line.cControls);
    MIXERLINECONTROLSA request{};
    request.cbStruct = sizeof request;
    request.dwLineID = line.dwLineID;
    request.cControls = line.cControls;
    request.cbmxctrl = sizeof(MIXERCONTROLA);
    request.pamxctrl = controls.data();
    EXPECT_EQ(mx::mixerGetLineControlsA(mixer, &request, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL),
              MMSYSERR_NOERROR);
    return controls;
}

// Builds a details request over a caller-owned array; items is nonzero only for multiple-item
// controls such as the record selector, where entries must hold channels × items records.
MIXERCONTROLDETAILS Details(DWORD control, DWORD channels, DWORD items, void* entries, DWORD entrySize)
{
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = control;
    details.cChannels = channels;
    details.cMultipleItems = items;
    details.cbDetails = entrySize;
    details.paDetails = entries;
    return details;
}

class MixerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test needs at least one device and opens device 0 with window_ as its change
        // target.
        ASSERT_GE(mx::mixerGetNumDevs(), 1u);
        ASSERT_EQ(mx::mixerOpen(&mixer_, 0, reinterpret_cast<DWORD_PTR>(window_.Handle()), 0, CALLBACK_WINDOW),
                  MMSYSERR_NOERROR);
    }
    void TearDown() override { EXPECT_EQ(mx::mixerClose(mixer_), MMSYSERR_NOERROR); }
    HMIXEROBJ Object() const { return reinterpret_cast<HMIXEROBJ>(mixer_); }

    // Declared before mixer_, so the window exists before SetUp opens the mixer and outlives the
    // handle that posts to it.
    NotifyWindow window_;
    HMIXER mixer_ = nullptr;
};

using Mixer71 = MixerFixture;
using Mixer51 = MixerFixture;

// Checks the speakers destination (0): its source count, the short names of the listed sources,
// one channel for each index in `mono` and two for every other source, and a volume-then-mute
// control pair on each source.
void ExpectLineMap(HMIXEROBJ mixer, DWORD sources, std::vector<std::pair<DWORD, const char*>> named,
                   std::vector<DWORD> mono)
{
    const MIXERLINEA speakers = Line(mixer, 0, 0, MIXER_GETLINEINFOF_DESTINATION);
    EXPECT_EQ(speakers.dwComponentType, DWORD(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS));
    ASSERT_EQ(speakers.cConnections, sources);
    for (const auto& [source, shortName] : named) {
        EXPECT_STREQ(Line(mixer, 0, source, MIXER_GETLINEINFOF_SOURCE).szShortName, shortName) << source;
    }
    for (DWORD source = 0; source < sources; ++source) {
        const MIXERLINEA line = Line(mixer, 0, source, MIXER_GETLINEINFOF_SOURCE);
        const bool isMono = std::find(mono.begin(), mono.end(), source) != mono.end();
        EXPECT_EQ(line.cChannels, isMono ? 1u : 2u) << source;
        // The pages take control 0 as the volume and control 1 as the mute.
        const std::vector<MIXERCONTROLA> controls = Controls(mixer, line);
        ASSERT_EQ(controls.size(), 2u) << source;
        EXPECT_EQ(controls[0].dwControlType, DWORD(MIXERCONTROL_CONTROLTYPE_VOLUME));
        EXPECT_EQ(controls[1].dwControlType, DWORD(MIXERCONTROL_CONTROLTYPE_MUTE));
    }
}

TEST_F(Mixer71, DeviceAndLineMap)
{
    MIXERCAPSA caps{};
    ASSERT_EQ(mx::mixerGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Vantrel Wave");
    // Two destinations: the speakers (0) and the record destination (1) that the selector test
    // uses.
    EXPECT_EQ(caps.cDestinations, 2u);
    // Wave 0, synth 1, front 2, rear 3, LFE 4, center 5, back surround 6, mic 7,
    // aux 8, line 9, CD 10; center and LFE are single channels.
    ExpectLineMap(Object(), 11, {{0, "Wave"}, {1, "Synth"}, {7, "Mic"}, {8, "Aux"}, {9, "Line"}, {10, "CD"}},
                  {4, 5});
}

TEST_F(Mixer51, DeviceAndLineMap)
{
    // The 5.1 board has no back surround, so mic, aux, line and CD sit one index lower than on the
    // 7.1 board.
    ExpectLineMap(Object(), 10, {{0, "Wave"}, {1, "Synth"}, {6, "Mic"}, {7, "Aux"}, {8, "Line"}, {9, "CD"}}, {4, 5});
}

TEST_F(Mixer71, FrontVolumeSetsReadsBackAndNotifiesEveryHandle)
{
    // A second handle on the same device, with its own window, shows that a change made through
    // one handle reaches every open handle.
    NotifyWindow second;
    HMIXER other = nullptr;
    ASSERT_EQ(mx::mixerOpen(&other, 0, reinterpret_cast<DWORD_PTR>(second.Handle()), 0, CALLBACK_WINDOW),
              MMSYSERR_NOERROR);
    const MIXERLINEA front = Line(Object(), 0, 2, MIXER_GETLINEINFOF_SOURCE);
    const DWORD volume = Controls(Object(), front)[0].dwControlID;

    // Different values per channel, so a swap or a value shared between the two channels shows up
    // in the read-back.
    MIXERCONTROLDETAILS_UNSIGNED levels[2] = {{12345}, {54321}};
    MIXERCONTROLDETAILS details = Details(volume, 2, 0, levels, sizeof levels[0]);
    ASSERT_EQ(mx::mixerSetControlDetails(Object(), &details, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
    MIXERCONTROLDETAILS_UNSIGNED read[2] = {};
    details = Details(volume, 2, 0, read, sizeof read[0]);
    ASSERT_EQ(mx::mixerGetControlDetailsA(Object(), &details, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
    EXPECT_EQ(read[0].dwValue, 12345u);
    EXPECT_EQ(read[1].dwValue, 54321u);
    // Each window must get the change under its own handle value, since WaitForChange matches
    // wParam against it.
    EXPECT_TRUE(window_.WaitForChange(mixer_, volume));
    EXPECT_TRUE(second.WaitForChange(other, volume));
    EXPECT_EQ(mx::mixerClose(other), MMSYSERR_NOERROR);
}

TEST_F(Mixer71, RecordSelectorItemsAreTheSourceLines)
{
    const MIXERLINEA record = Line(Object(), 1, 0, MIXER_GETLINEINFOF_DESTINATION);
    // The record destination has six sources, and its selector must offer one item per source.
    ASSERT_EQ(record.cConnections, 6u);
    MIXERCONTROLA selector{};
    MIXERLINECONTROLSA request{};
    request.cbStruct = sizeof request;
    request.dwLineID = record.dwLineID;
    request.dwControlType = MIXERCONTROL_CONTROLTYPE_MUX;
    request.cControls = 1;
    request.cbmxctrl = sizeof selector;
    request.pamxctrl = &selector;
    ASSERT_EQ(mx::mixerGetLineControlsA(Object(), &request, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE),
              MMSYSERR_NOERROR);
    ASSERT_EQ(selector.cMultipleItems, 6u);

    MIXERCONTROLDETAILS_LISTTEXTA texts[6] = {};
    // The selector is read with one channel and six items, so the six text entries fill the whole
    // array.
    MIXERCONTROLDETAILS details = Details(selector.dwControlID, 1, 6, texts, sizeof texts[0]);
    ASSERT_EQ(mx::mixerGetControlDetailsA(Object(), &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_LISTTEXT),
              MMSYSERR_NOERROR);
    for (DWORD i = 0; i < 6; ++i) {
        // Item i's text must be the name of source i of the record destination, in the same order.
        EXPECT_STREQ(texts[i].szName, Line(Object(), 1, i, MIXER_GETLINEINFOF_SOURCE).szName) << i;
    }

    MIXERCONTROLDETAILS_BOOLEAN chosen[6] = {};
    // Selects item 4 alone; the read-back must show only that item set.
    chosen[4].fValue = TRUE;
    details = Details(selector.dwControlID, 1, 6, chosen, sizeof chosen[0]);
    ASSERT_EQ(mx::mixerSetControlDetails(Object(), &details, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
    MIXERCONTROLDETAILS_BOOLEAN read[6] = {};
    details = Details(selector.dwControlID, 1, 6, read, sizeof read[0]);
    ASSERT_EQ(mx::mixerGetControlDetailsA(Object(), &details, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
    for (DWORD i = 0; i < 6; ++i) {
        EXPECT_EQ(read[i].fValue, i == 4 ? 1 : 0) << i;
    }
}

TEST_F(Mixer71, BadRequestsGetTheInterfacesErrors)
{
    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    // Destination index 2 is one past the two this device reports.
    line.dwDestination = 2;
    EXPECT_EQ(mx::mixerGetLineInfoA(Object(), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION),
              MIXERR_INVALLINE);
    // A cbStruct four bytes short fails on its size before the object or the query is looked at.
    line.cbStruct = sizeof line - 4;
    EXPECT_EQ(mx::mixerGetLineInfoA(Object(), &line, MIXER_OBJECTF_HMIXER), MMSYSERR_INVALPARAM);
    MIXERCONTROLDETAILS_UNSIGNED value{};
    MIXERCONTROLDETAILS details = Details(9999, 1, 0, &value, sizeof value);
    EXPECT_EQ(mx::mixerGetControlDetailsA(Object(), &details, MIXER_OBJECTF_HMIXER), MIXERR_INVALCONTROL);
    // 0x1234 lies below the base the library adds to its handles, so it cannot name an open one.
    EXPECT_EQ(mx::mixerClose(reinterpret_cast<HMIXER>(0x1234)), MMSYSERR_INVALHANDLE);
    HMIXER other = nullptr;
    // Only CALLBACK_NULL and CALLBACK_WINDOW are accepted; a function callback is refused as a
    // flag error.
    EXPECT_EQ(mx::mixerOpen(&other, 0, 0, 0, CALLBACK_FUNCTION), MMSYSERR_INVALFLAG);
    EXPECT_EQ(mx::mixerOpen(&other, 7, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    MIXERCAPSA caps{};
    EXPECT_EQ(mx::mixerGetDevCapsA(7, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
}

} // namespace

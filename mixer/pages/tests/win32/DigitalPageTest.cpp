// The Digital page under Wine against a krv5-card (the ctest fixture names it in
// KRV5_CARD): the rate list by the S/PDIF output's state, each control read back from
// the card, rate choices with and without the IP Voice lock, the measured external
// rate shown at each timer tick in the language's number format, the timer's life
// with the visible tab, and the ASIO button starting the control panel.
//
// The page's own one-second timer is stopped once the page shows: the tests deliver
// its ticks themselves, so what a tick changes is seen exactly when it is sent.
#include "mixer/app/LanguageMessages.h"
#include "mixer/model/tests/win32/MessagePump.h"
#include "mixer/pages/KRV5PageDigital.h"
#include "mixer/pages/KRV5PageRecord.h"
#include "mixer/pages/tests/win32/CardPages.h"
#include "mixer/pages/tests/win32/PageSheet.h"
#include "mixer/resources/Resource.h"
#include "transport/CardAddress.h"
#include "transport/ControlClient.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pagetest {
namespace {

using krv5model::test::PumpPending;

constexpr DWORD kCardWaitMs = 20000;
constexpr uint32_t kSpdifOn = CKRV5PageDigital::kSpdifOutOn;

// A card setting read or set through the control library, as krv5ctl does.
template <class Flag>
using Setting = unsigned long (CSndHw::*)(unsigned long*, Flag);

template <class Flag>
uint32_t Get(CSndHw& card, Setting<Flag> setting)
{
    unsigned long value = 0xDEADBEEF;
    EXPECT_EQ((card.*setting)(&value, 0), 0u);
    return static_cast<uint32_t>(value);
}

template <class Flag>
void Set(CSndHw& card, Setting<Flag> setting, uint32_t value)
{
    unsigned long word = value;
    EXPECT_EQ((card.*setting)(&word, 1), 0u);
}

uint32_t ExternalRate(CSndHw& card)
{
    unsigned long rate = 0;
    card.GetExtSampleRate(&rate);
    return static_cast<uint32_t>(rate);
}

// What the card host's S/PDIF input receives: a tone at that rate, or nothing (0).
void FeedSpdifInput(uint32_t hz)
{
    std::string error;
    const auto board = transport::ControlClient::Connect(transport::CardAddressFromEnvironment(), &error);
    ASSERT_NE(board, nullptr) << error;
    const transport::InputSignal signal = hz == 0 ? transport::InputSignal{} : transport::InputSignal::Tone(1000, 0.5);
    ASSERT_TRUE(board->SetSpdifInput(0, signal).Succeeded());
    ASSERT_TRUE(board->SetSpdifInputRate(0, hz).Succeeded());
}

// The card measures its S/PDIF input in its own time (a reading needs three of four
// quarter-second windows to agree): wait for it, keeping this thread's windows alive.
bool WaitForExternalRate(CSndHw& card, uint32_t rate)
{
    const DWORD start = ::GetTickCount();
    while (ExternalRate(card) != rate) {
        if (::GetTickCount() - start > kCardWaitMs) {
            return false;
        }
        PumpPending();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return true;
}

std::vector<std::string> ListTexts(HWND list)
{
    std::vector<std::string> texts;
    const int count = static_cast<int>(::SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[32] = {};
        ::SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        texts.emplace_back(text);
        EXPECT_EQ(std::to_string(::SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) + " Hz", text)
            << "an item's data is its rate";
    }
    return texts;
}

std::string SelectedText(HWND list)
{
    const LRESULT index = ::SendMessageA(list, CB_GETCURSEL, 0, 0);
    char text[32] = {};
    if (index >= 0) {
        ::SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    }
    return text;
}

const std::vector<std::string> kSixRates = {"192000 Hz", "96000 Hz", "88200 Hz", "48000 Hz", "44100 Hz", "32000 Hz"};
const std::vector<std::string> kThirteenRates = {"192000 Hz", "96000 Hz", "88200 Hz", "48000 Hz", "44100 Hz",
                                                 "32000 Hz",  "24000 Hz", "22050 Hz", "16000 Hz", "12000 Hz",
                                                 "11025 Hz",  "9600 Hz",  "8000 Hz"};

class DigitalPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES | ICC_BAR_CLASSES};
        ::InitCommonControlsEx(&controls);
        ::SetCursorPos(1270, 1010);
        std::string error;
        ASSERT_TRUE(card.Open(nullptr, &error)) << error;
        found = ReadState();
        // Every test starts on the internal clock at 48000 Hz, unlocked, the S/PDIF
        // output off and fed by wave, the optical input unmonitored, no S/PDIF signal.
        WriteState({0, 0, 0, 48000, 2, 0, 0});
        FeedSpdifInput(0);
    }

    void TearDown() override
    {
        sheet.reset();
        if (found) {
            WriteState(*found); // the card host serves other tests too
            FeedSpdifInput(0);
        }
    }

    struct CardState {
        uint32_t clock, locked, spdifConfig, rate, spdifSource, digitalIn, out0;
    };

    std::optional<CardState> ReadState()
    {
        CSndHw& c = card.Card();
        return CardState{Get(c, &CSndHw::GetSetClockSource), Get(c, &CSndHw::GetSetSRLocked),
                         Get(c, &CSndHw::GetSetSPDIFConfig),  Get(c, &CSndHw::GetSetSampleRate),
                         Get(c, &CSndHw::GetSetSPDIFSource),  Get(c, &CSndHw::GetSetDigInSource),
                         Get(c, &CSndHw::GetSetOut0Source)};
    }

    // The rate on the internal clock and unlocked: either would keep it from being set.
    void WriteState(const CardState& state)
    {
        CSndHw& c = card.Card();
        Set(c, &CSndHw::GetSetClockSource, 0);
        Set(c, &CSndHw::GetSetSRLocked, 0);
        Set(c, &CSndHw::GetSetSPDIFConfig, state.spdifConfig);
        Set(c, &CSndHw::GetSetSampleRate, state.rate);
        Set(c, &CSndHw::GetSetSRLocked, state.locked);
        Set(c, &CSndHw::GetSetClockSource, state.clock);
        Set(c, &CSndHw::GetSetSPDIFSource, state.spdifSource);
        Set(c, &CSndHw::GetSetDigInSource, state.digitalIn);
        Set(c, &CSndHw::GetSetOut0Source, state.out0);
    }

    // The page in a sheet of its own; its timer then runs, and is taken over by the test.
    void Show()
    {
        page = std::make_unique<CKRV5PageDigital>(card.Model());
        sheet = std::make_unique<PageSheet>(*page);
        ASSERT_NE(page->GetSafeHwnd(), nullptr);
        ASSERT_EQ(page->RefreshTimer(), CKRV5PageDigital::kRefreshTimerId);
        ASSERT_TRUE(::KillTimer(page->m_hWnd, CKRV5PageDigital::kRefreshTimerId)) << "the page's timer runs";
    }

    void Tick() { ::SendMessageA(page->m_hWnd, WM_TIMER, CKRV5PageDigital::kRefreshTimerId, 0); }
    HWND Item(int id) const { return ::GetDlgItem(page->m_hWnd, id); }
    bool Checked(int id) const { return ::SendMessageA(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    bool Enabled(int id) const { return ::IsWindowEnabled(Item(id)) != FALSE; }
    std::string Text(int id) const { return TextOf(*page, id); }

    void Click(int id)
    {
        ::SendMessageA(Item(id), BM_CLICK, 0, 0);
        PumpPending();
    }

    // The user picks an entry of the rate list.
    void ChooseRate(const std::string& text)
    {
        const HWND list = Item(IDC_SAMPLE_RATE_LIST);
        const LRESULT index = ::SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(text.c_str()));
        ASSERT_GE(index, 0) << text << " is not in the list";
        ::SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        ::SendMessageA(page->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_SAMPLE_RATE_LIST, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(list));
        PumpPending();
    }

    CardPages card;
    std::optional<CardState> found;
    std::unique_ptr<CKRV5PageDigital> page;
    std::unique_ptr<PageSheet> sheet;
};

TEST_F(DigitalPageTest, TheRateListHoldsSixRatesWithTheSpdifOutputOnAndThirteenWithItOff)
{
    CSndHw& c = card.Card();
    Set(c, &CSndHw::GetSetSPDIFConfig, kSpdifOn);
    Show();
    EXPECT_EQ(ListTexts(Item(IDC_SAMPLE_RATE_LIST)), kSixRates);
    EXPECT_EQ(SelectedText(Item(IDC_SAMPLE_RATE_LIST)), "48000 Hz");
    EXPECT_TRUE(Checked(IDC_SPDIF_ENABLE));
    EXPECT_TRUE(Enabled(IDC_SPDIF_COPYRIGHT));
    EXPECT_TRUE(Enabled(IDC_SPDIF_NON_AUDIO));

    // The flags go to the card as one word; the output off takes them out of reach
    // and brings the slow rates into the list, the rate staying selected.
    struct Step {
        int click;
        uint32_t config;
        const std::vector<std::string>* rates;
    };
    for (const Step& step : {Step{IDC_SPDIF_COPYRIGHT, kSpdifOn | 0x4, &kSixRates},
                             Step{IDC_SPDIF_NON_AUDIO, kSpdifOn | 0x6, &kSixRates},
                             Step{IDC_SPDIF_ENABLE, 0x6, &kThirteenRates},
                             Step{IDC_SPDIF_ENABLE, kSpdifOn | 0x6, &kSixRates},
                             Step{IDC_SPDIF_COPYRIGHT, kSpdifOn | 0x2, &kSixRates}}) {
        SCOPED_TRACE(testing::Message() << "click " << step.click);
        Click(step.click);
        EXPECT_EQ(Get(c, &CSndHw::GetSetSPDIFConfig), step.config);
        EXPECT_EQ(ListTexts(Item(IDC_SAMPLE_RATE_LIST)), *step.rates);
        EXPECT_EQ(SelectedText(Item(IDC_SAMPLE_RATE_LIST)), "48000 Hz");
        const bool on = (step.config & kSpdifOn) != 0;
        EXPECT_EQ(Checked(IDC_SPDIF_ENABLE), on);
        EXPECT_EQ(Enabled(IDC_SPDIF_COPYRIGHT), on);
        EXPECT_EQ(Enabled(IDC_SPDIF_NON_AUDIO), on);
        EXPECT_EQ(Checked(IDC_SPDIF_COPYRIGHT), (step.config & 0x4) != 0);
        EXPECT_EQ(Checked(IDC_SPDIF_NON_AUDIO), (step.config & 0x2) != 0);
    }
}

TEST_F(DigitalPageTest, EachSourceControlReachesTheCardAndTheCardsStateComesBack)
{
    CSndHw& c = card.Card();
    Show();
    EXPECT_TRUE(Checked(IDC_SPDIF_SOURCE_WAVE));
    EXPECT_TRUE(Checked(IDC_DIGITAL_IN_OPTICAL));
    EXPECT_FALSE(Checked(IDC_DIGIN_MONITOR));
    EXPECT_TRUE(Checked(IDC_CLOCK_INTERNAL));

    struct Case {
        int click;
        Setting<int> wide;            // the S/PDIF source and output pair 0 take an int flag
        Setting<unsigned char> narrow; // the others a byte
        uint32_t value;
    };
    const Case cases[] = {
        {IDC_SPDIF_SOURCE_DIGITAL_IN, &CSndHw::GetSetSPDIFSource, nullptr, 0},
        {IDC_SPDIF_SOURCE_ANALOG_IN, &CSndHw::GetSetSPDIFSource, nullptr, 1},
        {IDC_SPDIF_SOURCE_WAVE, &CSndHw::GetSetSPDIFSource, nullptr, 2},
        {IDC_DIGITAL_IN_CD, nullptr, &CSndHw::GetSetDigInSource, 1},
        {IDC_DIGITAL_IN_OPTICAL, nullptr, &CSndHw::GetSetDigInSource, 0},
        {IDC_DIGIN_MONITOR, &CSndHw::GetSetOut0Source, nullptr, 2},
        {IDC_DIGIN_MONITOR, &CSndHw::GetSetOut0Source, nullptr, 0},
        {IDC_CLOCK_EXTERNAL, nullptr, &CSndHw::GetSetClockSource, 1},
        {IDC_CLOCK_INTERNAL, nullptr, &CSndHw::GetSetClockSource, 0},
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(testing::Message() << "click " << step.click << ", value " << step.value);
        Click(step.click);
        EXPECT_EQ(step.wide != nullptr ? Get(c, step.wide) : Get(c, step.narrow), step.value);
        // Internal clock: the list takes rates; external: it only shows the rate.
        EXPECT_EQ(Enabled(IDC_SAMPLE_RATE_LIST), Checked(IDC_CLOCK_INTERNAL));
    }

    // Another program's changes show when the page is read again (as on activation).
    Set(c, &CSndHw::GetSetSPDIFSource, 1);
    Set(c, &CSndHw::GetSetDigInSource, 1);
    Set(c, &CSndHw::GetSetOut0Source, 2);
    Set(c, &CSndHw::GetSetClockSource, 1);
    page->RefreshPage();
    EXPECT_TRUE(Checked(IDC_SPDIF_SOURCE_ANALOG_IN));
    EXPECT_FALSE(Checked(IDC_SPDIF_SOURCE_WAVE));
    EXPECT_TRUE(Checked(IDC_DIGITAL_IN_CD));
    EXPECT_FALSE(Checked(IDC_DIGITAL_IN_OPTICAL));
    EXPECT_TRUE(Checked(IDC_DIGIN_MONITOR));
    EXPECT_TRUE(Checked(IDC_CLOCK_EXTERNAL));
    EXPECT_FALSE(Checked(IDC_CLOCK_INTERNAL));
    EXPECT_FALSE(Enabled(IDC_SAMPLE_RATE_LIST));
}

TEST_F(DigitalPageTest, RatesAreChosenAroundTheIpVoiceLockAndARefusedRateShowsTheCardsAgain)
{
    CSndHw& c = card.Card();
    Show();
    const HWND list = Item(IDC_SAMPLE_RATE_LIST);
    ChooseRate("96000 Hz");
    EXPECT_EQ(Get(c, &CSndHw::GetSetSampleRate), 96000u);

    // IP Voice: 48000 Hz, locked.
    Click(IDC_IP_VOICE);
    EXPECT_EQ(Get(c, &CSndHw::GetSetSampleRate), 48000u);
    EXPECT_EQ(Get(c, &CSndHw::GetSetSRLocked), 1u);
    EXPECT_EQ(SelectedText(list), "48000 Hz");
    // A rate chosen while locked goes through, and the lock stays.
    ChooseRate("44100 Hz");
    EXPECT_EQ(Get(c, &CSndHw::GetSetSampleRate), 44100u);
    EXPECT_EQ(Get(c, &CSndHw::GetSetSRLocked), 1u);
    EXPECT_TRUE(Checked(IDC_IP_VOICE));
    // Cleared, it only unlocks.
    Click(IDC_IP_VOICE);
    EXPECT_EQ(Get(c, &CSndHw::GetSetSRLocked), 0u);
    EXPECT_EQ(Get(c, &CSndHw::GetSetSampleRate), 44100u);
    // Locked by another program: the next tick shows it.
    Set(c, &CSndHw::GetSetSRLocked, 1);
    Tick();
    EXPECT_TRUE(Checked(IDC_IP_VOICE));
    Set(c, &CSndHw::GetSetSRLocked, 0);

    // With the S/PDIF input as the clock the card takes no other rate: the list
    // goes back to the card's rate at once.
    Set(c, &CSndHw::GetSetClockSource, 1);
    ChooseRate("88200 Hz");
    EXPECT_EQ(Get(c, &CSndHw::GetSetSampleRate), 44100u);
    EXPECT_EQ(SelectedText(list), "44100 Hz");
}

TEST_F(DigitalPageTest, TheExternalClockFollowsTheMeasuredRateAtEachTickInTheLanguagesFormat)
{
    CSndHw& c = card.Card();
    Show();
    // The card measures its S/PDIF input continuously; a loaded machine has been seen to
    // give one early reading of 1 Hz without a signal, so a few ticks may pass first.
    for (int tick = 0; tick < 5 && Text(IDC_EXTERNAL_RATE) != "0.000 kHz"; ++tick) {
        Tick();
    }
    EXPECT_EQ(Text(IDC_EXTERNAL_RATE), "0.000 kHz") << "nothing measured with the internal clock";
    Click(IDC_CLOCK_EXTERNAL);
    ASSERT_EQ(Get(c, &CSndHw::GetSetClockSource), 1u);
    EXPECT_FALSE(Enabled(IDC_SAMPLE_RATE_LIST));

    // The S/PDIF output needs at least 32 kHz: its switch follows the measured rate.
    struct Case {
        uint32_t feed;
        const char* shown;
        bool spdifSwitch;
    };
    for (const Case& step : {Case{44100, "44.100 kHz", true}, Case{22050, "22.050 kHz", false},
                             Case{32000, "32.000 kHz", true}}) {
        SCOPED_TRACE(step.shown);
        FeedSpdifInput(step.feed);
        ASSERT_TRUE(WaitForExternalRate(c, step.feed)) << "the card measured " << ExternalRate(c);
        EXPECT_NE(Text(IDC_EXTERNAL_RATE), step.shown) << "shown before the tick";
        Tick();
        EXPECT_EQ(Text(IDC_EXTERNAL_RATE), step.shown);
        EXPECT_EQ(Enabled(IDC_SPDIF_ENABLE), step.spdifSwitch);
        // The list stays disabled and shows the card's rate, which the measurement set.
        EXPECT_FALSE(Enabled(IDC_SAMPLE_RATE_LIST));
        EXPECT_EQ(SelectedText(Item(IDC_SAMPLE_RATE_LIST)), std::to_string(step.feed) + " Hz");
    }

    // In German the decimal separator is a comma; the captions change, IP Voice keeps its.
    card.MutableHost().MutableLanguages().SetLanguage(1031);
    ::SendMessageA(page->m_hWnd, WM_LANGUAGE_CHANGED, 1031, 0);
    Tick();
    EXPECT_EQ(Text(IDC_EXTERNAL_RATE), "32,000 kHz");
    EXPECT_EQ(Text(IDC_SPDIF_ENABLE), "SPDIF aktiv");
    EXPECT_EQ(Text(IDC_IP_VOICE), "IP Voice");
    card.MutableHost().MutableLanguages().SetLanguage(PageHostStub::kEnglish);

    // Back on the internal clock the card stops measuring.
    Click(IDC_CLOCK_INTERNAL);
    ASSERT_TRUE(WaitForExternalRate(c, 0));
    Tick();
    EXPECT_EQ(Text(IDC_EXTERNAL_RATE), "0.000 kHz");
    EXPECT_TRUE(Enabled(IDC_SAMPLE_RATE_LIST));
    EXPECT_TRUE(Enabled(IDC_SPDIF_ENABLE));
}

TEST_F(DigitalPageTest, WhileTheRateListIsDroppedDownTheTimerLeavesThePageAlone)
{
    CSndHw& c = card.Card();
    Show();
    const HWND list = Item(IDC_SAMPLE_RATE_LIST);
    ::SendMessageA(list, CB_SHOWDROPDOWN, TRUE, 0);
    PumpPending();
    ASSERT_TRUE(::SendMessageA(list, CB_GETDROPPEDSTATE, 0, 0));
    Set(c, &CSndHw::GetSetSampleRate, 96000);
    Tick();
    EXPECT_EQ(SelectedText(list), "48000 Hz");

    ::SendMessageA(list, CB_SHOWDROPDOWN, FALSE, 0);
    PumpPending();
    EXPECT_EQ(Get(c, &CSndHw::GetSetSampleRate), 96000u) << "closing the list chose nothing";
    Tick();
    EXPECT_EQ(SelectedText(list), "96000 Hz");
}

TEST_F(DigitalPageTest, TheTimerRunsOnlyWhileThePageIsTheVisibleTab)
{
    CKRV5PageDigital digital(card.Model());
    CKRV5PageRecord record(card.Model());
    CCoolPropertySheet twoPages(TEXT("Two pages"));
    twoPages.AddPage(&record);
    twoPages.AddPage(&digital);
    ASSERT_TRUE(twoPages.Create());
    PumpPending();
    twoPages.SetActivePage(1);
    PumpPending();
    EXPECT_EQ(digital.RefreshTimer(), CKRV5PageDigital::kRefreshTimerId);
    twoPages.SetActivePage(0);
    PumpPending();
    EXPECT_EQ(digital.RefreshTimer(), 0u);
    EXPECT_FALSE(::KillTimer(digital.m_hWnd, CKRV5PageDigital::kRefreshTimerId)) << "stopped, not forgotten";
    twoPages.SetActivePage(1);
    PumpPending();
    EXPECT_EQ(digital.RefreshTimer(), CKRV5PageDigital::kRefreshTimerId);
    twoPages.DestroyWindow();
    PumpPending();
    EXPECT_EQ(digital.RefreshTimer(), 0u);
}

// The App Paths key of the Wine prefix names this build's folder, where the control
// panel lives (the ctest fixture registers it).
TEST_F(DigitalPageTest, TheAsioButtonStartsTheControlPanel)
{
    Show();
    Click(IDC_ASIO);
    HWND window = nullptr;
    const DWORD start = ::GetTickCount();
    while ((window = ::FindWindowA(nullptr, "KRV5 Asio Control Panel")) == nullptr &&
           ::GetTickCount() - start < 30000) {
        PumpPending();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT); // another process's window
    }
    ASSERT_NE(window, nullptr) << "no control panel within 30 s";
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    const HANDLE program = ::OpenProcess(SYNCHRONIZE, FALSE, process);
    ::PostMessageA(window, WM_CLOSE, 0, 0);
    if (program != nullptr) {
        EXPECT_EQ(::WaitForSingleObject(program, 30000), WAIT_OBJECT_0) << "the control panel did not close";
        ::CloseHandle(program);
    }
}

// A card that does not answer: nothing can be read, so nothing is shown or changed.
TEST(DigitalPageWithoutCard, ShowsNothingItCannotReadAndSurvivesEveryControl)
{
    CSndHw absent(INVALID_HANDLE_VALUE, 0);
    PageHostStub host(0x1145, 0, &absent);
    CKRV5PageDigital page(nullptr);
    const PageSheet sheet(page);
    const HWND list = ::GetDlgItem(page.m_hWnd, IDC_SAMPLE_RATE_LIST);
    EXPECT_EQ(::SendMessageA(list, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(TextOf(page, IDC_EXTERNAL_RATE), "0");
    for (int id : {IDC_CLOCK_EXTERNAL, IDC_IP_VOICE, IDC_SPDIF_ENABLE, IDC_SPDIF_SOURCE_ANALOG_IN, IDC_DIGITAL_IN_CD,
                   IDC_DIGIN_MONITOR}) {
        ::SendMessageA(::GetDlgItem(page.m_hWnd, id), BM_CLICK, 0, 0);
    }
    ::SendMessageA(page.m_hWnd, WM_TIMER, CKRV5PageDigital::kRefreshTimerId, 0);
    PumpPending();
    EXPECT_EQ(TextOf(page, IDC_EXTERNAL_RATE), "0");
}

} // namespace
} // namespace pagetest

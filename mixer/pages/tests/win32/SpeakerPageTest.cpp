// The Speaker page under Wine against a krv5-card (KRV5_CARD names it), in a prefix
// whose sound device is the card: the configurations each board offers, the test
// buttons of each configuration, the front jack and the 3D sound on the card, the
// restart button's life, and test tones that come out of the simulated DAC. What the
// speaker test asks of DirectSound (device, formats, speakers, the driver property) is
// seen through a recording seam that passes every call on to Wine's DirectSound.
//
// The card's wire records first: COM's headers define "interface" as a keyword.
#include "transport/CardAddress.h"
#include "transport/ControlClient.h"

#include "mixer/app/ControlPanelSettings.h"
#include "mixer/app/LanguageMessages.h"
#include "mixer/model/tests/win32/MessagePump.h"
#include "mixer/pages/KRV5PageSettings.h"
#include "mixer/pages/SpeakerTest.h"
#include "mixer/pages/tests/win32/CardPages.h"
#include "mixer/resources/Resource.h"
#include "mixer/toolkit/CoolPropertySheet.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <mmreg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace pagetest {
namespace {

using krv5model::test::PumpPending;
using krv5model::test::PumpUntil;

// The sheet opens the speaker test with this name. The tone test also finds the card's device by
// searching the test's device descriptions for this text.
constexpr char kCardDevice[] = "Vantrel Wave";
// The property set that the tests expect in the last driver property set at each refresh, with id
// 16, value 1 and no instance data.
constexpr GUID kSensauraSet = {0x24A4A6C0, 0x900D, 0x11D1, {0xB9, 0xD1, 0xD9, 0xD0, 0x9B, 0xDE, 0x7E, 0x20}};
// The board's card index, passed to QueryBoard and TakeDacOutput.
constexpr uint32_t kCard = 0;
// A twentieth of a second of the test sound's loud part.
constexpr size_t kLoudFrames = 2205;
// The upper bound, in milliseconds, that PumpUntil is given in DacPlaysLoud and DacEnds.
constexpr DWORD kDacWaitMs = 60000;

std::string ExeBeside(const char* name)
{
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, sizeof path);
    const std::string folder(path);
    // Keeps the executable's path up to and including its last slash or backslash. With neither
    // present, find_last_of gives npos, npos + 1 wraps to 0, and only the name is returned.
    return folder.substr(0, folder.find_last_of("\\/") + 1) + name;
}

// What the speaker test asked of DirectSound; every call goes on to Wine's.
class RecordingSound : public CSystemSpeakerSound {
public:
    struct Buffer {
        DWORD flags;
        DWORD bytes;
        WORD tag;
        WORD channels;
        DWORD channelMask; // 0 for a format that names none
    };
    struct Property {
        GUID set;
        ULONG id;
        DWORD value;
        ULONG instanceSize;
    };

    std::vector<GUID> devices; // each creation's device (zero: the default)
    std::vector<Buffer> buffers;
    // The formats asked of the primary buffer through SetFormat, in call order; flags and bytes
    // are left 0 for these.
    std::vector<Buffer> primaryFormats;
    std::vector<Property> properties;
    // A sound system that does not take 7.1 speakers.
    bool refuse7Point1 = false;

    HRESULT Create(const GUID* device, IDirectSound** sound) override
    {
        devices.push_back(device != nullptr ? *device : GUID{});
        return CSystemSpeakerSound::Create(device, sound);
    }
    HRESULT CreateBuffer(IDirectSound* sound, const DSBUFFERDESC& description, IDirectSoundBuffer** buffer) override
    {
        // Primary-buffer creations are left out, so buffers holds only the tones. The primary's
        // format is seen through SetFormat instead.
        if ((description.dwFlags & DSBCAPS_PRIMARYBUFFER) == 0) {
            buffers.push_back(Describe(description.dwFlags, description.dwBufferBytes, description.lpwfxFormat));
        }
        return CSystemSpeakerSound::CreateBuffer(sound, description, buffer);
    }
    HRESULT SetFormat(IDirectSoundBuffer* primary, const WAVEFORMATEX& format) override
    {
        primaryFormats.push_back(Describe(0, 0, &format));
        return CSystemSpeakerSound::SetFormat(primary, format);
    }
    HRESULT SetSpeakerConfig(IDirectSound* sound, DWORD config) override
    {
        // DSSPEAKER_CONFIG keeps only the low byte, so a 7.1 value carrying geometry bits is still
        // refused. A refused call never reaches Wine's DirectSound.
        if (refuse7Point1 && DSSPEAKER_CONFIG(config) == DSSPEAKER_7POINT1) {
            return DSERR_INVALIDPARAM;
        }
        return CSystemSpeakerSound::SetSpeakerConfig(sound, config);
    }
    HRESULT SetProperty(IDirectSoundBuffer* buffer, REFGUID set, ULONG id, void* instance, ULONG instanceSize,
                        void* value, ULONG valueSize) override
    {
        DWORD number = 0;
        // At most four bytes are copied, so a short value is never read past its end. A value of
        // any size other than a DWORD is recorded as 0xFFFFFFFF, which lets the tests tell it
        // apart.
        std::memcpy(&number, value, std::min<ULONG>(valueSize, sizeof number));
        properties.push_back({set, id, valueSize == sizeof number ? number : 0xFFFFFFFF, instanceSize});
        return CSystemSpeakerSound::SetProperty(buffer, set, id, instance, instanceSize, value, valueSize);
    }

    // Clears every record but keeps refuse7Point1, so a test can look at only the calls that one
    // step made.
    void Forget()
    {
        devices.clear();
        buffers.clear();
        primaryFormats.clear();
        properties.clear();
    }

private:
    static Buffer Describe(DWORD flags, DWORD bytes, const WAVEFORMATEX* format)
    {
        Buffer buffer = {flags, bytes, 0, 0, 0};
        if (format != nullptr) {
            buffer.tag = format->wFormatTag;
            buffer.channels = format->nChannels;
            // The mask is read only when cbSize covers the 22 extensible bytes after the base
            // header. Otherwise it stays 0, as it does for plain PCM.
            if (format->wFormatTag == WAVE_FORMAT_EXTENSIBLE && format->cbSize >= 22) {
                buffer.channelMask = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format)->dwChannelMask;
            }
        }
        return buffer;
    }
};

// The sheet opens the speaker test as the program's does and gives it to the page.
class SpeakerSheet : public CCoolPropertySheet {
public:
    SpeakerSheet(CSpeakerTest& test, std::string sound) : CCoolPropertySheet(TEXT("Speaker page")), m_test(test), m_sound(std::move(sound)) {}
    BOOL OnInitDialog() override
    {
        // Neither the device nor the sound result is checked, so the sheet still initialises when
        // the sound file is missing or damaged; the last test relies on this.
        m_test.OpenDevice(m_hWnd, kCardDevice);
        m_test.LoadTestSound(m_sound.c_str());
        return CCoolPropertySheet::OnInitDialog();
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The page finds the speaker test by sending this message to its sheet, and the pointer
        // comes back as the result. Show then checks that the page got this very object.
        if (message == WM_QUERY_SPEAKER_TEST) {
            return reinterpret_cast<LRESULT>(&m_test);
        }
        return CCoolPropertySheet::WindowProc(message, wParam, lParam);
    }

private:
    CSpeakerTest& m_test;
    std::string m_sound;
};

// The restart's steps, noted; each answers what the test chose.
class RecordingRestart final : public ISystemRestart {
public:
    // Returned as the Win32 code of each step, where 0 means success. The restart test sets
    // ERROR_NOT_ALL_ASSIGNED here to see the refusal shown.
    DWORD privilegeAnswer = 0;
    DWORD restartAnswer = 0;
    int privilegeCalls = 0;
    int restartCalls = 0;
    DWORD EnableShutdownPrivilege() override
    {
        ++privilegeCalls;
        return privilegeAnswer;
    }
    DWORD Restart() override
    {
        ++restartCalls;
        return restartAnswer;
    }
};

// The real page with its message boxes answered by the test.
class TestPage : public CKRV5PageSettings {
public:
    using CKRV5PageSettings::CKRV5PageSettings;
    struct Shown {
        std::string text;
        UINT type;
    };
    std::vector<Shown> shown;
    // Every message box is answered with this value, IDNO until a test changes it, so no box ever
    // waits for a person.
    int answer = IDNO;

protected:
    int ShowMessage(LPCSTR text, UINT type) override
    {
        shown.push_back({text, type});
        return answer;
    }
};

// Loud frames on any DAC channel: the test sound peaks at half of full scale.
bool IsLoud(const transport::CapturedBlock& block, size_t frame)
{
    for (uint32_t channel = 0; channel < block.channels; ++channel) {
        // The 32-bit sample is divided by 65536 to bring it to 16-bit scale. There, 3000 is under
        // a tenth of full scale and well below the test sound's half-scale peak.
        const auto sample = static_cast<int32_t>(block.samples[frame * block.channels + channel]) / 65536;
        if (std::abs(sample) > 3000) {
            return true;
        }
    }
    return false;
}

class SpeakerPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES | ICC_BAR_CLASSES};
        ::InitCommonControlsEx(&controls);
        ::SetCursorPos(1270, 1010);
        std::string error;
        // Each test starts with the card's pages open and a control connection to the board. A
        // failed assertion here ends the test before Show runs.
        ASSERT_TRUE(card.Open(nullptr, &error)) << error;
        board = transport::ControlClient::Connect(transport::CardAddressFromEnvironment(), &error);
        ASSERT_TRUE(board) << error;
        // Settings go under a key of this process's own in the current user, so parallel runs
        // never share stored configurations. TearDown deletes the whole tree.
        m_key = "Software\\krv5-tests\\SpeakerPage-" + std::to_string(::GetCurrentProcessId()) + "\\";
        unsigned long value = 0;
        // The card's 3D-sound value is read with flag 0 and written back in TearDown with flag 1,
        // because the restart test toggles it.
        card.Card().GetSetEnableSensaura(&value, 0);
        m_sound3dBefore = value;
    }
    void TearDown() override
    {
        // The sheet goes first because it was given a pointer to the page. Pumping after both lets
        // the windows' last messages run before the card value is restored.
        sheet.reset();
        page.reset();
        PumpPending();
        unsigned long value = m_sound3dBefore;
        card.Card().GetSetEnableSensaura(&value, 1);
        ::RegDeleteTreeA(HKEY_CURRENT_USER, m_key.c_str());
    }

    // The page in its sheet over a speaker test of the given sound file.
    void Show(const std::string& soundFile = ExeBeside("KRTest.wav"))
    {
        // Both roots are the current user with the per-process key, so the page stores its
        // settings where StoredChannelConfig reads and TearDown deletes.
        page = std::make_unique<TestPage>(card.Model(), SettingsRoots{HKEY_CURRENT_USER, HKEY_CURRENT_USER, m_key});
        // The page keeps only this pointer, so restart must outlive it. TearDown resets the page
        // first, and restart is declared before the page.
        page->SetRestart(&restart);
        sheet = std::make_unique<SpeakerSheet>(test, soundFile);
        sheet->AddPage(page.get());
        ASSERT_TRUE(sheet->Create());
        ::SetWindowPos(sheet->GetSafeHwnd(), HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        // After the queued creation work has run, the page must have asked its sheet for the
        // speaker test and got this fixture's.
        PumpPending();
        ASSERT_EQ(page->SpeakerTest(), &test);
    }

    std::vector<std::string> Configurations() const
    {
        std::vector<std::string> texts;
        const HWND list = ::GetDlgItem(page->m_hWnd, IDC_SPEAKER_CONFIG);
        const int count = static_cast<int>(::SendMessageA(list, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[128] = {};
            ::SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            texts.emplace_back(text);
        }
        return texts;
    }
    DWORD SelectedConfiguration() const
    {
        const HWND list = ::GetDlgItem(page->m_hWnd, IDC_SPEAKER_CONFIG);
        const LRESULT item = ::SendMessageA(list, CB_GETCURSEL, 0, 0);
        // With nothing selected, CB_GETCURSEL gives CB_ERR (-1), which is reported here as 0.
        return item < 0 ? 0 : static_cast<DWORD>(::SendMessageA(list, CB_GETITEMDATA, item, 0));
    }
    // As a person picks it: the item selected, then the list's notice.
    void Choose(DWORD mode)
    {
        const HWND list = ::GetDlgItem(page->m_hWnd, IDC_SPEAKER_CONFIG);
        const int count = static_cast<int>(::SendMessageA(list, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // Items are matched by the speaker mode stored as their data, not by their text, so
            // Choose works in any language.
            if (static_cast<DWORD>(::SendMessageA(list, CB_GETITEMDATA, i, 0)) == mode) {
                ::SendMessageA(list, CB_SETCURSEL, i, 0);
                ::SendMessageA(page->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_SPEAKER_CONFIG, CBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(list));
                PumpPending();
                return;
            }
        }
        // A mode the page does not offer is recorded as a failure, but the test carries on.
        ADD_FAILURE() << "no configuration " << mode << " in the list";
    }
    // The speakers whose test buttons are shown.
    DWORD ShownSpeakers() const
    {
        DWORD shown = 0;
        // ORs together the speaker bits of the buttons whose own WS_VISIBLE style is set. The
        // style is read directly, so the result does not depend on whether the sheet itself is
        // showing.
        for (const auto& button : CKRV5PageSettings::kTestButtons) {
            if ((::GetWindowLongA(::GetDlgItem(page->m_hWnd, button.id), GWL_STYLE) & WS_VISIBLE) != 0) {
                shown |= button.speaker;
            }
        }
        return shown;
    }
    bool Shown(int id) const { return (::GetWindowLongA(::GetDlgItem(page->m_hWnd, id), GWL_STYLE) & WS_VISIBLE) != 0; }
    bool Enabled(int id) const { return ::IsWindowEnabled(::GetDlgItem(page->m_hWnd, id)) != FALSE; }
    bool Checked(int id) const { return ::SendMessageA(::GetDlgItem(page->m_hWnd, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void Click(int id)
    {
        ::SendMessageA(::GetDlgItem(page->m_hWnd, id), BM_CLICK, 0, 0);
        PumpPending();
    }
    DWORD StoredChannelConfig() const
    {
        DWORD value = 0;
        DWORD size = sizeof value;
        const std::string key = m_key + RegistryNames::kSensauraSpeakerKey;
        // 0xFFFFFFFF stands for a value that is missing or is not a DWORD, and no expected mask
        // equals it.
        return ::RegGetValueA(HKEY_CURRENT_USER, key.c_str(), RegistryNames::kChannelConfig, RRF_RT_REG_DWORD, nullptr,
                              &value, &size) == ERROR_SUCCESS
                   ? value
                   : 0xFFFFFFFF;
    }
    template <class SetFlag>
    unsigned long CardValue(unsigned long (CSndHw::*member)(unsigned long*, SetFlag))
    {
        // Starts at 0xFFFF so that a getter which writes nothing shows up as a mismatch rather
        // than as 0. The argument 0 asks the member to read.
        unsigned long value = 0xFFFF;
        (card.Card().*member)(&value, 0);
        return value;
    }

    bool PlaybackEngineRuns()
    {
        std::string report;
        // A failed query counts as not running, and DacEnds then takes the sound as ended.
        return board->QueryBoard(kCard, &report).Succeeded() &&
               report.find("multichannel playback: running") != std::string::npos;
    }
    // What the DAC played before now is of no interest.
    void DrainDac()
    {
        transport::CapturedBlock block;
        do {
            // Takes blocks until one comes back empty. A failed take stops the test.
            ASSERT_TRUE(board->TakeDacOutput(kCard, 0, &block).Succeeded());
        } while (block.Frames() > 0);
    }
    // Pumps the page's messages while the DAC plays until it has played `frames` loud
    // frames (true) or a minute passed. The card plays in its own time; a loaded
    // machine only makes it come later.
    bool DacPlaysLoud(size_t frames)
    {
        size_t loud = 0;
        transport::CapturedBlock block;
        return PumpUntil(
            [&] {
                if (!board->TakeDacOutput(kCard, 0, &block).Succeeded()) {
                    return false;
                }
                // Loud frames are counted across all blocks, not in a row, so gaps in the tone
                // never reset the count.
                for (size_t f = 0; f < block.Frames(); ++f) {
                    loud += IsLoud(block, f) ? 1 : 0;
                }
                return loud >= frames;
            },
            kDacWaitMs);
    }
    // Until the DAC has played `frames` quiet frames in a row or the card's playback
    // engine stopped (the DAC then plays nothing more), within a minute.
    bool DacEnds(size_t frames)
    {
        size_t quiet = 0;
        transport::CapturedBlock block;
        return PumpUntil(
            [&] {
                if (!board->TakeDacOutput(kCard, 0, &block).Succeeded()) {
                    return false;
                }
                for (size_t f = 0; f < block.Frames(); ++f) {
                    // Any loud frame restarts the run. For example, DacEnds(22050) needs 22050
                    // quiet frames in a row, across as many blocks as that takes.
                    quiet = IsLoud(block, f) ? 0 : quiet + 1;
                }
                return quiet >= frames || !PlaybackEngineRuns();
            },
            kDacWaitMs);
    }

    // Declared before the test and the page, so it is destroyed after them. The page is built over
    // card.Model().
    CardPages card;
    std::unique_ptr<transport::ControlClient> board;
    RecordingSound sound;
    // The speaker test sends its DirectSound calls through sound, which is declared just above it
    // so that it outlives the test.
    CSpeakerTest test{&sound};
    RecordingRestart restart;
    std::unique_ptr<TestPage> page;
    std::unique_ptr<SpeakerSheet> sheet;

private:
    std::string m_key;
    unsigned long m_sound3dBefore = 0;
};

// The list's English texts, in the order a 7.1 board offers them. The 5.1 board's list is this
// list without its first entry.
const std::vector<std::string> kAllConfigurations = {"7.1 Mode (8 Speakers)", "5.1 Mode (6 Speakers)",
                                                     "Quad Mode (4 Speakers)", "Stereo (2 Speakers)", "Headphone"};

TEST_F(SpeakerPage, TheBoardAndTheSoundSystemDecideTheConfigurationsOffered)
{
    // The sound system was left on 7.1, which the 5.1 board cannot offer.
    Show();
    // Applies 7.1 directly to the sound system, the way another program could leave it, and then
    // refreshes the page so it reads the value back.
    ASSERT_TRUE(SUCCEEDED(test.ApplySpeakerMode(DSSPEAKER_7POINT1)));
    page->RefreshPage();
    const std::vector<std::string> fivePointOne(kAllConfigurations.begin() + 1, kAllConfigurations.end());
    if (card.SevenOne()) {
        EXPECT_EQ(Configurations(), kAllConfigurations);
        EXPECT_EQ(SelectedConfiguration(), DWORD(DSSPEAKER_7POINT1));
        EXPECT_EQ(ShownSpeakers(), 0xFFu);
        // A sound system that refuses 7.1 loses the entry at the next refresh.
        sound.refuse7Point1 = true;
        // The refusal takes effect in the refresh that follows this choice, which removes 7.1 from
        // the list.
        Choose(DSSPEAKER_5POINT1);
        EXPECT_EQ(Configurations(), fivePointOne);
    } else {
        EXPECT_EQ(Configurations(), fivePointOne);
        EXPECT_EQ(test.QuerySpeakerMode(), DWORD(DSSPEAKER_5POINT1)) << "7.1 is turned into 5.1";
        EXPECT_EQ(SelectedConfiguration(), DWORD(DSSPEAKER_5POINT1));
    }
}

TEST_F(SpeakerPage, EachConfigurationShowsItsTestButtonsAndTellsThe3dComponentItsSpeakers)
{
    Show();
    struct Case {
        DWORD mode;
        DWORD shown;
        DWORD stored; // the 3D-audio component's speaker mask
    };
    // Each mode's shown buttons and stored mask are the same bits, so the 3D component gets
    // exactly the speakers the page offers. Headphones get the stereo pair.
    const Case cases[] = {{DSSPEAKER_5POINT1, 0x3F, 0x3F},
                          {DSSPEAKER_QUAD, 0x33, 0x33},
                          {DSSPEAKER_STEREO, 0x03, 0x03},
                          {DSSPEAKER_HEADPHONE, 0x03, 0x03},
                          {DSSPEAKER_7POINT1, 0xFF, 0xFF}};
    for (const Case& c : cases) {
        // 7.1 comes last and is tried only on a board that offers it.
        if (c.mode == DSSPEAKER_7POINT1 && !card.SevenOne()) {
            continue;
        }
        SCOPED_TRACE(c.mode);
        // Forgetting first makes properties.back() come from this choice's refresh rather than an
        // earlier one.
        sound.Forget();
        Choose(c.mode);
        EXPECT_EQ(test.QuerySpeakerMode(), c.mode);
        EXPECT_EQ(SelectedConfiguration(), c.mode);
        EXPECT_EQ(ShownSpeakers(), c.shown);
        EXPECT_EQ(StoredChannelConfig(), c.stored);
        ASSERT_FALSE(sound.properties.empty()) << "the driver property is set at every refresh";
        EXPECT_TRUE(IsEqualGUID(sound.properties.back().set, kSensauraSet));
        EXPECT_EQ(sound.properties.back().id, 16u);
        EXPECT_EQ(sound.properties.back().value, 1u);
        EXPECT_EQ(sound.properties.back().instanceSize, 0u);
        EXPECT_FALSE(test.IsActive()) << "the sound device is let go after each call";
    }
    // The surround configuration is shown as quad, with its four buttons.
    ASSERT_TRUE(SUCCEEDED(test.ApplySpeakerMode(DSSPEAKER_SURROUND)));
    page->RefreshPage();
    EXPECT_EQ(SelectedConfiguration(), DWORD(DSSPEAKER_QUAD));
    EXPECT_EQ(ShownSpeakers(), 0x33u);
    EXPECT_EQ(StoredChannelConfig(), 0x3u) << "the 3D component knows no surround layout";
}

TEST_F(SpeakerPage, ATestButtonPlaysItsSpeakersToneOnTheCardUntilItIsReleased)
{
    Show();
    Choose(DSSPEAKER_5POINT1);
    // The card's own device, chosen by its name.
    ASSERT_FALSE(sound.devices.empty());
    GUID cardDevice = {};
    // The last device whose description contains the card's name is taken as the card's.
    for (const CSpeakerTest::SoundDevice& device : test.Devices()) {
        if (std::strstr(device.description, kCardDevice) != nullptr) {
            cardDevice = device.guid;
        }
    }
    EXPECT_TRUE(IsEqualGUID(sound.devices.back(), cardDevice));
    EXPECT_TRUE(IsEqualGUID(test.Device(), cardDevice));

    // Draining first means the loud frames counted later come from this tone. Forgetting means the
    // records hold only this click's calls.
    DrainDac();
    sound.Forget();
    Click(IDC_TEST_CENTER);
    EXPECT_TRUE(Checked(IDC_TEST_CENTER));
    EXPECT_TRUE(test.IsChannelPlaying(CSpeakerTest::kFrontCenter));
    // The primary buffer is asked for one channel, front left, at 44100 Hz.
    ASSERT_FALSE(sound.primaryFormats.empty());
    EXPECT_EQ(sound.primaryFormats[0].tag, WAVE_FORMAT_EXTENSIBLE);
    EXPECT_EQ(sound.primaryFormats[0].channels, 1);
    EXPECT_EQ(sound.primaryFormats[0].channelMask, 0x1u);
    // A single primary format means the sound system took the extensible mono request. A second,
    // PCM one marks the fallback to tones placed in 3D.
    if (sound.primaryFormats.size() == 1) {
        // Multichannel: one mono tone per speaker, each naming exactly its speaker.
        ASSERT_EQ(sound.buffers.size(), 8u);
        DWORD speakers = 0;
        for (const RecordingSound::Buffer& buffer : sound.buffers) {
            EXPECT_EQ(buffer.tag, WAVE_FORMAT_EXTENSIBLE);
            EXPECT_EQ(buffer.channels, 1);
            EXPECT_EQ(buffer.bytes, 44100u) << "the whole test sound";
            EXPECT_EQ(buffer.flags, DWORD(DSBCAPS_STICKYFOCUS | DSBCAPS_LOCSOFTWARE));
            EXPECT_EQ(buffer.channelMask & (buffer.channelMask - 1), 0u) << "a single speaker";
            speakers |= buffer.channelMask;
        }
        // Eight single-speaker masks that together make 0xFF name eight different speakers, even
        // in 5.1 mode.
        EXPECT_EQ(speakers, 0xFFu);
    } else {
        // A sound system without multichannel formats: four mono tones placed in 3D.
        ASSERT_EQ(sound.primaryFormats.size(), 2u);
        EXPECT_EQ(sound.primaryFormats[1].tag, WAVE_FORMAT_PCM);
        ASSERT_EQ(sound.buffers.size(), 4u);
        for (const RecordingSound::Buffer& buffer : sound.buffers) {
            EXPECT_EQ(buffer.tag, WAVE_FORMAT_PCM);
            EXPECT_EQ(buffer.channels, 1);
            EXPECT_NE(buffer.flags & DSBCAPS_CTRL3D, 0u);
        }
    }
    EXPECT_TRUE(DacPlaysLoud(kLoudFrames)) << "the DAC did not play the test sound within a minute";

    Click(IDC_TEST_CENTER);
    EXPECT_FALSE(Checked(IDC_TEST_CENTER));
    EXPECT_FALSE(test.IsActive()) << "the last tone's stop lets the sound device go";
    // Either 22050 quiet frames in a row or a stopped playback engine counts as silence.
    EXPECT_TRUE(DacEnds(22050)) << "the DAC still played the tone a minute after it was stopped";
}

TEST_F(SpeakerPage, TwoTonesPlayTogetherAndStoppingOneKeepsTheOther)
{
    Show();
    Choose(DSSPEAKER_STEREO);
    DrainDac();
    // Left, then right, each click starting its own tone on the shared device.
    Click(IDC_TEST_FRONT_LEFT);
    Click(IDC_TEST_FRONT_RIGHT);
    EXPECT_TRUE(test.IsChannelPlaying(CSpeakerTest::kFrontLeft));
    EXPECT_TRUE(test.IsChannelPlaying(CSpeakerTest::kFrontRight));

    Click(IDC_TEST_FRONT_LEFT);
    EXPECT_FALSE(test.IsChannelPlaying(CSpeakerTest::kFrontLeft));
    EXPECT_TRUE(test.IsChannelPlaying(CSpeakerTest::kFrontRight));
    EXPECT_TRUE(test.IsActive());
    // Draining after the left tone has stopped means any loud frames that follow can only be the
    // right tone's.
    DrainDac();
    EXPECT_TRUE(DacPlaysLoud(kLoudFrames)) << "the right tone went quiet with the left";

    Click(IDC_TEST_FRONT_RIGHT);
    EXPECT_FALSE(test.IsActive());
}

TEST_F(SpeakerPage, TheFrontJackAndThe3dSoundReachTheCardAndTheRestartButtonLivesUntilTheNextRefresh)
{
    Show();
    Choose(DSSPEAKER_STEREO);
    // Front-jack clicks are read back from the card: 1 for headphone and 0 for line, as the checks
    // below expect.
    Click(IDC_FRONT_JACK_HEADPHONE);
    EXPECT_EQ(CardValue(&CSndHw::GetSetFrontjack), 1u);
    // A tone is started so the next checks can show that a front-jack change leaves it playing.
    Click(IDC_TEST_FRONT_LEFT);
    Click(IDC_FRONT_JACK_LINE);
    EXPECT_EQ(CardValue(&CSndHw::GetSetFrontjack), 0u);
    EXPECT_TRUE(Checked(IDC_FRONT_JACK_LINE));
    EXPECT_FALSE(Checked(IDC_FRONT_JACK_HEADPHONE));
    EXPECT_TRUE(test.IsChannelPlaying(CSpeakerTest::kFrontLeft)) << "a taken front-jack change refreshes nothing";

    EXPECT_FALSE(Shown(IDC_RESTART));
    const unsigned long before = CardValue(&CSndHw::GetSetEnableSensaura);
    // Toggling 3D sound writes the card at once and shows the restart button. It also refreshes
    // the page, which stops the tone.
    Click(IDC_3D_SOUND);
    EXPECT_EQ(CardValue(&CSndHw::GetSetEnableSensaura), before != 0 ? 0u : 1u);
    EXPECT_EQ(Checked(IDC_3D_SOUND), before == 0);
    EXPECT_TRUE(Shown(IDC_RESTART));
    EXPECT_TRUE(Enabled(IDC_RESTART));
    // The refresh stopped the tone; its button stays down and one click clears it.
    EXPECT_FALSE(test.IsChannelPlaying(CSpeakerTest::kFrontLeft));
    EXPECT_TRUE(Checked(IDC_TEST_FRONT_LEFT));
    Click(IDC_TEST_FRONT_LEFT);
    EXPECT_FALSE(Checked(IDC_TEST_FRONT_LEFT));
    EXPECT_FALSE(test.IsActive());

    // No and Cancel do nothing; Yes runs both steps, and a refused one is shown with its code.
    for (const int answer : {IDNO, IDCANCEL}) {
        page->answer = answer;
        Click(IDC_RESTART);
    }
    // Neither No nor Cancel reaches the privilege step, yet each still showed the question, which
    // gives the two boxes.
    EXPECT_EQ(restart.privilegeCalls, 0);
    ASSERT_EQ(page->shown.size(), 2u);
    EXPECT_EQ(page->shown[0].text, "Do you really want to restart ?");
    EXPECT_EQ(page->shown[0].type, UINT(MB_YESNOCANCEL | MB_ICONQUESTION));
    page->shown.clear();
    page->answer = IDYES;
    // The error box shows this code as the number 1300, and the restart step is then never tried.
    restart.privilegeAnswer = ERROR_NOT_ALL_ASSIGNED;
    Click(IDC_RESTART);
    EXPECT_EQ(restart.restartCalls, 0);
    ASSERT_EQ(page->shown.size(), 2u);
    EXPECT_EQ(page->shown[1].text, "Error restarting. 1300 failed.\nUse Ctrl+Alt+del to restart.");
    EXPECT_EQ(page->shown[1].type, UINT(MB_OK));
    page->shown.clear();
    restart.privilegeAnswer = 0;
    // With the privilege granted, the restart runs once and the page adds no box after the
    // question.
    Click(IDC_RESTART);
    EXPECT_EQ(restart.restartCalls, 1);
    EXPECT_EQ(page->shown.size(), 1u) << "a restart that is under way shows nothing more";

    // Only a refresh hides and disables the restart button again.
    page->RefreshPage();
    EXPECT_FALSE(Shown(IDC_RESTART));
    EXPECT_FALSE(Enabled(IDC_RESTART));
}

TEST_F(SpeakerPage, ALanguageChangeRelabelsThePageAndKeepsTheChosenConfiguration)
{
    Show();
    Choose(DSSPEAKER_STEREO);
    // The host's table is switched first. The page is then told, with the new LCID as wParam, and
    // must answer 0.
    card.MutableHost().MutableLanguages().SetLanguage(1031);
    EXPECT_EQ(::SendMessageA(page->m_hWnd, WM_LANGUAGE_CHANGED, 1031, 0), 0);
    char caption[128] = {};
    ::GetDlgItemTextA(page->m_hWnd, IDC_SPEAKER_CONFIG_GROUP, caption, sizeof caption);
    EXPECT_STREQ(caption, "Lautsprecher Konfiguration");
    const std::vector<std::string> texts = Configurations();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Stereo (2 Lautsprecher)"), texts.end());
    // The selection survives because it is kept by item data, not by the relabelled text.
    EXPECT_EQ(SelectedConfiguration(), DWORD(DSSPEAKER_STEREO));
    EXPECT_EQ(::GetWindowTextLengthA(::GetDlgItem(page->m_hWnd, IDC_TEST_FRONT_LEFT)), 0)
        << "the test buttons show only their bitmaps";
}

TEST_F(SpeakerPage, WithoutAPlayableTestSoundTheButtonsStayUpAndTheConfigurationsStillWork)
{
    char folder[MAX_PATH] = {};
    ::GetTempPathA(sizeof folder, folder);
    const std::string damaged = std::string(folder) + "krv5-damaged-KRTest.wav";
    FILE* file = std::fopen(damaged.c_str(), "wb");
    std::fputs("RIFF\x10\0\0\0WAVEfmt ", file); // cut inside the format
    std::fclose(file);
    // One file is missing and one is cut short. In both, the page still offers its configurations,
    // but no tone can start.
    for (const std::string& soundFile : {std::string(folder) + "no-such-KRTest.wav", damaged}) {
        SCOPED_TRACE(soundFile);
        Show(soundFile);
        EXPECT_FALSE(test.HasTestSound());
        Choose(DSSPEAKER_QUAD);
        EXPECT_EQ(test.QuerySpeakerMode(), DWORD(DSSPEAKER_QUAD));
        EXPECT_EQ(ShownSpeakers(), 0x33u);
        Click(IDC_TEST_BACK_LEFT);
        EXPECT_FALSE(Checked(IDC_TEST_BACK_LEFT)) << "a tone that cannot play leaves its button up";
        EXPECT_FALSE(test.IsActive());
        // Each pass tears down its sheet and page, so the next Show builds a fresh page over the
        // same speaker test.
        sheet.reset();
        page.reset();
        PumpPending();
    }
    ::DeleteFileA(damaged.c_str());
}

} // namespace
} // namespace pagetest

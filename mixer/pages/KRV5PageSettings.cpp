/*
 * Drives the Speaker page. The card comes from the page host at construction. OnInitDialog
 * attaches the controls, runs the base initialisation, asks the parent sheet for its CSpeakerTest,
 * loads the test bitmaps and fills the configuration list. RefreshPage is where each handler ends:
 * it writes the 3D-audio speaker mask, shows the test buttons for the current mode, reads the
 * front jack and 3D state from the card, and refills the list. Test-button clicks reach
 * OnTestButton through OnCommand's lookup in kTestButtons, not through the message map. m_sound3d
 * holds the 3D state seen at the last list fill, and Show3dSound compares against it.
 */
#include "mixer/pages/KRV5PageSettings.h"

#include "api/KRV5Api.h"
#include "mixer/app/LanguageMessages.h"
#include "mixer/pages/MixerPageHost.h"
#include "mixer/pages/PageContext.h"
#include "mixer/pages/SpeakerTest.h"
#include "mixer/resources/Resource.h"

#include <cstdio>

IMPLEMENT_DYNAMIC(CKRV5PageSettings, CCoolPropertyPage)

BEGIN_MESSAGE_MAP(CKRV5PageSettings, CCoolPropertyPage)
    ON_CONTROL(CBN_SELCHANGE, IDC_SPEAKER_CONFIG, OnConfigurationChosen)
    ON_BN_CLICKED(IDC_FRONT_JACK_LINE, OnLineOutput)
    ON_BN_CLICKED(IDC_FRONT_JACK_HEADPHONE, OnHeadphoneOutput)
    ON_BN_CLICKED(IDC_3D_SOUND, On3dSound)
    ON_BN_CLICKED(IDC_RESTART, OnRestart)
END_MESSAGE_MAP()

const std::array<CKRV5PageSettings::TestButton, 8> CKRV5PageSettings::kTestButtons = {{
    {IDC_TEST_FRONT_LEFT, CSpeakerTest::kFrontLeft, IDB_SPEAKER_FRONT_LEFT, IDB_SPEAKER_FRONT_LEFT_ON},
    {IDC_TEST_FRONT_RIGHT, CSpeakerTest::kFrontRight, IDB_SPEAKER_FRONT_RIGHT, IDB_SPEAKER_FRONT_RIGHT_ON},
    {IDC_TEST_CENTER, CSpeakerTest::kFrontCenter, IDB_SPEAKER_CENTER, IDB_SPEAKER_CENTER_ON},
    {IDC_TEST_SUBWOOFER, CSpeakerTest::kLowFrequency, IDB_SPEAKER_SUBWOOFER, IDB_SPEAKER_SUBWOOFER_ON},
    {IDC_TEST_BACK_LEFT, CSpeakerTest::kBackLeft, IDB_SPEAKER_BACK_LEFT, IDB_SPEAKER_BACK_LEFT_ON},
    {IDC_TEST_BACK_RIGHT, CSpeakerTest::kBackRight, IDB_SPEAKER_BACK_RIGHT, IDB_SPEAKER_BACK_RIGHT_ON},
    {IDC_TEST_SECOND_BACK_LEFT, CSpeakerTest::kSecondBackLeft, IDB_SPEAKER_SECOND_BACK_LEFT,
     IDB_SPEAKER_SECOND_BACK_LEFT_ON},
    {IDC_TEST_SECOND_BACK_RIGHT, CSpeakerTest::kSecondBackRight, IDB_SPEAKER_SECOND_BACK_RIGHT,
     IDB_SPEAKER_SECOND_BACK_RIGHT_ON},
}};

namespace {

// The sound system's speaker configurations (DirectSound's values).
constexpr DWORD kHeadphone = DSSPEAKER_HEADPHONE;
// ShownSpeakers and ClearedSpeakers compare these with ConfigOf's low byte, so they match only as
// bare configurations.
constexpr DWORD kQuad = DSSPEAKER_QUAD;
constexpr DWORD kStereo = DSSPEAKER_STEREO;
constexpr DWORD kSurround = DSSPEAKER_SURROUND;
constexpr DWORD k5Point1 = DSSPEAKER_5POINT1;
constexpr DWORD k7Point1 = DSSPEAKER_7POINT1;

// The 3D-audio component's property: its channel layout is to be read again.
constexpr GUID kSensauraPropertySet = {0x24A4A6C0, 0x900D, 0x11D1, {0xB9, 0xD1, 0xD9, 0xD0, 0x9B, 0xDE, 0x7E, 0x20}};
// Property id within that set; SetChannelConfigFor3dSound sets it to 1.
constexpr ULONG kSensauraChannelsProperty = 16;

// Values passed to and read back from the card's GetSetFrontjack.
constexpr unsigned long kLineOutput = 0;
constexpr unsigned long kHeadphoneOutput = 1;

// The configuration as the page tells them apart: the speaker geometry above is left out.
DWORD ConfigOf(DWORD mode)
{
    // DirectSound packs a geometry value into bits 16 to 23. A stereo mode combined with a
    // geometry comes back here as plain stereo.
    return mode & 0xFF;
}

// The speakers of a configuration, as the 3D-audio component takes them; told apart by
// the whole value, speaker geometry included.
DWORD SpeakerMaskFor3dSound(DWORD mode)
{
    // Switches on the unmasked mode, so only exact quad, 5.1 and 7.1 values get their own masks;
    // every other value gets 0x3.
    switch (mode) {
    case kQuad:
        return 0x33;
    case k5Point1:
        return 0x3F;
    case k7Point1:
        return 0xFF;
    default:
        return 0x3;
    }
}

// The test buttons each configuration shows; the others are hidden.
DWORD ShownSpeakers(DWORD config)
{
    // Each bit is tested against a TestButton's speaker value in ShowTestButtons. Quad and
    // surround share one set.
    switch (config) {
    case kQuad:
    case kSurround:
        return 0x33;
    case k5Point1:
        return 0x3F;
    case k7Point1:
        return 0xFF;
    default:
        return 0x3;
    }
}

// The hidden buttons whose check a configuration clears (5.1 and 7.1 clear none).
DWORD ClearedSpeakers(DWORD config)
{
    // Cleared bits never overlap the shown ones. For stereo, 0xFC is the complement of 0x3. For
    // quad, 0x0C is cleared while the hidden 0xC0 buttons keep their check.
    switch (config) {
    case kQuad:
    case kSurround:
        return 0x0C;
    case k5Point1:
    case k7Point1:
        return 0;
    default:
        return 0xFC;
    }
}

} // namespace

// The model argument is unused. m_card is null without a host, and each card call checks for that.
CKRV5PageSettings::CKRV5PageSettings(krv5model::CMixerModel* /*model*/, SettingsRoots roots)
    : CCoolPropertyPage(IDD_PAGE_SETTINGS),
      m_card(MixerPageHost() != nullptr ? MixerPageHost()->Card() : nullptr),
      m_settings(std::move(roots))
{
}

BOOL CKRV5PageSettings::OnInitDialog()
{
    // The controls first, so that the toolkit page passes its scheme on to them.
    AttachControls();
    // The result is kept so the rest of the setup can run after the base initialisation.
    const BOOL result = CCoolPropertyPage::OnInitDialog();
    const HWND sheet = ::GetParent(m_hWnd);
    // The sheet answers with a pointer. If it answers 0, m_speakerTest stays null and every use of
    // it is skipped.
    m_speakerTest = reinterpret_cast<CSpeakerTest*>(::SendMessageA(sheet, WM_QUERY_SPEAKER_TEST, 0, 0));
    PrepareTestButtons();
    FillConfigurationList();
    RefreshPage();
    return result;
}

void CKRV5PageSettings::AttachControls()
{
    m_speakerGroup.SubclassDlgItem(IDC_SPEAKER_CONFIG_GROUP, this);
    m_frontJackGroup.SubclassDlgItem(IDC_FRONT_JACK_GROUP, this);
    m_3dSoundGroup.SubclassDlgItem(IDC_3D_SOUND_GROUP, this);
    m_configurations.SubclassDlgItem(IDC_SPEAKER_CONFIG, this);
    m_lineOutput.SubclassDlgItem(IDC_FRONT_JACK_LINE, this);
    m_headphoneOutput.SubclassDlgItem(IDC_FRONT_JACK_HEADPHONE, this);
    m_3dSound.SubclassDlgItem(IDC_3D_SOUND, this);
    m_restartButton.SubclassDlgItem(IDC_RESTART, this);
    for (size_t i = 0; i < kTestButtons.size(); ++i) {
        m_tests[i].SubclassDlgItem(kTestButtons[i].id, this);
    }
}

void CKRV5PageSettings::PrepareTestButtons()
{
    for (size_t i = 0; i < kTestButtons.size(); ++i) {
        CCoolButton& button = m_tests[i];
        // The speaker drawings stand on black.
        button.SetKeyColor(RGB(0, 0, 0));
        button.LoadBitmaps(kTestButtons[i].upBitmap, kTestButtons[i].downBitmap, 0, 0, 0, TRUE);
        // The caption is emptied so that only the bitmap remains on the button.
        button.SetWindowText("");
    }
}

void CKRV5PageSettings::FillConfigurationList()
{
    // Localizes here because the list fill is also the language-change path.
    krv5pages::LocalizePage(this);
    // With no speaker test the mode is 0, which matches none of the five entries, so nothing is
    // selected.
    DWORD mode = m_speakerTest != nullptr ? m_speakerTest->QuerySpeakerMode() : 0;
    // Whether the sound system takes 7.1 at all: tried, then the mode put back.
    HRESULT sevenOne = E_FAIL;
    if (m_speakerTest != nullptr) {
        // The probe changes the live mode, so the queried mode is put back at once.
        sevenOne = m_speakerTest->ApplySpeakerMode(k7Point1);
        m_speakerTest->ApplySpeakerMode(mode);
    }
    m_configurations.ResetContent();
    unsigned long sound3d = 0;
    // m_sound3d changes only on a successful read; it is the baseline Show3dSound compares with.
    if (m_card != nullptr && m_card->GetSetEnableSensaura(&sound3d, 0) == 0) {
        m_sound3d = static_cast<uint32_t>(sound3d);
    }
    // The 7.1 entry is listed only for the 7.1 board, and only when the probe succeeded.
    if (krv5pages::HostBoard() == krv5pages::Board::SevenPointOne && SUCCEEDED(sevenOne)) {
        AddConfiguration(IDS_SPEAKERS_7_1, k7Point1, ConfigOf(mode) == k7Point1);
    } else if (ConfigOf(mode) == k7Point1) {
        // A board without the second back pair.
        if (m_speakerTest != nullptr) {
            // A 7.1 mode on a board that does not list 7.1 is switched to 5.1, so the 5.1 entry is
            // selected instead.
            m_speakerTest->ApplySpeakerMode(k5Point1);
        }
        mode = k5Point1;
    }
    AddConfiguration(IDS_SPEAKERS_5_1, k5Point1, ConfigOf(mode) == k5Point1);
    // Surround has no entry of its own and selects Quad; choosing Quad then applies kQuad.
    AddConfiguration(IDS_SPEAKERS_QUAD, kQuad, ConfigOf(mode) == kQuad || ConfigOf(mode) == kSurround);
    AddConfiguration(IDS_SPEAKERS_STEREO, kStereo, ConfigOf(mode) == kStereo);
    AddConfiguration(IDS_SPEAKERS_HEADPHONE, kHeadphone, ConfigOf(mode) == kHeadphone);
}

void CKRV5PageSettings::AddConfiguration(UINT textId, DWORD mode, bool selected)
{
    const int item = m_configurations.AddString(krv5pages::PageText(textId));
    // A negative index means AddString failed; that entry is left out.
    if (item < 0) {
        return;
    }
    // The DirectSound value that OnConfigurationChosen reads back.
    m_configurations.SetItemData(item, mode);
    if (selected) {
        m_configurations.SetCurSel(item);
    }
}

void CKRV5PageSettings::RefreshPage()
{
    // May be called before the page has a window; it does nothing then.
    if (m_hWnd == nullptr) {
        return;
    }
    // The whole mode goes to the 3D mask, and the masked configuration goes to the buttons.
    const DWORD mode = m_speakerTest != nullptr ? m_speakerTest->QuerySpeakerMode() : 0;
    SetChannelConfigFor3dSound(mode);
    ShowTestButtons(ConfigOf(mode));
    ShowFrontJack();
    Show3dSound();
    // Filled last, so Show3dSound compares the card's 3D state with the old baseline before the
    // fill replaces it. Each refresh also repeats the 7.1 probe.
    FillConfigurationList();
}

void CKRV5PageSettings::SetChannelConfigFor3dSound(DWORD mode)
{
    // Both are for the 3D-audio component; without it nobody listens, which changes nothing.
    if (m_speakerTest != nullptr) {
        // A DWORD property value of 1, 4 bytes long.
        DWORD one = 1;
        m_speakerTest->SetDriverProperty(kSensauraPropertySet, kSensauraChannelsProperty, nullptr, 0, &one,
                                         sizeof one);
    }
    // Written even without a speaker test; mode 0 then writes 0x3.
    m_settings.WriteSpeakerChannelConfig(SpeakerMaskFor3dSound(mode));
}

void CKRV5PageSettings::ShowTestButtons(DWORD config)
{
    const DWORD shown = ShownSpeakers(config);
    const DWORD cleared = ClearedSpeakers(config);
    for (size_t i = 0; i < kTestButtons.size(); ++i) {
        const DWORD speaker = kTestButtons[i].speaker;
        if (m_tests[i].m_hWnd == nullptr) {
            continue;
        }
        // The check is cleared before the button is hidden, so a hidden speaker is not left
        // marked.
        if ((cleared & speaker) != 0) {
            m_tests[i].SetCheck(BST_UNCHECKED);
        }
        m_tests[i].ShowWindow((shown & speaker) != 0 ? SW_SHOW : SW_HIDE);
    }
}

void CKRV5PageSettings::ShowFrontJack()
{
    unsigned long jack = 0;
    // Judging by the calls here, 0 as the second argument reads and 1 writes, and 0 returned is
    // success. On failure both buttons keep their checks.
    if (m_card == nullptr || m_card->GetSetFrontjack(&jack, 0) != 0) {
        return;
    }
    // A jack value other than 0 or 1 leaves both buttons unchecked.
    m_lineOutput.SetCheck(jack == kLineOutput ? BST_CHECKED : BST_UNCHECKED);
    m_headphoneOutput.SetCheck(jack == kHeadphoneOutput ? BST_CHECKED : BST_UNCHECKED);
}

void CKRV5PageSettings::Show3dSound()
{
    unsigned long sound3d = 0;
    if (m_card == nullptr || m_card->GetSetEnableSensaura(&sound3d, 0) != 0) {
        return;
    }
    m_3dSound.SetCheck(sound3d != 0 ? BST_CHECKED : BST_UNCHECKED);
    // The button stays until the next refresh: changed since the list was last filled.
    const bool changed = sound3d != m_sound3d;
    // The restart button is touched only when its visibility differs from what changed calls for.
    if ((::IsWindowVisible(m_restartButton.m_hWnd) != FALSE) != changed) {
        m_restartButton.ShowWindow(changed ? SW_SHOW : SW_HIDE);
        ::EnableWindow(m_restartButton.m_hWnd, changed ? TRUE : FALSE);
    }
}

void CKRV5PageSettings::OnConfigurationChosen()
{
    const int item = m_configurations.GetCurSel();
    if (item < 0) {
        return;
    }
    // Item data is the full DirectSound value stored by AddConfiguration.
    const auto mode = static_cast<DWORD>(m_configurations.GetItemData(item));
    if (m_speakerTest != nullptr) {
        m_speakerTest->ApplySpeakerMode(mode);
    }
    // RefreshPage then writes the mask again from the mode the sound system reports.
    SetChannelConfigFor3dSound(mode);
    RefreshPage();
}

void CKRV5PageSettings::OnLineOutput()
{
    SetFrontJack(kLineOutput);
}

void CKRV5PageSettings::OnHeadphoneOutput()
{
    SetFrontJack(kHeadphoneOutput);
}

void CKRV5PageSettings::SetFrontJack(unsigned long jack)
{
    // A refused change is undone on screen; a taken one leaves the tones playing.
    if (m_card == nullptr || m_card->GetSetFrontjack(&jack, 1) != 0) {
        // Rereading the card puts the buttons back to the jack it actually has.
        RefreshPage();
    }
}

void CKRV5PageSettings::On3dSound()
{
    // The check state the click has already left on the button.
    unsigned long sound3d = m_3dSound.GetCheck() == BST_CHECKED ? 1 : 0;
    if (m_card != nullptr) {
        // The result is not checked; RefreshPage shows whatever state the card reports.
        m_card->GetSetEnableSensaura(&sound3d, 1);
    }
    RefreshPage();
}

void CKRV5PageSettings::OnRestart()
{
    // No, Cancel or closing the box all return without restarting.
    if (ShowMessage(krv5pages::PageText(IDS_RESTART_QUESTION), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) {
        return;
    }
    // m_restart is never null: it starts at m_systemRestart, and SetRestart replaces null with it.
    // Restart runs only if the privilege step returned 0.
    DWORD failed = m_restart->EnableShutdownPrivilege();
    if (failed == 0) {
        failed = m_restart->Restart();
    }
    if (failed != 0) {
        // The number is the system's error code of the step that failed.
        char text[128] = {};
        // A 128-byte buffer; snprintf truncates rather than overflowing.
        std::snprintf(text, sizeof text, kRestartFailedFormat, static_cast<int>(failed));
        ShowMessage(text, MB_OK);
    }
}

BOOL CKRV5PageSettings::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Clicks are matched by id against kTestButtons; a click on any other control goes to the
    // base.
    if (HIWORD(wParam) == BN_CLICKED) {
        for (const TestButton& button : kTestButtons) {
            if (LOWORD(wParam) == button.id) {
                OnTestButton(button);
                return TRUE;
            }
        }
    }
    return CCoolPropertyPage::OnCommand(wParam, lParam);
}

void CKRV5PageSettings::OnTestButton(const TestButton& button)
{
    // The button's check state after the click decides whether to start or stop its speaker's
    // tone.
    CButton* const control = static_cast<CButton*>(GetDlgItem(button.id));
    if (control == nullptr || m_speakerTest == nullptr) {
        return;
    }
    if (control->GetCheck() == BST_CHECKED) {
        // A tone that cannot start (no test sound, no device) leaves its button up.
        if (FAILED(m_speakerTest->StartChannel(button.speaker, TRUE))) {
            control->SetCheck(BST_UNCHECKED);
        }
    } else {
        // Unchecking stops that speaker's tone.
        m_speakerTest->StopChannel(button.speaker, TRUE);
    }
}

int CKRV5PageSettings::ShowMessage(LPCSTR text, UINT type)
{
    const IMixerPageHost* const host = MixerPageHost();
    // With no host, the box has an empty caption.
    return ::MessageBoxA(m_hWnd, text, host != nullptr ? host->ApplicationName() : "", type);
}

LRESULT CKRV5PageSettings::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Not passed to the base; the list and texts are rebuilt in the new language.
    if (message == WM_LANGUAGE_CHANGED) {
        FillConfigurationList(); // which localizes the page too
        return 0;
    }
    return CCoolPropertyPage::WindowProc(message, wParam, lParam);
}

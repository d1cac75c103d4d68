/*
 * Implements the digital page. Each control writes one card setting through a CSndHw member
 * pointer, and each display reads settings back. Read and Write turn a missing card or a nonzero
 * status into no value or false. FullRefresh redraws everything and RateRefresh redraws only the
 * rate state. A one-second timer runs RateRefresh while the page is active and shown. The rate
 * list is rebuilt only when the S/PDIF configuration word changes.
 */
#include "mixer/pages/KRV5PageDigital.h"

#include "api/KRV5Api.h"
#include "asio/panel/ControlPanelLauncher.h"
#include "mixer/app/LanguageMessages.h"
#include "mixer/pages/PageContext.h"
#include "mixer/resources/Resource.h"

#include <cstdio>
#include <cstring>
#include <iterator>

// The three S/PDIF check boxes share OnSpdifFlags, which rebuilds the whole configuration word
// from all three boxes.
IMPLEMENT_DYNAMIC(CKRV5PageDigital, CCoolPropertyPage)

BEGIN_MESSAGE_MAP(CKRV5PageDigital, CCoolPropertyPage)
    ON_WM_TIMER()
    ON_WM_SHOWWINDOW()
    ON_WM_DESTROY()
    ON_CONTROL(CBN_SELCHANGE, IDC_SAMPLE_RATE_LIST, OnRateChosen)
    ON_BN_CLICKED(IDC_IP_VOICE, OnIpVoice)
    ON_BN_CLICKED(IDC_CLOCK_INTERNAL, OnClockInternal)
    ON_BN_CLICKED(IDC_CLOCK_EXTERNAL, OnClockExternal)
    ON_BN_CLICKED(IDC_SPDIF_SOURCE_DIGITAL_IN, OnSpdifSourceDigitalIn)
    ON_BN_CLICKED(IDC_SPDIF_SOURCE_ANALOG_IN, OnSpdifSourceAnalogIn)
    ON_BN_CLICKED(IDC_SPDIF_SOURCE_WAVE, OnSpdifSourceWave)
    ON_BN_CLICKED(IDC_SPDIF_ENABLE, OnSpdifFlags)
    ON_BN_CLICKED(IDC_SPDIF_COPYRIGHT, OnSpdifFlags)
    ON_BN_CLICKED(IDC_SPDIF_NON_AUDIO, OnSpdifFlags)
    ON_BN_CLICKED(IDC_DIGITAL_IN_OPTICAL, OnDigitalInOptical)
    ON_BN_CLICKED(IDC_DIGITAL_IN_CD, OnDigitalInCd)
    ON_BN_CLICKED(IDC_DIGIN_MONITOR, OnDigitalInMonitor)
    ON_BN_CLICKED(IDC_ASIO, OnAsio)
END_MESSAGE_MAP()

namespace {

// The rates the list offers, fastest first. The S/PDIF output carries only the first
// six; with it off the list goes down to 8000 Hz.
constexpr uint32_t kRates[] = {192000, 96000, 88200, 48000, 44100, 32000, 24000,
                               22050,  16000, 12000, 11025, 9600,  8000};
// The first six kRates entries, 192000 down to 32000 Hz, are all the list offers while the output
// is on.
constexpr size_t kSpdifOutRateCount = 6;

// Clock source, S/PDIF source, digital input and output pair 0 source as the card
// counts them.
constexpr uint32_t kClockInternal = 0;
constexpr uint32_t kClockExternal = 1;
constexpr uint32_t kSpdifFromDigitalIn = 0;
constexpr uint32_t kSpdifFromAnalogIn = 1;
constexpr uint32_t kSpdifFromWave = 2;
constexpr uint32_t kDigitalInOptical = 0;
constexpr uint32_t kDigitalInCd = 1;
constexpr uint32_t kOut0Normal = 0;
// Any Out0 value other than kOut0DigitalIn shows the monitor box unchecked.
constexpr uint32_t kOut0DigitalIn = 2;

// The direction argument each CSndHw GetSet member takes: read fills the value, set applies it.
constexpr unsigned char kRead = 0;
constexpr unsigned char kSet = 1;

int CheckState(bool checked)
{
    return checked ? BST_CHECKED : BST_UNCHECKED;
}

bool IsChecked(const CButton& button)
{
    return button.GetCheck() == BST_CHECKED;
}

// Controls that are not attached yet have no window, so the call is skipped for them.
void Enable(const CWnd& control, bool enabled)
{
    if (control.m_hWnd != nullptr) {
        ::EnableWindow(control.m_hWnd, enabled ? TRUE : FALSE);
    }
}

} // namespace

CKRV5PageDigital::CKRV5PageDigital(krv5model::CMixerModel* model)
    : CCoolPropertyPage(IDD_PAGE_DIGITAL), m_model(model)
{
}

BOOL CKRV5PageDigital::OnInitDialog()
{
    // The controls must be bound before FullRefresh, which sets their checks and fills the list.
    AttachControls();
    const BOOL result = CCoolPropertyPage::OnInitDialog();
    // The sheet window, which the timer checks before each refresh.
    m_sheet = ::GetParent(m_hWnd);
    // Until this point m_card is null, so every Read returns no value.
    m_card = krv5pages::PageCard();
    krv5pages::LocalizePage(this);
    FullRefresh();
    return result;
}

void CKRV5PageDigital::AttachControls()
{
    static constexpr UINT kGroupIds[] = {IDC_DIGITAL_SETTINGS_GROUP, IDC_MASTER_CLOCK_GROUP, IDC_ASIO_GROUP,
                                         IDC_DIGITAL_IN_GROUP,       IDC_DIGITAL_OUT_GROUP,  IDC_SPDIF_SOURCE_GROUP,
                                         IDC_OUTPUT_STATUS_GROUP};
    // Keeps the id table and the group array the same length.
    static_assert(std::size(kGroupIds) == std::tuple_size_v<decltype(m_groups)>);
    for (size_t i = 0; i < m_groups.size(); ++i) {
        m_groups[i].SubclassDlgItem(kGroupIds[i], this);
    }
    m_externalRate.SubclassDlgItem(IDC_EXTERNAL_RATE, this);
    m_rates.SubclassDlgItem(IDC_SAMPLE_RATE_LIST, this);
    m_clockInternal.SubclassDlgItem(IDC_CLOCK_INTERNAL, this);
    m_clockExternal.SubclassDlgItem(IDC_CLOCK_EXTERNAL, this);
    m_ipVoice.SubclassDlgItem(IDC_IP_VOICE, this);
    m_asio.SubclassDlgItem(IDC_ASIO, this);
    m_spdifDigitalIn.SubclassDlgItem(IDC_SPDIF_SOURCE_DIGITAL_IN, this);
    m_spdifAnalogIn.SubclassDlgItem(IDC_SPDIF_SOURCE_ANALOG_IN, this);
    m_spdifWave.SubclassDlgItem(IDC_SPDIF_SOURCE_WAVE, this);
    m_spdifEnable.SubclassDlgItem(IDC_SPDIF_ENABLE, this);
    m_spdifCopyright.SubclassDlgItem(IDC_SPDIF_COPYRIGHT, this);
    m_spdifNonAudio.SubclassDlgItem(IDC_SPDIF_NON_AUDIO, this);
    m_digitalInOptical.SubclassDlgItem(IDC_DIGITAL_IN_OPTICAL, this);
    m_digitalInCd.SubclassDlgItem(IDC_DIGITAL_IN_CD, this);
    m_digitalInMonitor.SubclassDlgItem(IDC_DIGIN_MONITOR, this);
}

LRESULT CKRV5PageDigital::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the captions change; no card value is read again.
    if (message == WM_LANGUAGE_CHANGED) {
        krv5pages::LocalizePage(this);
        return 0;
    }
    return CCoolPropertyPage::WindowProc(message, wParam, lParam);
}

// ---- Reading the card ----

void CKRV5PageDigital::FullRefresh()
{
    const std::optional<uint32_t> config = Read(&CSndHw::GetSetSPDIFConfig);
    if (config) {
        ShowSpdifConfig(*config);
    }
    if (const std::optional<uint32_t> source = Read(&CSndHw::GetSetSPDIFSource)) {
        ShowSpdifSource(*source);
    }
    if (const std::optional<uint32_t> input = Read(&CSndHw::GetSetDigInSource)) {
        ShowDigitalInput(*input);
    }
    // When the read fails, the empty optional compares unequal to both constants, so both buttons
    // end up unchecked.
    ShowClockSource(Read(&CSndHw::GetSetClockSource));
    if (const std::optional<uint32_t> out0 = Read(&CSndHw::GetSetOut0Source)) {
        m_digitalInMonitor.SetCheck(CheckState(*out0 == kOut0DigitalIn));
    }
    // The list is built before RateRefresh so that SelectRate searches the list for the current
    // output state. Without a readable configuration the old list stays.
    if (config) {
        ShowRateList(*config);
    }
    RateRefresh();
}

void CKRV5PageDigital::RateRefresh()
{
    // All four reads come first and then the controls are set. A failed read leaves its controls
    // as they were.
    const std::optional<uint32_t> rate = Read(&CSndHw::GetSetSampleRate);
    const std::optional<uint32_t> external = ReadExternalRate();
    const std::optional<uint32_t> locked = Read(&CSndHw::GetSetSRLocked);
    const std::optional<uint32_t> clock = Read(&CSndHw::GetSetClockSource);
    if (locked) {
        m_ipVoice.SetCheck(CheckState(*locked != 0));
    }
    if (clock) {
        // Any successfully read clock value other than kClockExternal counts as internal.
        const bool fromInput = *clock == kClockExternal;
        m_clockInternal.SetCheck(CheckState(!fromInput));
        m_clockExternal.SetCheck(CheckState(fromInput));
        // The card takes no rate while the S/PDIF input clocks it.
        Enable(m_rates, !fromInput);
        // The S/PDIF output needs a rate of at least 32 kHz.
        if (const std::optional<uint32_t> shown = fromInput ? external : rate) {
            // This compares the rate that clocks the card: the measured external rate when the
            // input clocks it, else the set rate. For example, 22050 Hz disables the box and 44100
            // enables it. An unreadable rate leaves the box as it is.
            Enable(m_spdifEnable, *shown >= kLowestSpdifRate);
        }
    }
    if (rate) {
        SelectRate(*rate);
    }
    if (external) {
        // The measured rate is shown even while the internal clock is in use.
        ShowExternalRate(*external);
    }
}

void CKRV5PageDigital::ShowSpdifConfig(uint32_t config)
{
    // Sets the three boxes from the one configuration word; OnSpdifFlags builds the same word back
    // from them.
    const bool on = (config & kSpdifOutOn) != 0;
    m_spdifEnable.SetCheck(CheckState(on));
    m_spdifNonAudio.SetCheck(CheckState((config & kSpdifNonAudio) != 0));
    m_spdifCopyright.SetCheck(CheckState((config & kSpdifCopyright) != 0));
    // The flags go out with the output only.
    Enable(m_spdifCopyright, on);
    Enable(m_spdifNonAudio, on);
}

void CKRV5PageDigital::ShowSpdifSource(uint32_t source)
{
    m_spdifDigitalIn.SetCheck(CheckState(source == kSpdifFromDigitalIn));
    m_spdifAnalogIn.SetCheck(CheckState(source == kSpdifFromAnalogIn));
    m_spdifWave.SetCheck(CheckState(source == kSpdifFromWave));
}

void CKRV5PageDigital::ShowDigitalInput(uint32_t source)
{
    m_digitalInOptical.SetCheck(CheckState(source == kDigitalInOptical));
    m_digitalInCd.SetCheck(CheckState(source == kDigitalInCd));
}

void CKRV5PageDigital::ShowClockSource(std::optional<uint32_t> source)
{
    m_clockInternal.SetCheck(CheckState(source == kClockInternal));
    m_clockExternal.SetCheck(CheckState(source == kClockExternal));
}

void CKRV5PageDigital::ShowRateList(uint32_t config)
{
    // The same word as the last build leaves the list and its selection untouched. Any change to
    // the word rebuilds the list, not only a change to the output bit.
    if (m_listConfig == config) {
        return;
    }
    m_rates.ResetContent();
    // With the output on the list has 6 entries, from 192000 to 32000 Hz; with it off, all 13 down
    // to 8000 Hz.
    const size_t count = (config & kSpdifOutOn) != 0 ? kSpdifOutRateCount : std::size(kRates);
    for (size_t i = 0; i < count; ++i) {
        char text[16];
        // For example, 44100 becomes "44100 Hz". The longest entry, "192000 Hz", fits the 16
        // bytes.
        std::snprintf(text, sizeof text, "%d Hz", static_cast<int>(kRates[i]));
        const int index = m_rates.AddString(text);
        // A failed AddString returns a negative index, and that rate gets no item data.
        if (index >= 0) {
            // The item data holds the rate in Hz, which SelectRate and OnRateChosen read back.
            m_rates.SetItemData(index, kRates[i]);
        }
    }
    // Recorded only after the build, so the next call with the same word returns early.
    m_listConfig = config;
}

void CKRV5PageDigital::SelectRate(uint32_t rate)
{
    // A rate the list does not offer leaves the selection as it is.
    for (int i = 0; i < m_rates.GetCount(); ++i) {
        if (m_rates.GetItemData(i) == rate) {
            // An item that is already selected is not set again, so the once-a-second refresh
            // leaves the list alone.
            if (m_rates.GetCurSel() != i) {
                m_rates.SetCurSel(i);
            }
            return;
        }
    }
}

void CKRV5PageDigital::ShowExternalRate(uint32_t rate)
{
    // In kHz with three decimals, the separator the language's locale uses.
    const float kilohertz = static_cast<float>(rate) * 0.001F;
    char text[32];
    // For example, 44100 Hz becomes "44.100 kHz". The %5.3f format pads to at least five
    // characters.
    std::snprintf(text, sizeof text, "%5.3f kHz", static_cast<double>(kilohertz));
    char shown[32] = {};
    m_externalRate.GetWindowText(shown, sizeof shown);
    // The text is replaced only when it differs, so an unchanged rate is not rewritten on each
    // tick.
    if (std::strcmp(shown, text) != 0) {
        m_externalRate.SetWindowText(text);
    }
}

template <class Flag>
std::optional<uint32_t> CKRV5PageDigital::Read(Setting<Flag> setting) const
{
    unsigned long value = 0;
    // A nonzero return from the CSndHw member means the card refused. Any value it wrote is then
    // discarded.
    if (m_card == nullptr || (m_card->*setting)(&value, kRead) != 0) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

template <class Flag>
bool CKRV5PageDigital::Write(Setting<Flag> setting, uint32_t value) const
{
    // The member takes a pointer, so the value goes through a local word of the type it expects.
    unsigned long word = value;
    return m_card != nullptr && (m_card->*setting)(&word, kSet) == 0;
}

std::optional<uint32_t> CKRV5PageDigital::ReadExternalRate() const
{
    unsigned long rate = 0;
    // GetExtSampleRate takes no direction argument, so it cannot go through Read.
    if (m_card == nullptr || m_card->GetExtSampleRate(&rate) != 0) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(rate);
}

// ---- The refresh timer ----

BOOL CKRV5PageDigital::OnSetActive()
{
    // StartTimer does nothing before the window exists or while a timer already runs. The refresh
    // is guarded the same way.
    StartTimer();
    if (m_hWnd != nullptr) {
        FullRefresh();
    }
    return CCoolPropertyPage::OnSetActive();
}

BOOL CKRV5PageDigital::OnKillActive()
{
    StopTimer();
    return CCoolPropertyPage::OnKillActive();
}

void CKRV5PageDigital::OnShowWindow(BOOL show, UINT status)
{
    CCoolPropertyPage::OnShowWindow(show, status);
    if (show) {
        FullRefresh();
        // OnSetActive and a show can both start the timer; the m_timer check keeps it to one.
        StartTimer();
    } else {
        StopTimer();
    }
}

void CKRV5PageDigital::OnDestroy()
{
    StopTimer();
    CCoolPropertyPage::OnDestroy();
}

void CKRV5PageDigital::OnTimer(UINT_PTR id)
{
    if (id != kRefreshTimerId) {
        CCoolPropertyPage::OnTimer(id);
        return;
    }
    // An open list keeps its selection under the user's pointer.
    if (m_hWnd != nullptr && m_sheet != nullptr && ::IsWindow(m_sheet) && !m_rates.GetDroppedState()) {
        // The refresh is skipped while the sheet window is gone or the rate list is dropped down.
        // The next tick tries again.
        RateRefresh();
    }
}

void CKRV5PageDigital::StartTimer()
{
    if (m_timer == 0 && m_hWnd != nullptr) {
        // SetTimer returns 0 on failure, which leaves m_timer at 0 so a later call tries again.
        m_timer = ::SetTimer(m_hWnd, kRefreshTimerId, kRefreshPeriodMs, nullptr);
    }
}

void CKRV5PageDigital::StopTimer()
{
    if (m_timer != 0) {
        if (m_hWnd != nullptr) {
            ::KillTimer(m_hWnd, m_timer);
        }
        // Reset even when the window is gone, so that StartTimer can start a new timer.
        m_timer = 0;
    }
}

// ---- The controls ----

void CKRV5PageDigital::OnRateChosen()
{
    const int index = m_rates.GetCurSel();
    if (index < 0) {
        return;
    }
    // The item data is the rate in Hz that ShowRateList stored.
    const auto rate = static_cast<uint32_t>(m_rates.GetItemData(index));
    // A locked rate is released for the change and locked again with the state it had.
    const std::optional<uint32_t> lock = Read(&CSndHw::GetSetSRLocked);
    const bool locked = lock && *lock != 0;
    if (locked) {
        // For example, a lock read as 1 is written as 0, the rate is set, and then 1 is written
        // back. When the lock cannot be read, the rate is written without touching the lock.
        Write(&CSndHw::GetSetSRLocked, 0);
    }
    const bool set = Write(&CSndHw::GetSetSampleRate, rate);
    if (locked) {
        Write(&CSndHw::GetSetSRLocked, *lock);
    }
    if (!set) {
        RateRefresh(); // the list shows the card's rate again
    }
}

void CKRV5PageDigital::OnIpVoice()
{
    const bool checked = IsChecked(m_ipVoice);
    if (checked) {
        // Checking the box sets 48000 Hz first and then locks it. Unchecking only releases the
        // lock and keeps the current rate.
        Write(&CSndHw::GetSetSampleRate, kIpVoiceRate);
    }
    Write(&CSndHw::GetSetSRLocked, checked ? 1 : 0);
    // The list shows the locked rate at once, or the card's state when it refused.
    RateRefresh();
}

void CKRV5PageDigital::OnClockInternal()
{
    SetClockSource(kClockInternal);
}

void CKRV5PageDigital::OnClockExternal()
{
    SetClockSource(kClockExternal);
}

void CKRV5PageDigital::SetClockSource(uint32_t source)
{
    // A refused change redraws everything, so the buttons show the card's clock again.
    if (!Write(&CSndHw::GetSetClockSource, source)) {
        FullRefresh();
        return;
    }
    // The list's state and the shown rate follow the new clock at once.
    RateRefresh();
}

void CKRV5PageDigital::OnSpdifSourceDigitalIn()
{
    // No read-back follows these source writes; the next FullRefresh shows what the card holds.
    Write(&CSndHw::GetSetSPDIFSource, kSpdifFromDigitalIn);
}

void CKRV5PageDigital::OnSpdifSourceAnalogIn()
{
    Write(&CSndHw::GetSetSPDIFSource, kSpdifFromAnalogIn);
}

void CKRV5PageDigital::OnSpdifSourceWave()
{
    Write(&CSndHw::GetSetSPDIFSource, kSpdifFromWave);
}

void CKRV5PageDigital::OnSpdifFlags()
{
    uint32_t config = 0;
    const bool on = IsChecked(m_spdifEnable);
    if (on) {
        config |= kSpdifOutOn;
    }
    // The flag boxes are enabled or disabled at once, before the card answers.
    Enable(m_spdifCopyright, on);
    Enable(m_spdifNonAudio, on);
    // A disabled flag box still counts when it is checked.
    if (IsChecked(m_spdifCopyright)) {
        config |= kSpdifCopyright;
    }
    if (IsChecked(m_spdifNonAudio)) {
        config |= kSpdifNonAudio;
    }
    Write(&CSndHw::GetSetSPDIFConfig, config);
    // Reading the word back also rebuilds the rate list for the new output state and re-enables
    // the boxes from the card's answer.
    FullRefresh();
}

void CKRV5PageDigital::OnDigitalInOptical()
{
    Write(&CSndHw::GetSetDigInSource, kDigitalInOptical);
}

void CKRV5PageDigital::OnDigitalInCd()
{
    Write(&CSndHw::GetSetDigInSource, kDigitalInCd);
}

void CKRV5PageDigital::OnDigitalInMonitor()
{
    // A checked box routes the digital input to output pair 0; unchecking it puts the normal
    // source back.
    Write(&CSndHw::GetSetOut0Source, IsChecked(m_digitalInMonitor) ? kOut0DigitalIn : kOut0Normal);
}

void CKRV5PageDigital::OnAsio()
{
    // The panel is a program of its own; when it cannot be found nothing happens.
    asiopanel::StartControlPanel();
}

/*
 * Drives the volume strip of one mixer line. Init resolves the line and control, registers the
 * link and lays out one slider for a mono line or two for a stereo line. It then shows the
 * device's values and takes them as the double-click reset positions. Model notifications come in
 * through OnControlChange and move the sliders. Scroll messages from the sliders write new values
 * straight back to the model. The strip's enabled state follows the control's disabled flag and
 * passes on to the sliders.
 */
#include "mixer/controls/MixerSliderEx.h"

#include "mixer/controls/VolumeArithmetic.h"
#include "mixer/toolkit/CoolMessages.h"

#include "platform/mfc/PaintDC.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CMixerSliderEx, CCoolStatic)

BEGIN_MESSAGE_MAP(CMixerSliderEx, CCoolStatic)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_ENABLE()
    ON_WM_VSCROLL()
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

namespace {

constexpr DWORD kVolumeStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_VERT | TBS_AUTOTICKS;
constexpr DWORD kBalanceStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_HORZ | TBS_AUTOTICKS;
constexpr int kBalanceHeight = 20; // with a pixel above and below

void SetPositionIfDifferent(CAudioSlider& slider, int position)
{
    if (slider.GetPos() != position) {
        slider.SetPos(position);
    }
}

void EnableIfDifferent(HWND window, bool enable)
{
    if (window != nullptr && (::IsWindowEnabled(window) != FALSE) != enable) {
        ::EnableWindow(window, enable ? TRUE : FALSE);
    }
}

} // namespace

CMixerSliderEx::CMixerSliderEx() : m_link(*this) {}

CMixerSliderEx::CMixerSliderEx(krv5model::CMixerModel* model, uint32_t lineId, uint32_t controlId)
    : m_link(*this, model, lineId, controlId)
{
}

CMixerSliderEx::~CMixerSliderEx()
{
    m_link.Unregister(); // before the sliders go, in case the window outlives us
}

BOOL CMixerSliderEx::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CCoolStatic::Create(text, style | WS_CLIPCHILDREN, rect, parent, id);
}

// This is an unsigned difference: bounds 0 to 65535 give a span of 65535. Update treats a span of
// 0 as a control it cannot show.
uint32_t CMixerSliderEx::Span() const
{
    const krv5model::MIXERCONTROLA& info = m_link.ControlInfo();
    return static_cast<uint32_t>(info.Bounds.dwMaximum - info.Bounds.dwMinimum);
}

int CMixerSliderEx::Steps() const { return static_cast<int>(m_link.ControlInfo().Metrics.cSteps); }

bool CMixerSliderEx::HasWindow(const std::unique_ptr<CAudioSlider>& slider)
{
    return slider != nullptr && slider->m_hWnd != nullptr;
}

// ---- binding --------------------------------------------------------------------

bool CMixerSliderEx::Init()
{
    // LookUpLine runs first so that m_lineInfo, and with it IsStereo, is set before the layout. A
    // control the model does not know stops the binding before any registration.
    if (!LookUpLine() || !m_link.RegisterWithControl()) {
        return false;
    }
    // Without a window Init only registers. OnCreate calls Init again once the window exists,
    // because m_volume is still null at that point.
    if (m_hWnd == nullptr) {
        return true; // the sliders come with the window
    }
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    // The ticks follow the steps and the whole client height: 100 steps in a 240-pixel strip give
    // a tick every 5 steps.
    const int tickFrequency =
        krv5controls::TickFrequency(static_cast<uint32_t>(Steps()), client.bottom - client.top);
    // m_volume is kept across rebinds, and the layouts create its window only when it has none
    // yet.
    if (m_volume == nullptr) {
        m_volume = std::make_unique<CAudioSlider>();
    }
    if (IsStereo()) {
        LayOutStereo(client, tickFrequency);
    } else {
        LayOutMono(client, tickFrequency);
    }
    // Update runs before TakeResetPositions so that the reset positions are the device's current
    // values.
    Update(true);
    TakeResetPositions();
    FollowDisabledBit();
    return true;
}

bool CMixerSliderEx::LookUpLine()
{
    krv5model::CMixerModel* const model = m_link.Model();
    krv5model::MixerLineRecord* line = nullptr;
    krv5model::MixerControlRecord* control = nullptr;
    if (model == nullptr || !model->FindLine(m_link.LineId(), &line) ||
        !model->FindControl(m_link.ControlId(), &control)) {
        return false;
    }
    m_lineInfo = line->line;
    return true;
}

void CMixerSliderEx::LayOutStereo(const RECT& client, int tickFrequency)
{
    if (m_balance == nullptr) {
        m_balance = std::make_unique<CAudioSlider>();
    }
    const int steps = Steps();
    // The volume slider leaves kBalanceHeight + 2 pixels at the bottom for the balance slider
    // under it.
    if (!HasWindow(m_volume)) {
        CreateSlider(*m_volume, kVolumeStyle,
                     {client.left, client.top + 1, client.right, client.bottom - kBalanceHeight - 2},
                     kVolumeSliderId);
    }
    if (!HasWindow(m_balance)) {
        CreateSlider(*m_balance, kBalanceStyle,
                     {client.left, client.bottom - kBalanceHeight - 1, client.right, client.bottom - 1},
                     kBalanceSliderId);
    }
    ::EnableWindow(m_balance->m_hWnd, TRUE);
    // The balance range is symmetric around 0: with 32 steps it runs from -31 to 31, the same
    // maximum as the volume slider. ShowStereo and the writes read it back through GetRangeMax.
    m_balance->SetRange(-(steps - 1), steps - 1, TRUE);
    m_volume->SetRange(0, steps - 1, TRUE);
    m_volume->ShowLevels(false);
    m_balance->ShowLevels(false);
    m_volume->SetTicFreq(tickFrequency);
    m_volume->SetRightClickToggle(false);
    ::ShowWindow(m_balance->m_hWnd, SW_SHOW);
}

void CMixerSliderEx::LayOutMono(const RECT& client, int tickFrequency)
{
    if (!HasWindow(m_volume)) {
        CreateSlider(*m_volume, kVolumeStyle,
                     {client.left, client.top + 1, client.right, client.bottom - 1}, kVolumeSliderId);
    }
    m_volume->SetRange(0, Steps() - 1, TRUE);
    if (HasWindow(m_balance)) {
        ::EnableWindow(m_balance->m_hWnd, FALSE); // left from a stereo line bound before
    }
    m_volume->ShowLevels(false);
    m_volume->SetTicFreq(tickFrequency);
    m_volume->SetRightClickToggle(false);
}

void CMixerSliderEx::CreateSlider(CAudioSlider& slider, DWORD style, const RECT& rect, UINT id)
{
    if (slider.Create(style, rect, this, id)) {
        CoolPassSchemeOn(m_hWnd, Scheme()); // the new slider in the strip's colours
    }
}

void CMixerSliderEx::TakeResetPositions()
{
    // A balance slider that was never created, as on a line that was only ever mono, is skipped.
    for (CAudioSlider* slider : {m_volume.get(), m_balance.get()}) {
        if (slider != nullptr && slider->m_hWnd != nullptr) {
            slider->SetResetOnDoubleClick(true);
            slider->SetDefaultPosition(slider->GetPos());
        }
    }
}

// When the control's disabled flag is set, the strip's own window is disabled; OnEnable then
// passes that state on to the sliders.
void CMixerSliderEx::FollowDisabledBit() { EnableIfDifferent(m_hWnd, !m_link.ControlDisabled()); }

// ---- mixer to sliders -----------------------------------------------------------

bool CMixerSliderEx::Update(bool fromMixer)
{
    // Values are written from the scroll handlers, so a request to write, like an unbound strip,
    // succeeds without doing anything.
    if (m_link.Model() == nullptr || !fromMixer) {
        return true;
    }
    const uint32_t span = Span();
    // Without a span or a volume slider window there is nothing to show, and the call reports
    // failure.
    if (span == 0 || !HasWindow(m_volume)) {
        return false;
    }
    return IsStereo() ? ShowStereo(span) : ShowMono(span);
}

bool CMixerSliderEx::ShowStereo(uint32_t span)
{
    uint32_t left = 0;
    uint32_t right = 0;
    if (!HasWindow(m_balance) || !m_link.Model()->GetUnsignedPair(m_link.ControlId(), &left, &right)) {
        return false;
    }
    const int rmax = m_volume->GetRangeMax();
    const int balanceRmax = m_balance->GetRangeMax();
    // Both range maxima must be positive, because VolumePosition returns nullopt otherwise and its
    // result is dereferenced below.
    if (rmax <= 0 || balanceRmax <= 0) {
        return false;
    }
    // The volume follows the louder channel. For left 40000 and right 20000, with span 65535 and
    // rmax 31, each step is 2114 units, so 40000 / 2114 = 18 steps down from the top gives
    // position 13.
    SetPositionIfDifferent(*m_volume, *krv5controls::VolumePosition(std::max(left, right), span, rmax));
    // Both channels silent: the balance stays where it is.
    if (const std::optional<int> balance = krv5controls::BalancePosition(left, right, balanceRmax)) {
        // For the same pair the balance is 31 × (20000 / 40000 - 1) = -15.5, truncated to -15.
        SetPositionIfDifferent(*m_balance, *balance);
    }
    return true;
}

bool CMixerSliderEx::ShowMono(uint32_t span)
{
    const int rmax = m_volume->GetRangeMax();
    uint32_t value = 0;
    // rmax is checked before the read, so an unranged slider never queries the model.
    if (rmax <= 0 || !m_link.Model()->GetUnsignedValue(m_link.ControlId(), &value)) {
        return false;
    }
    SetPositionIfDifferent(*m_volume, *krv5controls::VolumePosition(value, span, rmax));
    return true;
}

void CMixerSliderEx::OnControlChange(uint32_t controlId, uint32_t refreshInfo)
{
    // Notifications about other controls are ignored.
    if (controlId != m_link.ControlId()) {
        return;
    }
    Update(true);
    // A settings file was loaded: its positions are the new reset positions.
    if (refreshInfo == 1 && m_link.RefreshControlInfo()) {
        // RefreshControlInfo has already taken the loaded description, so FollowDisabledBit below
        // sees its disabled flag. Here only the defaults move; double-click reset is not switched
        // on again.
        for (CAudioSlider* slider : {m_volume.get(), m_balance.get()}) {
            if (slider != nullptr && slider->m_hWnd != nullptr) {
                slider->SetDefaultPosition(slider->GetPos());
            }
        }
        FollowDisabledBit();
    }
}

// ---- sliders to mixer -----------------------------------------------------------

void CMixerSliderEx::WriteVolume()
{
    krv5model::CMixerModel* const model = m_link.Model();
    const int rmax = m_volume->GetRangeMax();
    if (model == nullptr || rmax <= 0) {
        return;
    }
    // Positions count from the top, so position 0 writes the full volume.
    const int position = m_volume->GetPos();
    if (!IsStereo()) {
        // Position 13 with rmax 31 writes 18 × 2114 = 38052. The top writes 31 × 2114 = 65534,
        // since the division drops the remainder.
        model->SetUnsignedValue(m_link.ControlId(),
                                krv5controls::MonoFromVolumeSlider(position, rmax, Span()));
        return;
    }
    if (!HasWindow(m_balance)) {
        return;
    }
    // The louder channel gets (31 - 13) × 65535 / 31 = 38052, and the current balance position
    // sets the quieter channel.
    const krv5controls::StereoValues values = krv5controls::StereoFromVolumeSlider(
        position, rmax, Span(), m_balance->GetPos(), m_balance->GetRangeMax());
    model->SetUnsignedPair(m_link.ControlId(), values.left, values.right);
}

void CMixerSliderEx::WriteBalance()
{
    krv5model::CMixerModel* const model = m_link.Model();
    krv5controls::StereoValues current;
    // The device's current pair is read first so that the louder channel keeps its volume:
    // 40000/20000 with the balance at -15 writes 40000/20645.
    if (model == nullptr || !IsStereo() ||
        !model->GetUnsignedPair(m_link.ControlId(), &current.left, &current.right)) {
        return;
    }
    const krv5controls::StereoValues values = krv5controls::StereoFromBalanceSlider(
        current, m_balance->GetPos(), m_balance->GetRangeMax());
    model->SetUnsignedPair(m_link.ControlId(), values.left, values.right);
}

void CMixerSliderEx::OnVScroll(UINT, UINT, CWnd* bar)
{
    // Only scrolls of the volume slider are written. In every case Default then gives the message
    // its default processing.
    if (bar != nullptr && HasWindow(m_volume) && bar->m_hWnd == m_volume->m_hWnd) {
        WriteVolume();
    }
    Default();
}

void CMixerSliderEx::OnHScroll(UINT, UINT, CWnd* bar)
{
    // Horizontal scrolls write only when they come from the balance slider.
    if (bar != nullptr && HasWindow(m_balance) && bar->m_hWnd == m_balance->m_hWnd) {
        WriteBalance();
    }
    Default();
}

// ---- window -----------------------------------------------------------------------

LRESULT CMixerSliderEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COOL_GETBKBITMAP || message == WM_COOL_GETBKRECT) {
        // Skinned containers answer these with the scheme they would give directly.
        const HWND parent = ::GetParent(m_hWnd);
        // Without a parent the request is answered with 0.
        return parent != nullptr ? ::SendMessageA(parent, message, 0, lParam) : 0;
    }
    return CCoolStatic::WindowProc(message, wParam, lParam);
}

int CMixerSliderEx::OnCreate(LPCREATESTRUCT create)
{
    if (CCoolStatic::OnCreate(create) == -1) {
        return -1;
    }
    // Init's result is ignored here: if the binding cannot be resolved, the window is still
    // created, just without sliders.
    if (m_volume == nullptr) {
        Init();
    }
    return 0;
}

void CMixerSliderEx::OnDestroy()
{
    // The link is unregistered before the base class destroys the window, so no notification
    // reaches a strip that is going away.
    m_link.Unregister();
    CCoolStatic::OnDestroy();
}

void CMixerSliderEx::OnPaint()
{
    const CPaintDC validate(this); // the sliders draw themselves
}

// Erasing is left to the window's default processing.
BOOL CMixerSliderEx::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }

void CMixerSliderEx::OnEnable(BOOL enable)
{
    CCoolStatic::OnEnable(enable);
    if (HasWindow(m_volume)) {
        EnableIfDifferent(m_volume->m_hWnd, enable != FALSE);
    }
    // A balance slider left from a stereo binding stays off on a mono line.
    if (HasWindow(m_balance)) {
        EnableIfDifferent(m_balance->m_hWnd, enable != FALSE && IsStereo());
    }
}

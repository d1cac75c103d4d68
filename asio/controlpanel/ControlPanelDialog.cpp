/*
 * Runs the modal ASIO control panel. It fills the block-size and rate lists, shows the card's
 * current settings, and polls them once a second through CardSettings. A selection change in
 * either list writes the value to the card, reads back what the card now uses, and reports a
 * refusal in the status line. blockSize_ and rate_ hold the last values shown; the latency line
 * needs both, so showing either one can recompute it.
 */
#include "asio/controlpanel/ControlPanelDialog.h"

#include "asio/controlpanel/ControlPanelIds.h"

#include <cstdio>

namespace asiocpl {

namespace {

constexpr UINT kRefreshMilliseconds = 1000;

// Texts longer than 255 characters are cut off.
std::string Format(const char* format, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

} // namespace

INT_PTR ControlPanelDialog::Run(HINSTANCE instance)
{
    return DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_ASIO_CONTROL_PANEL), nullptr, DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK ControlPanelDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // WM_INITDIALOG carries the this pointer passed to DialogBoxParamA. Storing it in
        // DWLP_USER first lets this same call and every later message find the object; messages
        // that arrive before it read 0 and return FALSE.
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        auto* const dialog = reinterpret_cast<ControlPanelDialog*>(lParam);
        dialog->window_ = window;
    }
    auto* const dialog = reinterpret_cast<ControlPanelDialog*>(GetWindowLongPtrA(window, DWLP_USER));
    return dialog ? dialog->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR ControlPanelDialog::OnMessage(UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog();
        // FALSE tells the dialog manager not to set the default focus, since OnInitDialog has
        // already set it.
        return FALSE; // focus is set
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_TIMER:
        if (wParam == IDT_REFRESH) {
            Refresh();
        }
        return TRUE;
    case WM_DESTROY:
        KillTimer(window_, IDT_REFRESH);
        return TRUE;
    default:
        return FALSE;
    }
}

void ControlPanelDialog::OnInitDialog()
{
    SetText(IDC_CARD_NAME, settings_.BoardDescription());
    FillBlockSizes();
    FillRates();
    Refresh();
    SetTimer(window_, IDT_REFRESH, kRefreshMilliseconds, nullptr);
    SetFocus(Item(IDC_BLOCK_SIZE));
}

void ControlPanelDialog::OnCommand(WORD id, WORD code)
{
    if (id == IDCANCEL || id == IDOK) {
        // Both buttons end the dialog the same way, and Run returns the id of the button.
        EndDialog(window_, id);
    } else if (id == IDC_BLOCK_SIZE && code == CBN_SELCHANGE) {
        ApplyBlockSize();
    } else if (id == IDC_SAMPLE_RATE && code == CBN_SELCHANGE) {
        ApplyRate();
    }
}

void ControlPanelDialog::FillBlockSizes()
{
    const std::vector<unsigned long> sizes = settings_.BlockSizes();
    const HWND combo = Item(IDC_BLOCK_SIZE);
    for (const unsigned long samples : sizes) {
        const int index = static_cast<int>(
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Format("%lu samples", samples).c_str())));
        // Each item carries its value as item data, which SelectValue and SelectedValue compare
        // and read instead of parsing the text.
        SendMessageA(combo, CB_SETITEMDATA, index, samples);
    }
    if (sizes.empty()) {
        // The note can later be replaced by a refresh that shows a latency line.
        EnableWindow(combo, FALSE);
        SetText(IDC_BLOCK_LATENCY, "The card gives no ASIO block sizes.");
    }
}

void ControlPanelDialog::FillRates()
{
    const HWND combo = Item(IDC_SAMPLE_RATE);
    for (const unsigned long hz : kSampleRates) {
        const int index = static_cast<int>(
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Format("%lu Hz", hz).c_str())));
        SendMessageA(combo, CB_SETITEMDATA, index, hz);
    }
}

// A list the user has open is left alone; the next refresh catches up.
void ControlPanelDialog::Refresh()
{
    if (!SendMessageA(Item(IDC_BLOCK_SIZE), CB_GETDROPPEDSTATE, 0, 0)) {
        // The block size is shown first, with the previous rate_; ShowClock redraws the latency
        // line if the rate turns out to differ.
        ShowBlockSize(settings_.BlockSize());
    }
    const std::optional<ClockState> clock = settings_.Clock();
    // When the clock cannot be read, only the clock line changes, and rate_ keeps its last value.
    if (!clock) {
        SetText(IDC_CLOCK_SOURCE, "the card does not answer");
        return;
    }
    if (!SendMessageA(Item(IDC_SAMPLE_RATE), CB_GETDROPPEDSTATE, 0, 0)) {
        ShowClock(*clock);
    }
}

void ControlPanelDialog::ShowBlockSize(unsigned long samples)
{
    blockSize_ = samples;
    // 0 means the card gave no answer. The selection is cleared and blockSize_ becomes 0, so
    // ApplyBlockSize treats any choice as a change.
    if (samples == 0) {
        SendMessageA(Item(IDC_BLOCK_SIZE), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        SetText(IDC_BLOCK_LATENCY, "The card does not answer for its ASIO block size.");
        return;
    }
    SelectValue(IDC_BLOCK_SIZE, samples, "samples");
    // Until a clock has been read, rate_ is 0 and the latency line is left as it is instead of
    // dividing by zero.
    if (rate_ == 0) {
        return;
    }
    // An ASIO host gets N samples of output latency and 3 N of input latency.
    const double outputMs = 1000.0 * samples / rate_;
    SetText(IDC_BLOCK_LATENCY, Format("Latency at %lu Hz: %.1f ms output, %.1f ms input", rate_, outputMs,
                                      3 * outputMs));
}

void ControlPanelDialog::ShowClock(const ClockState& clock)
{
    // On the first refresh the rate goes from 0 to, say, 48000, so the block size is redrawn now
    // that its latency can be computed.
    const bool rateChanged = clock.rate != rate_;
    rate_ = clock.rate;
    SelectValue(IDC_SAMPLE_RATE, clock.rate, "Hz");
    if (!clock.spdifClock) {
        SetText(IDC_CLOCK_SOURCE, clock.rateLocked ? "Internal (rate locked)" : "Internal");
    } else if (clock.externalRate != 0) {
        SetText(IDC_CLOCK_SOURCE, Format("S/PDIF in (%lu Hz measured)", clock.externalRate));
    } else {
        SetText(IDC_CLOCK_SOURCE, "S/PDIF in (no signal measured)");
    }
    if (rateChanged) {
        ShowBlockSize(blockSize_);
    }
}

void ControlPanelDialog::ApplyBlockSize()
{
    const unsigned long wanted = SelectedValue(IDC_BLOCK_SIZE);
    // No selection (0), or the value already applied, writes nothing to the card.
    if (wanted == 0 || wanted == blockSize_) {
        return;
    }
    const bool accepted = settings_.SetBlockSize(wanted);
    // The read-back is shown instead of the wanted value, so after a refusal the list returns to
    // the card's own setting.
    ShowBlockSize(settings_.BlockSize());
    SetText(IDC_STATUS, accepted ? "" : Format("The card refused a block size of %lu samples.", wanted));
}

void ControlPanelDialog::ApplyRate()
{
    const unsigned long wanted = SelectedValue(IDC_SAMPLE_RATE);
    if (wanted == 0 || wanted == rate_) {
        return;
    }
    const RateChange change = settings_.SetRate(wanted);
    if (change.accepted) {
        SetText(IDC_STATUS, "");
    } else {
        SetText(IDC_STATUS, Format("The card refused %lu Hz: %s. It runs at %lu Hz.", wanted,
                                   change.reason.c_str(), change.rate));
    }
    // Refresh reads the clock again, so the rate list, clock line and latency follow what the card
    // runs at, including after a refusal.
    Refresh();
}

// A value that is not in the list is inserted before the first larger entry and selected. For
// example, 50000 Hz goes in at index 10, before 64000; a value larger than every entry goes at the
// end.
void ControlPanelDialog::SelectValue(int comboId, unsigned long value, const char* unit) const
{
    const HWND combo = Item(comboId);
    const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    int insertAt = count;
    for (int index = 0; index < count; ++index) {
        const auto entry = static_cast<unsigned long>(SendMessageA(combo, CB_GETITEMDATA, index, 0));
        if (entry == value) {
            SendMessageA(combo, CB_SETCURSEL, index, 0);
            return;
        }
        // The insertAt == count test keeps only the first larger entry.
        if (entry > value && insertAt == count) {
            insertAt = index;
        }
    }
    const std::string text = Format("%lu %s", value, unit);
    const int index = static_cast<int>(
        SendMessageA(combo, CB_INSERTSTRING, insertAt, reinterpret_cast<LPARAM>(text.c_str())));
    SendMessageA(combo, CB_SETITEMDATA, index, value);
    SendMessageA(combo, CB_SETCURSEL, index, 0);
}

unsigned long ControlPanelDialog::SelectedValue(int comboId) const
{
    const HWND combo = Item(comboId);
    const LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // CB_ERR means nothing is selected; 0 then stands for no value, which both Apply methods
    // ignore.
    return index == CB_ERR ? 0 : static_cast<unsigned long>(SendMessageA(combo, CB_GETITEMDATA, index, 0));
}

} // namespace asiocpl

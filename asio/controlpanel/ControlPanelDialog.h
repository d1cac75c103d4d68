// The ASIO control panel's window: the card, the ASIO block size, and the sample rate
// and clock source, which it re-reads once a second because other programs (the
// mixer, an ASIO host, the S/PDIF input) change them.
#pragma once

#include "asio/controlpanel/CardSettings.h"

#include <windows.h>

#include <string>
#include <vector>

namespace asiocpl {

class ControlPanelDialog {
public:
    explicit ControlPanelDialog(CSndHw& card) : settings_(card) {}
    ControlPanelDialog(const ControlPanelDialog&) = delete;
    ControlPanelDialog& operator=(const ControlPanelDialog&) = delete;

    // Shows the window until the user closes it.
    INT_PTR Run(HINSTANCE instance);

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnCommand(WORD id, WORD code);

    void FillBlockSizes();
    void FillRates();
    void Refresh();
    void ShowBlockSize(unsigned long samples);
    void ShowClock(const ClockState& clock);
    void ApplyBlockSize();
    void ApplyRate();

    HWND Item(int id) const { return GetDlgItem(window_, id); }
    void SetText(int id, const std::string& text) const { SetDlgItemTextA(window_, id, text.c_str()); }
    // Selects the entry holding value in a combo; a value not in the list is added
    // first, so the window never shows a setting other than the card's.
    void SelectValue(int comboId, unsigned long value, const char* unit) const;
    unsigned long SelectedValue(int comboId) const;

    CardSettings settings_;
    HWND window_ = nullptr;
    unsigned long blockSize_ = 0;
    unsigned long rate_ = 0;
};

} // namespace asiocpl

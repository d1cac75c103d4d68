// AsioKRV5Cpl.exe started by a test: its window found through the process, driven by
// messages as a user's clicks would drive it, and closed again.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace asiocpltest {

class CplProcess {
public:
    // Starts the program beside the test program with the given arguments; cardAddress,
    // when not empty, becomes its KRV5_CARD.
    CplProcess(const std::string& arguments, const std::string& cardAddress = {});
    ~CplProcess();
    CplProcess(const CplProcess&) = delete;
    CplProcess& operator=(const CplProcess&) = delete;

    bool Started() const { return process_.hProcess != nullptr; }
    // The program's top-level window once it waits for input (its dialog, or a message box).
    HWND Window() const { return window_; }
    HWND Item(int id) const { return GetDlgItem(window_, id); }

    // Ends it the way its Close button does; false when it did not end in 10 s.
    bool Close(int button = IDCANCEL);
    // Waits for its end without touching it; the exit code, or -1 after 10 s.
    long WaitForExit();

private:
    HWND WaitForWindow() const;

    PROCESS_INFORMATION process_ = {};
    HWND window_ = nullptr;
};

std::string ProgramFolder();
std::string WindowText(HWND window);
// The texts of a window's child windows of one class ("Static", "Button").
std::vector<std::string> ChildTexts(HWND window, const char* className);

// A combo box's entries by their item data, and the selected entry's item data.
std::vector<unsigned long> ComboValues(HWND combo);
unsigned long SelectedComboValue(HWND combo);
// Selects the entry with this item data and tells the dialog, as a user's pick does;
// false when no entry has it.
bool PickComboValue(HWND dialog, int comboId, unsigned long value);

// The window as it is on the screen, frame included, written as a 24-bit BMP.
bool SaveScreenshot(HWND window, const std::string& path);

} // namespace asiocpltest

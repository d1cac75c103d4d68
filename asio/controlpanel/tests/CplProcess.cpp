/*
 * Starts AsioKRV5Cpl.exe from the test program's own folder, with a KRV5_CARD that holds only for
 * the child, and waits until the child shows a visible top-level window. The constructor fills
 * process_ and window_, and every later call works through those two. Window text and combo box
 * helpers drive that window with messages, as a user's clicks would. The destructor asks a program
 * that is still running to close, kills it if it does not end, and closes the handles that
 * CreateProcessA returned.
 */
#include "asio/controlpanel/tests/CplProcess.h"

#include <cstdint>
#include <cstdio>

namespace asiocpltest {

namespace {

// The limit for each WaitForInputIdle round and for WaitForExit, so Close and the destructor's
// close attempt also give up after 10 s.
constexpr DWORD kWaitMilliseconds = 10000;
// The total time the window may take to appear, over all the rounds in WaitForWindow.
constexpr ULONGLONG kStartMilliseconds = 60000;
constexpr DWORD kRetryMilliseconds = 100;

struct WindowSearch {
    DWORD processId;
    HWND found;
};

// EnumWindows callback: returning FALSE stops the enumeration at the first visible top-level
// window whose owner is the searched process id, and hidden windows of that process are passed
// over.
BOOL CALLBACK FindProcessWindow(HWND window, LPARAM context)
{
    auto* const search = reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The child's environment: ours, with KRV5_CARD replaced for the child only.
class ScopedCardAddress {
public:
    // A value of 256 characters or more gives a length of at least sizeof saved, so only a value
    // that fit in the buffer is kept for restoring.
    explicit ScopedCardAddress(const std::string& address)
    {
        char saved[256];
        const DWORD length = GetEnvironmentVariableA("KRV5_CARD", saved, sizeof saved);
        hadValue_ = length > 0 && length < sizeof saved;
        if (hadValue_) {
            saved_ = saved;
        }
        if (!address.empty()) {
            SetEnvironmentVariableA("KRV5_CARD", address.c_str());
        }
    }
    // Puts back the saved value, or deletes the variable (null) when none was kept; by then
    // CreateProcessA has already given the child its environment.
    ~ScopedCardAddress() { SetEnvironmentVariableA("KRV5_CARD", hadValue_ ? saved_.c_str() : nullptr); }
    ScopedCardAddress(const ScopedCardAddress&) = delete;
    ScopedCardAddress& operator=(const ScopedCardAddress&) = delete;

private:
    bool hadValue_ = false;
    std::string saved_;
};

} // namespace

// The folder of the running test program with its trailing separator: C:\build\bin\tests.exe gives
// C:\build\bin\, and a path with no separator gives npos + 1 = 0, so an empty folder.
std::string ProgramFolder()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

// A null lpEnvironment makes the child inherit this process's environment, so the scoped KRV5_CARD
// must be set before CreateProcessA and is restored when the constructor returns. On failure
// process_ is zeroed, so Started() is false, window_ stays null and the destructor does nothing.
CplProcess::CplProcess(const std::string& arguments, const std::string& cardAddress)
{
    const std::string program = ProgramFolder() + "AsioKRV5Cpl.exe";
    // CreateProcessA needs a writable command line, and the quotes keep a folder that holds spaces
    // as one argument.
    std::string commandLine = "\"" + program + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    const ScopedCardAddress address(cardAddress);
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process_)) {
        process_ = {};
        return;
    }
    window_ = WaitForWindow();
}

// Idle for input means its first window is up and waits in its message loop; on a
// loaded machine a cold start can take longer than one wait, so the search repeats
// until the window shows, the program ends or the time is up.
HWND CplProcess::WaitForWindow() const
{
    // Each round waits up to 10 s for idle input and then searches; a found window, an ended
    // process or the 60 s deadline ends the loop, and the last two return null unless that same
    // round found a window.
    const ULONGLONG deadline = GetTickCount64() + kStartMilliseconds;
    for (;;) {
        WaitForInputIdle(process_.hProcess, kWaitMilliseconds);
        WindowSearch search = {process_.dwProcessId, nullptr};
        EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr || WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0 ||
            GetTickCount64() >= deadline) {
            return search.found;
        }
        // Pauses 100 ms but returns at once if the process ends in the meantime, which the next
        // round then detects.
        WaitForSingleObject(process_.hProcess, kRetryMilliseconds);
    }
}

// A program that is still running is asked to close like a Cancel click, and only if it has not
// ended within 10 s is it killed with exit code 3; both handles are closed either way.
CplProcess::~CplProcess()
{
    if (!Started()) {
        return;
    }
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT && !Close()) {
        TerminateProcess(process_.hProcess, 3);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

bool CplProcess::Close(int button)
{
    if (window_ != nullptr) {
        // Posted rather than sent, so this thread is not held while the dialog ends; BN_CLICKED
        // with the button id is what the dialog gets from a real press.
        PostMessageA(window_, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    }
    return WaitForExit() != -1;
}

long CplProcess::WaitForExit()
{
    // A timeout or a failed wait gives -1, and the exit code is then not read.
    if (WaitForSingleObject(process_.hProcess, kWaitMilliseconds) != WAIT_OBJECT_0) {
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<long>(code);
}

std::string WindowText(HWND window)
{
    char text[512] = {};
    // Text longer than 511 characters comes back cut short, and the zeroed buffer keeps the result
    // terminated even when nothing is copied.
    SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

std::vector<std::string> ChildTexts(HWND window, const char* className)
{
    std::vector<std::string> texts;
    // Walks only the direct children, in z-order, and compares class names without regard to case.
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[64] = {};
        GetClassNameA(child, name, sizeof name);
        if (lstrcmpiA(name, className) == 0) {
            texts.push_back(WindowText(child));
        }
    }
    return texts;
}

std::vector<unsigned long> ComboValues(HWND combo)
{
    std::vector<unsigned long> values;
    // A missing combo answers CB_ERR (-1), so the loop does not run and the list is empty.
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT index = 0; index < count; ++index) {
        values.push_back(static_cast<unsigned long>(SendMessageA(combo, CB_GETITEMDATA, index, 0)));
    }
    return values;
}

unsigned long SelectedComboValue(HWND combo)
{
    const LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // No selection reads as 0, the same as an entry whose item data is 0.
    return index == CB_ERR ? 0 : static_cast<unsigned long>(SendMessageA(combo, CB_GETITEMDATA, index, 0));
}

bool PickComboValue(HWND dialog, int comboId, unsigned long value)
{
    const HWND combo = GetDlgItem(dialog, comboId);
    const std::vector<unsigned long> values = ComboValues(combo);
    for (size_t index = 0; index < values.size(); ++index) {
        if (values[index] == value) {
            // CB_SETCURSEL changes the selection without notifying the parent, so the WM_COMMAND
            // below has to be sent explicitly.
            SendMessageA(combo, CB_SETCURSEL, index, 0);
            // A pick by the user reaches the dialog as this notice; SendMessage returns
            // once the dialog has handled it.
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
            return true;
        }
    }
    return false;
}

bool SaveScreenshot(HWND window, const std::string& path)
{
    // Other test programs share the display: nothing may cover the window.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    UpdateWindow(window);
    RECT frame;
    GetWindowRect(window, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Each 24-bit row is padded to a multiple of 4 bytes: a window 301 pixels wide has 903 bytes
    // of pixels per row and a 904-byte stride.
    const int stride = (width * 3 + 3) & ~3;
    HDC windowDc = GetWindowDC(window);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom-up, as a BMP file stores it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memoryDc, bitmap);
    BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
    // Lets GDI finish the copy before the pixels are read through bits.
    GdiFlush();

    BITMAPFILEHEADER header = {};
    header.bfType = 0x4D42; // "BM"
    // The pixels follow the 14-byte file header and the 40-byte info header, at offset 54; a
    // 24-bit image has no colour table.
    header.bfOffBits = sizeof header + sizeof info.bmiHeader;
    header.bfSize = header.bfOffBits + stride * height;
    FILE* const file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr;
    if (file != nullptr) {
        written = std::fwrite(&header, sizeof header, 1, file) == 1 &&
                  std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, file) == 1 &&
                  std::fwrite(bits, stride * height, 1, file) == 1;
        // The result of fclose counts too, and the file is closed whether or not the writes
        // succeeded.
        written = std::fclose(file) == 0 && written;
    }
    // The bitmap is deselected before it is deleted, and the DCs are freed in the reverse order of
    // their creation.
    SelectObject(memoryDc, old);
    DeleteObject(bitmap);
    DeleteDC(memoryDc);
    ReleaseDC(window, windowDc);
    return written;
}

} // namespace asiocpltest

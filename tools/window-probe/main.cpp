// window-probe.exe: what the run command and the start-up benchmark need of a window
// program from outside it. "shot" waits for a window by its title and writes its
// pixels; "startup" measures how long programs take from their start to their first
// window painted, against a bare property sheet that "bare-sheet" shows.
#include "tools/screenshot/Screenshot.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kUsage[] =
    "usage: window-probe.exe shot [--timeout S] [--close] TITLE FILE.png|FILE.bmp\n"
    "       window-probe.exe startup [--runs N] PROGRAM [ARGS...]\n"
    "       window-probe.exe bare-sheet\n"
    "  shot        wait (up to S seconds, default 60) for a visible top-level window titled\n"
    "              TITLE, let its program finish painting, write the window's pixels to FILE;\n"
    "              --close then closes the window (WM_CLOSE)\n"
    "  startup     start PROGRAM N times (default 5), each time measuring the time from its\n"
    "              start to its first visible window painted, then closing it; prints the\n"
    "              median and the same for a bare modeless property sheet with six empty\n"
    "              pages (bare-sheet), and their ratio\n"
    "  bare-sheet  show that bare property sheet until it is closed\n";

using Clock = std::chrono::steady_clock;

struct Found {
    DWORD process = 0;
    const char* title = nullptr;
    HWND window = nullptr;
};

BOOL CALLBACK FindWindowOf(HWND window, LPARAM lParam)
{
    auto* const found = reinterpret_cast<Found*>(lParam);
    if (!::IsWindowVisible(window)) {
        return TRUE;
    }
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    char title[256] = {};
    ::GetWindowTextA(window, title, sizeof title);
    const bool match = found->title != nullptr ? std::strcmp(title, found->title) == 0 : process == found->process;
    if (match) {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

// Polls for the window: the programs probed are other processes, nothing to wait on.
HWND WaitForWindow(Found found, Clock::duration timeout)
{
    const Clock::time_point end = Clock::now() + timeout;
    while (Clock::now() < end) {
        found.window = nullptr;
        ::EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&found));
        if (found.window != nullptr) {
            return found.window;
        }
        ::Sleep(1);
    }
    return nullptr;
}

BOOL CALLBACK FindUnpainted(HWND window, LPARAM lParam)
{
    if (::GetUpdateRect(window, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(lParam) = true;
        return FALSE;
    }
    return TRUE;
}

// Whether the window or one of its descendants still waits for its WM_PAINT.
bool NeedsPaint(HWND window)
{
    bool pending = ::GetUpdateRect(window, nullptr, FALSE) != FALSE;
    if (!pending) {
        ::EnumChildWindows(window, FindUnpainted, reinterpret_cast<LPARAM>(&pending));
    }
    return pending;
}

// A message sent to the window's thread is taken only between two of its messages:
// its answer means that the paint the thread may have been in has ended.
bool RoundTrip(HWND window, Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    DWORD_PTR ignored = 0;
    return left > 0 && ::SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(left),
                                             &ignored) != 0;
}

// The window is painted once none of its windows waits for a paint, before and after
// its thread finished the message it was in (a paint that started before the first
// look, or one that asked for another). The program's first idle moment
// (WaitForInputIdle) is no such state: it is seen once per process, while a sheet's
// windows paint one after another, its tab row last.
bool WaitUntilPainted(HWND window, Clock::duration timeout)
{
    const Clock::time_point end = Clock::now() + timeout;
    for (;;) {
        const bool clean = !NeedsPaint(window);
        if (!RoundTrip(window, end)) {
            return false;
        }
        if (clean && !NeedsPaint(window)) {
            return true;
        }
    }
}

int Shot(int argc, char** argv)
{
    int seconds = 60;
    bool close = false;
    int i = 2;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "--close") == 0) {
            close = true;
        } else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "window-probe: unknown option '%s'\n%s", argv[i], kUsage);
            return 2;
        }
    }
    if (argc - i != 2 || !IsScreenshotPath(argv[i + 1])) {
        std::fprintf(stderr, "window-probe: shot wants a title and a .png or .bmp file\n%s", kUsage);
        return 2;
    }
    const HWND window = WaitForWindow({0, argv[i], nullptr}, std::chrono::seconds(seconds));
    if (window == nullptr) {
        std::fprintf(stderr, "window-probe: no window titled '%s' within %d s\n", argv[i], seconds);
        return 1;
    }
    if (!WaitUntilPainted(window, std::chrono::seconds(seconds))) {
        std::fprintf(stderr, "window-probe: the window titled '%s' did not finish painting within %d s\n", argv[i],
                     seconds);
        return 1;
    }
    const bool written = WriteWindowImage(window, argv[i + 1]);
    if (!written) {
        std::fprintf(stderr, "window-probe: cannot write %s\n", argv[i + 1]);
    }
    if (close) {
        ::PostMessageA(window, WM_CLOSE, 0, 0);
    }
    return written ? 0 : 1;
}

std::string Quoted(const std::string& text)
{
    return text.find_first_of(" \t") == std::string::npos ? text : "\"" + text + "\"";
}

// Milliseconds from the process's start to its first window painted; negative on failure.
double TimeOneStart(const std::string& commandLine)
{
    std::string line = commandLine;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const Clock::time_point start = Clock::now();
    if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return -1;
    }
    const HWND window = WaitForWindow({process.dwProcessId, nullptr, nullptr}, std::chrono::seconds(60));
    double milliseconds = -1;
    if (window != nullptr) {
        if (WaitUntilPainted(window, std::chrono::seconds(60))) {
            milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        ::PostMessageA(window, WM_CLOSE, 0, 0);
    }
    if (::WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.hProcess, 1);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return milliseconds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

int Startup(int argc, char** argv)
{
    int runs = 5;
    int i = 2;
    if (i + 1 < argc && std::strcmp(argv[i], "--runs") == 0) {
        runs = std::max(1, std::atoi(argv[i + 1]));
        i += 2;
    }
    if (i >= argc) {
        std::fprintf(stderr, "window-probe: startup wants a program\n%s", kUsage);
        return 2;
    }
    std::string program;
    for (int a = i; a < argc; ++a) {
        program += (a > i ? " " : "") + Quoted(argv[a]);
    }
    char self[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, sizeof self);
    const std::string baseline = Quoted(self) + " bare-sheet";
    std::vector<double> programTimes;
    std::vector<double> baselineTimes;
    // Alternated, so that a slow moment of the machine costs both alike.
    for (int run = 0; run < runs; ++run) {
        const double base = TimeOneStart(baseline);
        const double measured = TimeOneStart(program);
        if (base < 0 || measured < 0) {
            std::fprintf(stderr, "window-probe: run %d: %s showed no window\n", run + 1,
                         measured < 0 ? program.c_str() : "the bare sheet");
            return 1;
        }
        baselineTimes.push_back(base);
        programTimes.push_back(measured);
    }
    const double programMedian = Median(programTimes);
    const double baselineMedian = Median(baselineTimes);
    std::printf("start-up to first window painted, median of %d runs\n", runs);
    std::printf("  %-40s %8.1f ms\n", program.c_str(), programMedian);
    std::printf("  %-40s %8.1f ms\n", "bare modeless sheet, six empty pages", baselineMedian);
    std::printf("  ratio %.2f\n", programMedian / baselineMedian);
    return 0;
}

// An empty dialog template for a page: a style, no controls, 240 x 150 units.
std::vector<WORD> EmptyPageTemplate()
{
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD) + 3, 0);
    auto* const dialog = reinterpret_cast<DLGTEMPLATE*>(words.data());
    dialog->style = WS_CHILD | WS_CAPTION | DS_SETFONT;
    dialog->cx = 240;
    dialog->cy = 150;
    // No menu, the default class, no title; then the font.
    words.push_back(8);
    for (const char ch : std::string("MS Shell Dlg")) {
        words.push_back(static_cast<WORD>(ch));
    }
    words.push_back(0);
    return words;
}

int BareSheet()
{
    const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&controls);
    const std::vector<WORD> page = EmptyPageTemplate();
    static const char* const kTitles[] = {"One", "Two", "Three", "Four", "Five", "Six"};
    PROPSHEETPAGEA pages[6] = {};
    for (int i = 0; i < 6; ++i) {
        pages[i].dwSize = sizeof pages[i];
        pages[i].dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
        pages[i].pResource = reinterpret_cast<LPCDLGTEMPLATE>(page.data());
        pages[i].pszTitle = kTitles[i];
    }
    PROPSHEETHEADERA header = {};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_NOAPPLYNOW;
    header.pszCaption = "bare sheet";
    header.nPages = 6;
    header.ppsp = pages;
    const auto sheet = reinterpret_cast<HWND>(::PropertySheetA(&header));
    if (sheet == nullptr) {
        return 1;
    }
    ::ShowWindow(sheet, SW_SHOW); // made hidden, as the mixer's sheet is
    MSG msg;
    while (::IsWindow(sheet) && ::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_CLOSE && msg.hwnd == sheet) {
            ::DestroyWindow(sheet);
            break;
        }
        if (!PropSheet_IsDialogMessage(sheet, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "shot") {
        return Shot(argc, argv);
    }
    if (command == "startup") {
        return Startup(argc, argv);
    }
    if (command == "bare-sheet") {
        return BareSheet();
    }
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::fprintf(stderr, "window-probe: unknown command '%s'\n%s", command.c_str(), kUsage);
    return 2;
}

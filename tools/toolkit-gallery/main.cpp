// toolkit-gallery.exe: shows the skinned toolkit's drawing and controls in one
// window, writes that window's pixels to a file, or checks it for GDI leaks.
#include "tools/screenshot/Screenshot.h"
#include "tools/toolkit-gallery/ColourDialogWindow.h"
#include "tools/toolkit-gallery/Gallery.h"
#include "tools/toolkit-gallery/LeakCycle.h"
#include "tools/toolkit-gallery/PagesWindow.h"
#include "tools/toolkit-gallery/SheetWindow.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The usage text, printed to stdout for --help and to stderr after an unknown or incomplete
// argument.
constexpr char kUsage[] =
    "usage: toolkit-gallery.exe [--sheet | --pages [--board 7.1|5.1] [--language ID] |\n"
    "                            --colour-dialog |\n"
    "                            --colour-sets] [--scheme N]\n"
    "                           [--screenshot FILE.png|FILE.bmp | --cycle N]\n"
    "Shows the toolkit's drawing (FillGradient in both modes, a blend, a colour-keyed\n"
    "copy, a container whose scheme is passed on to its panels) and every skinned\n"
    "control in its states.\n"
    "  --sheet              show a skinned modeless property sheet with three pages of\n"
    "                       skinned controls instead (a window of its own; not with --cycle)\n"
    "  --pages              show the mixer's playback (of the card's board), Sources,\n"
    "                       Record, Digital, Speaker and Misc pages in a skinned sheet,\n"
    "                       bound to the card that krv5-card serves at KRV5_CARD; with\n"
    "                       --screenshot FILE.png writes FILE-playback.png, FILE-sources.png,\n"
    "                       FILE-record.png, FILE-digital.png, FILE-speaker.png (the board's\n"
    "                       every speaker, one test button down) and FILE-misc.png\n"
    "  --board B            with --pages: fail unless the card is board B (7.1 or 5.1)\n"
    "  --language ID        with --pages: the pages' texts in that language (1031 German,\n"
    "                       1033 English, ...)\n"
    "  --colour-dialog      show the colour-set dialog, opened from a window in the\n"
    "                       scheme, with its demo controls and the user's saved sets\n"
    "                       (a screenshot picks \"Hot Metal\" and shows sample sets)\n"
    "  --colour-sets        show the colour sets' organizer in the same way\n"
    "  --scheme N           start with scheme N (0 to 2); the S key cycles them\n"
    "  --screenshot FILE    write the window's pixels to FILE (PNG or 24-bit BMP) and exit\n"
    "  --cycle N            change the scheme and hover over every control N times, then\n"
    "                       fail if the live GDI objects differ from the first paint's\n"
    "  --help               this text\n";

// Zero and empty mean unset: cycles 0 is no leak check, language 0 keeps the default language, an
// empty board accepts either board, and an empty screenshot path means the window runs
// interactively.
struct Options {
    int scheme = 0;
    std::string screenshot;
    int cycles = 0;
    bool help = false;
    bool sheet = false;
    bool pages = false;
    std::string board;
    unsigned long language = 0;
    bool colourDialog = false;
    bool colourSets = false;
};

// Accepts only a whole decimal number from 0 to kSchemeCount - 1: "2" gives 2, while "3", "" and
// "1x" are rejected and leave *scheme as it was.
bool ParseScheme(const char* text, int* scheme)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value >= gallery::kSchemeCount) {
        return false;
    }
    *scheme = static_cast<int>(value);
    return true;
}

// Returns false (after saying why) for bad arguments.
bool Parse(int argc, char** argv, Options* options)
{
    // Each option that takes a value consumes the next argument with ++i; a repeated option keeps
    // its last value.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last fails its hasValue test and falls through to
        // the unknown or incomplete argument error.
        const bool hasValue = i + 1 < argc;
        // --help only sets a flag and parsing goes on, so a bad argument after it still fails with
        // exit code 2.
        if (arg == "--help" || arg == "-h") {
            options->help = true;
        } else if (arg == "--sheet") {
            options->sheet = true;
        } else if (arg == "--pages") {
            options->pages = true;
        } else if (arg == "--board" && hasValue) {
            options->board = argv[++i];
            if (options->board != "7.1" && options->board != "5.1") {
                std::fprintf(stderr, "toolkit-gallery: --board wants 7.1 or 5.1, not '%s'\n", argv[i]);
                return false;
            }
        } else if (arg == "--language" && hasValue) {
            char* end = nullptr;
            // Base 0 also accepts hex and octal: "0x409" gives 1033. Zero and anything above
            // 0xFFFF are rejected.
            options->language = std::strtoul(argv[++i], &end, 0);
            if (end == argv[i] || *end != '\0' || options->language == 0 || options->language > 0xFFFF) {
                std::fprintf(stderr, "toolkit-gallery: --language wants a language id such as 1031, not '%s'\n",
                             argv[i]);
                return false;
            }
        } else if (arg == "--colour-dialog") {
            options->colourDialog = true;
        } else if (arg == "--colour-sets") {
            options->colourSets = true;
        } else if (arg == "--scheme" && hasValue) {
            if (!ParseScheme(argv[++i], &options->scheme)) {
                std::fprintf(stderr, "toolkit-gallery: --scheme wants 0 to %d, not '%s'\n",
                             gallery::kSchemeCount - 1, argv[i]);
                return false;
            }
        } else if (arg == "--cycle" && hasValue) {
            char* end = nullptr;
            const long cycles = std::strtol(argv[++i], &end, 10);
            // The count must be a decimal number from 1 to 100000.
            if (end == argv[i] || *end != '\0' || cycles < 1 || cycles > 100000) {
                std::fprintf(stderr, "toolkit-gallery: --cycle wants 1 to 100000, not '%s'\n",
                             argv[i]);
                return false;
            }
            options->cycles = static_cast<int>(cycles);
        } else if (arg == "--screenshot" && hasValue) {
            options->screenshot = argv[++i];
            // The path is checked by IsScreenshotPath here, before any window is made.
            if (!IsScreenshotPath(options->screenshot)) {
                std::fprintf(stderr, "toolkit-gallery: --screenshot writes .bmp or .png files, not '%s'\n",
                             options->screenshot.c_str());
                return false;
            }
        } else {
            std::fprintf(stderr, "toolkit-gallery: unknown or incomplete argument '%s'\n%s",
                         arg.c_str(), kUsage);
            return false;
        }
    }
    // Each window flag adds 1, so more than one of the four is an error.
    const int windows = int{options->sheet} + int{options->pages} + int{options->colourDialog} +
                        int{options->colourSets};
    if (windows > 1) {
        std::fprintf(stderr, "toolkit-gallery: --sheet, --pages, --colour-dialog and --colour-sets each "
                             "show a window of their own: choose one\n");
        return false;
    }
    if ((!options->board.empty() || options->language != 0) && !options->pages) {
        std::fprintf(stderr, "toolkit-gallery: --board and --language go with --pages\n");
        return false;
    }
    // A leak check runs only on the gallery window; the message names the window flag found first
    // in the order sheet, pages, colour dialog, colour sets.
    if (windows > 0 && options->cycles > 0) {
        const char* window = options->sheet          ? "--sheet"
                             : options->pages        ? "--pages"
                             : options->colourDialog ? "--colour-dialog"
                                                     : "--colour-sets";
        std::fprintf(stderr, "toolkit-gallery: --cycle checks the gallery window, not %s\n", window);
        return false;
    }
    return true;
}

// Handles every queued message without waiting and returns when the queue is empty.
void PumpPending()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Scheme changes and hovers, then the live GDI objects compared with the first paint.
int CheckForLeaks(HWND window, const Options& options)
{
    // The lambda prints progress to stderr each time it is called, for example "200 of 1000
    // cycles".
    const gallery::LeakCount count = gallery::CycleSchemesAndHovers(
        window, options.scheme, options.cycles, [&](int done) {
            std::fprintf(stderr, "toolkit-gallery: %d of %d cycles\n", done, options.cycles);
        });
    // Both counts were taken before this; destroying the window and pumping its messages does not
    // change them.
    DestroyWindow(window);
    PumpPending();
    std::printf("live GDI objects after the first paint: %d, after %d cycles: %d\n",
                count.afterFirstPaint, options.cycles, count.afterCycles);
    // Any difference fails: 120 after the first paint and 123 after the cycles prints 3 leaked and
    // gives exit code 1, and fewer objects afterwards gives a negative count and fails too.
    if (count.afterCycles != count.afterFirstPaint) {
        std::fprintf(stderr, "toolkit-gallery: %d GDI objects leaked\n",
                     count.afterCycles - count.afterFirstPaint);
        return 1;
    }
    return 0;
}

int Run(const Options& options)
{
    // The separate windows are tried first; Parse has let at most one of them through, and none
    // together with --cycle.
    if (options.sheet) {
        return gallery::RunSheet(options.scheme, options.screenshot);
    }
    if (options.pages) {
        return gallery::RunPages(options.scheme, options.board, options.language, options.screenshot);
    }
    // Both colour flags go to RunColourWindow, which is told which of the two windows to show.
    if (options.colourDialog || options.colourSets) {
        return gallery::RunColourWindow(
            options.colourDialog ? gallery::ColourWindow::Dialog : gallery::ColourWindow::Organizer,
            options.scheme, options.screenshot);
    }
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    // The classes must be registered before Create can make the gallery window.
    if (!gallery::RegisterClasses(instance)) {
        std::fprintf(stderr, "toolkit-gallery: cannot register window classes\n");
        return 1;
    }
    const HWND window = gallery::Create(instance, options.scheme);
    if (window == nullptr) {
        std::fprintf(stderr, "toolkit-gallery: cannot create the window\n");
        return 1;
    }
    // Shown before the leak check or the screenshot, so the window is visible when it is painted
    // and captured.
    ShowWindow(window, SW_SHOW);
    if (options.cycles > 0) {
        return CheckForLeaks(window, options);
    }
    if (!options.screenshot.empty()) {
        // Paint everything now (children included), then read the pixels back. Nothing
        // is pumped after the states are put on: a hover timer would take them off.
        PumpPending();
        gallery::PrepareScreenshot();
        RedrawWindow(window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        // The pixels are written before the window is destroyed; the window goes and the queue is
        // pumped whether or not the write worked.
        const bool written = WriteWindowImage(window, options.screenshot);
        DestroyWindow(window);
        PumpPending();
        if (!written) {
            std::fprintf(stderr, "toolkit-gallery: cannot write %s\n",
                         options.screenshot.c_str());
            return 1;
        }
        return 0;
    }
    MSG message;
    // Interactive mode: runs until GetMessage returns 0 (WM_QUIT) or -1, with exit code 0 either
    // way.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

} // namespace

// Exit code 2 for bad arguments, 0 after --help without opening any window, otherwise the code Run
// returns.
int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, &options)) {
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return Run(options);
}

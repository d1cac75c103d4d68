// KRV5Mixer.exe: the mixer control panel of the KRV5 package. The application object
// does the work; the program knows one flag of its own, /minimize, which the Run
// value passes when the program starts with the system.
#include "mixer/app/MixerApp.h"

#include <windows.h>

#include <shellapi.h>

#include <cstring>

namespace {

constexpr char kUsage[] =
    "usage: KRV5Mixer.exe [/minimize]\n"
    "The mixer of the first KRV5 card: playback, sources and record volumes and the\n"
    "card's settings on a skinned property sheet. Only one copy runs at a time.\n"
    "  /minimize   start minimized, or only as the notification-area icon when the\n"
    "              program starts with the system (the Misc page's task-bar option)\n"
    "  --help      this text\n"
    "Under Wine the card is the krv5-card that KRV5_CARD names (default 127.0.0.1:47150).\n";

bool AskedForHelp()
{
    int count = 0;
    LPWSTR* const arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    bool help = false;
    for (int i = 1; arguments != nullptr && i < count; ++i) {
        help = help || ::lstrcmpiW(arguments[i], L"--help") == 0 || ::lstrcmpiW(arguments[i], L"/?") == 0;
    }
    ::LocalFree(arguments);
    return help;
}

// To the console the program was started from, else in a message box.
void ShowUsage()
{
    HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if ((output == nullptr || output == INVALID_HANDLE_VALUE || ::GetFileType(output) == FILE_TYPE_UNKNOWN) &&
        ::AttachConsole(ATTACH_PARENT_PROCESS)) {
        output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    }
    DWORD written = 0;
    if (output == nullptr || output == INVALID_HANDLE_VALUE ||
        !::WriteFile(output, kUsage, static_cast<DWORD>(std::strlen(kUsage)), &written, nullptr)) {
        ::MessageBoxA(nullptr, kUsage, CMixerApp::kApplicationName, MB_OK | MB_ICONINFORMATION);
    }
}

CMixerApp theApp;

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    if (AskedForHelp()) {
        ShowUsage();
        return 0;
    }
    return AfxWinMain(instance, show);
}

// AsioKRV5Cpl: the ASIO control panel of the KRV5 package. AsioKRV5's controlPanel
// and the mixer's ASIO button start it with -ASIO from the mixer's folder; the window
// is the ASIO settings whatever the arguments, so any other argument opens it too.
#include "api/KRV5Api.h"
#include "asio/controlpanel/ControlPanelDialog.h"
#include "asio/controlpanel/ControlPanelIds.h"

#include <windows.h>

#include <cstring>
#include <shellapi.h>

namespace {

constexpr const char* kUsage =
    "usage: AsioKRV5Cpl.exe [-ASIO]\n"
    "Shows the first KRV5 card's ASIO settings: the ASIO block size, and the sample\n"
    "rate and clock source, refreshed once a second. -ASIO (as AsioKRV5 and the mixer\n"
    "pass it) and any other argument open the same window; --help shows this text.\n"
    "Under Wine the card is the krv5-card that KRV5_CARD names (default 127.0.0.1:47150).\n";

bool AskedForHelp()
{
    int count = 0;
    LPWSTR* const arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    bool help = false;
    for (int i = 1; arguments != nullptr && i < count; ++i) {
        help = help || lstrcmpiW(arguments[i], L"--help") == 0 || lstrcmpiW(arguments[i], L"-h") == 0 ||
               lstrcmpiW(arguments[i], L"/?") == 0;
    }
    LocalFree(arguments);
    return help;
}

// A program started from a console or with its output redirected writes there; one
// started from the desktop has nowhere to write and shows a message box.
void ShowUsage()
{
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE || GetFileType(output) == FILE_TYPE_UNKNOWN) {
        if (AttachConsole(ATTACH_PARENT_PROCESS)) {
            output = GetStdHandle(STD_OUTPUT_HANDLE);
        }
    }
    DWORD written = 0;
    if (output == nullptr || output == INVALID_HANDLE_VALUE ||
        !WriteFile(output, kUsage, static_cast<DWORD>(std::strlen(kUsage)), &written, nullptr)) {
        MessageBoxA(nullptr, kUsage, ASIO_CPL_TITLE, MB_OK | MB_ICONINFORMATION);
    }
}

void ShowError(const char* text) { MessageBoxA(nullptr, text, ASIO_CPL_TITLE, MB_OK | MB_ICONERROR); }

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    if (AskedForHelp()) {
        ShowUsage();
        return 0;
    }
    CKRv5Api api;
    if (!api.InitializeDriver()) {
        ShowError(api.m_hDevice == INVALID_HANDLE_VALUE
                      ? "The KRV5 driver does not answer: its control device cannot be opened.\n\n"
                        "Under Wine, start krv5-card first; KRV5_CARD names its address."
                      : "The KRV5 driver runs but lists no card.");
        return 1;
    }
    CSndHw* const card = api.m_pSndHw[0];
    if (card == nullptr || !card->m_bValid) {
        ShowError("The first KRV5 card does not answer.");
        return 1;
    }
    asiocpl::ControlPanelDialog dialog(*card);
    return dialog.Run(instance) == -1 ? 1 : 0;
}

/*
 * Finds the mixer's folder in its App Paths registry key, builds the control panel's path in that
 * folder and asks the shell to open it; StartControlPanel chains the three steps and stops at the
 * first one that fails.
 */
#include "asio/panel/ControlPanelLauncher.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

namespace asiopanel {

namespace {

constexpr char kMixerAppPathKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\KRV5Mixer.exe";

} // namespace

std::optional<std::string> ProgramPathIn(std::string folder)
{
    if (folder.empty() || folder.back() != '\\') {
        folder += '\\';
    }
    folder += kProgram;
    if (folder.size() >= kMaxPathChars) {
        return std::nullopt;
    }
    return folder;
}

bool ReadMixerFolder(std::string* folder, uint32_t maxBytes)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMixerAppPathKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    // One byte more than maxBytes, so text[bytes] can always be written; a longer value makes the
    // query fail.
    std::vector<char> text(maxBytes + 1, '\0');
    DWORD type = 0;
    DWORD bytes = maxBytes;
    const LONG result = RegQueryValueExA(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return false;
    }
    text[bytes] = '\0'; // a value stored without its terminating zero
    *folder = text.data();
    return true;
}

bool ShellOpen(const std::string& file, const char* parameters)
{
    const HINSTANCE result = ShellExecuteA(nullptr, "open", file.c_str(), parameters, nullptr, SW_SHOWNORMAL);
    // ShellExecuteA reports success with a value above 32.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

bool StartControlPanel()
{
    std::string folder;
    if (!ReadMixerFolder(&folder)) {
        return false;
    }
    const std::optional<std::string> program = ProgramPathIn(folder);
    return program && ShellOpen(*program, kParameters);
}

} // namespace asiopanel

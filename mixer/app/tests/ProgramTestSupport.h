// What the tests of the mixer program share: the card hosts of the test fixture, the
// application object with its messages, shell calls and registry keys caught, and a
// fixture that keeps the program's keys under a key of the test's own.
#pragma once

#include "mixer/app/KRV5Sheet.h"
#include "mixer/app/MixerApp.h"
#include "mixer/model/KRV5Mixer.h"
#include "mixer/model/win32/NotificationWindow.h"
#include "mixer/model/win32/Win32MixerInterface.h"
#include "mixer/model/win32/WindowsCardModel.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace programtest {

// The card hosts of the test fixture, by their port's offset from the first.
enum class CardHost { Harbor71 = 0, Tundra51 = 1, UnknownBoard = 2, None = 3 };

inline std::string CardAddress(CardHost host)
{
    return "127.0.0.1:" + std::to_string(KRV5_TEST_CARD_PORT + static_cast<int>(host));
}

// The one card this process talks to; false when it already talks to another.
inline bool UseCard(CardHost host)
{
    static std::string chosen;
    const std::string address = CardAddress(host);
    if (!chosen.empty() && chosen != address) {
        return false;
    }
    chosen = address;
    ::SetEnvironmentVariableA("KRV5_CARD", address.c_str());
    _putenv_s("KRV5_CARD", address.c_str());
    return true;
}

// The sheet with the shell's notification-icon calls noted instead of made, and when
// the speaker test's device was opened.
class RecordingSheet : public CKRV5Sheet {
public:
    using CKRV5Sheet::CKRV5Sheet;
    std::vector<DWORD>* shellCalls = nullptr;
    int speakerTestOpenings = 0;
    // At the first opening: the sheet was visible and none of its windows waited for a paint.
    bool paintedAtSpeakerTestOpening = false;

protected:
    BOOL NotifyShell(DWORD message, NOTIFYICONDATAA*) override
    {
        shellCalls->push_back(message);
        return TRUE;
    }
    void OpenSpeakerTestDevice() override
    {
        if (speakerTestOpenings++ == 0) {
            paintedAtSpeakerTestOpening = ::IsWindowVisible(m_hWnd) && !WaitsForPaint(m_hWnd);
        }
        CKRV5Sheet::OpenSpeakerTestDevice();
    }

private:
    static bool WaitsForPaint(HWND window)
    {
        bool waits = ::GetUpdateRect(window, nullptr, FALSE) != FALSE;
        ::EnumChildWindows(
            window,
            [](HWND child, LPARAM found) {
                *reinterpret_cast<bool*>(found) |= ::GetUpdateRect(child, nullptr, FALSE) != FALSE;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&waits));
        return waits;
    }
};

class RecordingMessages final : public krv5model::IMessageSink {
public:
    explicit RecordingMessages(std::vector<std::string>* shown) : m_shown(shown) {}
    void Show(const std::string& text, krv5model::MessageIcon) override { m_shown->push_back(text); }

private:
    std::vector<std::string>* m_shown;
};

class TestApp : public CMixerApp {
public:
    TestApp(SettingsRoots roots, const char* commandLine) : CMixerApp(std::move(roots)), m_commandLine(commandLine)
    {
        m_lpCmdLine = m_commandLine.data();
    }

    struct Message {
        std::string text;
        UINT type;
    };
    std::vector<Message> messages;
    std::vector<std::string> modelMessages;
    std::vector<DWORD> shellCalls;
    // Only the system's mixer, which does not list the card's device under Wine.
    bool systemMixerOnly = false;

protected:
    void ShowMessage(LPCSTR text, UINT type) override { messages.push_back({text, type}); }
    std::unique_ptr<krv5model::CKRV5Mixer> CreateCardModel(krv5model::ICardSettings* card,
                                                           krv5model::ISpeakerConfiguration* speakers) override
    {
        auto messages = std::make_unique<RecordingMessages>(&modelMessages);
        if (systemMixerOnly) {
            return std::make_unique<krv5model::CKRV5Mixer>(
                std::make_unique<krv5model::Win32MixerInterface>(krv5model::SystemMixerFunctions()),
                std::make_unique<krv5model::CNotificationWindow>(), std::move(messages), card, speakers);
        }
        return krv5model::CreateWindowsCardModel(std::move(messages), card, speakers);
    }
    std::unique_ptr<CKRV5Sheet> CreateSheet() override
    {
        auto sheet = std::make_unique<RecordingSheet>(*this, *Board(), Settings());
        sheet->shellCalls = &shellCalls;
        return sheet;
    }

private:
    std::string m_commandLine;
};

// Runs what is queued; true when the program asked to end.
inline bool Pump()
{
    bool quit = false;
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit = true;
            continue;
        }
        if (AfxGetApp() == nullptr || !AfxGetApp()->PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
    return quit;
}

inline std::string WindowText(HWND window)
{
    char text[256] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

inline std::vector<std::string> TabTitles(CKRV5Sheet& sheet)
{
    std::vector<std::string> titles;
    CTabCtrl* const tabs = sheet.GetTabControl();
    for (int i = 0; tabs != nullptr && i < tabs->GetItemCount(); ++i) {
        char text[64] = {};
        TCITEM item = {};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        tabs->GetItem(i, &item);
        titles.emplace_back(text);
    }
    return titles;
}

class MixerProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* const info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_key = std::string("Software\\krv5-tests\\MixerProgram.") + info->name() + "-" +
                std::to_string(::GetCurrentProcessId());
        std::replace(m_key.begin(), m_key.end(), '/', '.');
        ::RegDeleteTreeA(HKEY_CURRENT_USER, m_key.c_str());
        m_roots = {HKEY_CURRENT_USER, HKEY_CURRENT_USER, m_key + "\\"};
    }
    void TearDown() override
    {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, m_key.c_str());
        ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\krv5-tests"); // only once it is empty
    }

    std::unique_ptr<TestApp> Start(CardHost host, const char* commandLine = "")
    {
        if (!UseCard(host)) {
            return nullptr;
        }
        auto app = std::make_unique<TestApp>(m_roots, commandLine);
        return app;
    }

    // Starts the app and runs what its start queued; false when start-up failed.
    static bool Run(TestApp& app)
    {
        const BOOL started = app.InitInstance();
        Pump();
        return started != FALSE;
    }

    void SetRunValue() const
    {
        const std::string run = m_key + "\\" + RegistryNames::kRunKey;
        const char command[] = "\"C:\\krv5\\KRV5Mixer.exe\" /minimize";
        ASSERT_EQ(::RegSetKeyValueA(HKEY_CURRENT_USER, run.c_str(), "KRV5Mixer", REG_SZ, command, sizeof command),
                  ERROR_SUCCESS);
    }

    std::optional<DWORD> StoredLanguage() const
    {
        DWORD value = 0;
        DWORD size = sizeof value;
        const std::string key = m_key + "\\" + RegistryNames::kControlPanelKey;
        return ::RegGetValueA(HKEY_CURRENT_USER, key.c_str(), "Language", RRF_RT_REG_DWORD, nullptr, &value,
                              &size) == ERROR_SUCCESS
                   ? std::optional<DWORD>(value)
                   : std::nullopt;
    }

    std::string m_key;
    SettingsRoots m_roots;
};

#define START_OR_SKIP(app, ...)                                                                            \
    auto app = Start(__VA_ARGS__);                                                                           \
    if (app == nullptr) {                                                                                   \
        GTEST_SKIP() << "this test needs another card than the process already uses: run it on its own"; \
    }

} // namespace programtest

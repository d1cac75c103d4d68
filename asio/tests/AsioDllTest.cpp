// AsioKRV5.dll as a host meets it: loaded with LoadLibrary, its class object taken
// from DllGetClassObject, the driver created with the class as the interface and
// run against the card host of the fixture (or against none).
#include "asio/AsioInterface.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
using CanUnloadNow = HRESULT(WINAPI*)();

class LoadedDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Module = LoadLibraryA("AsioKRV5.dll");
        ASSERT_NE(nullptr, m_Module);
        auto getClassObject = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(m_Module, "DllGetClassObject")));
        m_CanUnloadNow = reinterpret_cast<CanUnloadNow>(reinterpret_cast<void*>(GetProcAddress(m_Module, "DllCanUnloadNow")));
        ASSERT_NE(nullptr, getClassObject);
        ASSERT_NE(nullptr, m_CanUnloadNow);
        IClassFactory* factory = nullptr;
        ASSERT_EQ(S_OK, getClassObject(CLSID_AsioKRV5, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
        ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, CLSID_AsioKRV5, reinterpret_cast<void**>(&m_Asio)));
        factory->Release();
    }
    void TearDown() override
    {
        if (m_Asio != nullptr) {
            EXPECT_EQ(0u, m_Asio->Release());
            EXPECT_EQ(S_OK, m_CanUnloadNow());
        }
        if (m_Module != nullptr) {
            FreeLibrary(m_Module);
        }
    }
    std::string ErrorText()
    {
        char text[124] = {};
        m_Asio->getErrorMessage(text);
        return text;
    }

    HMODULE m_Module = nullptr;
    CanUnloadNow m_CanUnloadNow = nullptr;
    IASIO* m_Asio = nullptr;
};

using NoCard = LoadedDriver;

TEST_F(NoCard, InitFailsWithTheLibrarysOwnText)
{
    _putenv("KRV5_CARD=127.0.0.1:1");  // nothing listens there
    EXPECT_EQ(ASIOFalse, m_Asio->init(nullptr));
    EXPECT_EQ("ASIO Driver not initialized", ErrorText());
    EXPECT_EQ(S_FALSE, m_CanUnloadNow());  // the object lives
}

// The host's side of a real stream: counts switches and hands each half back.
struct StreamingHost {
    static void BufferSwitch(long, ASIOBool)
    {
        asio->outputReady();
        std::lock_guard<std::mutex> lock(mutex);
        ++switches;
        changed.notify_all();
    }
    static long AsioMessage(long, long, void*, double*) { return 0; }

    static inline IASIO* asio = nullptr;
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline int switches = 0;
};

void StreamThroughTheCard(IASIO* asio, long expectedOutputs)
{
    if (asio->init(nullptr) != ASIOTrue) {
        char text[124] = {};
        asio->getErrorMessage(text);
        FAIL() << "init failed: " << text;
    }
    long inputs = 0, outputs = 0;
    ASSERT_EQ(ASE_OK, asio->getChannels(&inputs, &outputs));
    EXPECT_EQ(2, inputs);
    EXPECT_EQ(expectedOutputs, outputs);
    long minimum = 0, maximum = 0, preferred = 0, granularity = 0;
    ASSERT_EQ(ASE_OK, asio->getBufferSize(&minimum, &maximum, &preferred, &granularity));
    ASIOBufferInfo infos[] = {{ASIOTrue, 0, {}}, {ASIOFalse, 0, {}}, {ASIOFalse, 1, {}}};
    ASIOCallbacks callbacks{&StreamingHost::BufferSwitch, nullptr, &StreamingHost::AsioMessage, nullptr};
    StreamingHost::asio = asio;
    ASSERT_EQ(ASE_OK, asio->createBuffers(infos, 3, preferred, &callbacks));
    ASSERT_EQ(ASE_OK, asio->start());
    {
        // The card runs in real time: a generous bound only for a stream that never switches.
        std::unique_lock<std::mutex> lock(StreamingHost::mutex);
        EXPECT_TRUE(StreamingHost::changed.wait_for(lock, std::chrono::seconds(20),
                                                    [] { return StreamingHost::switches >= 10; }));
    }
    EXPECT_EQ(ASE_OK, asio->stop());
    EXPECT_EQ(ASE_OK, asio->disposeBuffers());
}

using Card71 = LoadedDriver;
using Card51 = LoadedDriver;

TEST_F(Card71, StreamsEightOutputs)
{
    StreamThroughTheCard(m_Asio, 8);
}

TEST_F(Card51, StreamsSixOutputs)
{
    StreamThroughTheCard(m_Asio, 6);
}

// The registered App Paths key names the folder of AsioKRV5Cpl.exe (this build's
// bin folder): controlPanel starts it there, and its window comes up on the card.
TEST_F(Card71, ControlPanelStartsTheProgramFromTheMixersFolder)
{
    ASSERT_EQ(ASIOTrue, m_Asio->init(nullptr));
    ASSERT_EQ(ASE_OK, m_Asio->controlPanel());
    HWND window = nullptr;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((window = FindWindowA(nullptr, "KRV5 Asio Control Panel")) == nullptr &&
           std::chrono::steady_clock::now() < giveUp) {
        Sleep(20);  // polling another process's window; bounded above
    }
    ASSERT_NE(nullptr, window) << "no control panel window within 30 s";
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    const HANDLE program = OpenProcess(SYNCHRONIZE, FALSE, process);
    PostMessageA(window, WM_CLOSE, 0, 0);
    if (program != nullptr) {
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(program, 30000)) << "the control panel did not close";
        CloseHandle(program);
    }
}

} // namespace

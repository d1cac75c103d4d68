// The driver object's set-up half: init, the card's channels, sizes, rates, clock
// sources and the control panel, against the fake kernel service.
#include "asio/tests/AsioDriverFixture.h"

#include "common/ControlProtocol.h"

#include <cstring>

namespace asiotest {
namespace {

using AsioInit = AsioDriverFixture;

TEST_F(AsioInit, OpensTheServiceReadsTheCardAndKeepsTheKernelDriverText)
{
    // A successful init sends exactly these four requests in this order, with 1 as the open
    // request's value.
    EXPECT_EQ(ASIOTrue, m_Asio->init(nullptr));
    EXPECT_EQ((std::vector<uint32_t>{ICEAPI_ASIO_OPEN, ICEAPI_ASIO_GET_MAX_BLOCKSIZE, ICEAPI_GET_CARD_INFO,
                                     ICEAPI_ASIO_GET_LATENCY}),
              m_Kernel.Codes());
    EXPECT_EQ(std::vector<uint32_t>{1}, m_Kernel.Values(ICEAPI_ASIO_OPEN));
    // Error id 2 is set at the start of init and nothing clears it.
    EXPECT_EQ("ASIO Kernel Driver not found", ErrorText());
    char name[32] = {};
    // getDriverName writes into a buffer from the caller, 32 bytes as the ASIO interface sizes it.
    m_Asio->getDriverName(name);
    EXPECT_STREQ("KRV5 Asio", name);
    EXPECT_EQ(2, m_Asio->getDriverVersion());
}

TEST_F(AsioInit, WithoutTheDeviceFailsAndEveryMethodSaysNotInitialized)
{
    // With the device missing, init stops before any request reaches the service. Each call below
    // then returns ASE_NotPresent, even createBuffers with a null list, so the initialized check
    // comes before any argument check.
    m_Kernel.SetDeviceMissing(true);
    EXPECT_EQ(ASIOFalse, m_Asio->init(nullptr));
    EXPECT_EQ("ASIO Driver not initialized", ErrorText());
    EXPECT_TRUE(m_Kernel.Codes().empty());

    long a = 0, b = 0, c = 0, d = 0;
    ASIOSampleRate rate = 0;
    ASIOSamples position{};
    ASIOTimeStamp stamp{};
    ASIOChannelInfo info{};
    EXPECT_EQ(ASE_NotPresent, m_Asio->getChannels(&a, &b));
    EXPECT_EQ(ASE_NotPresent, m_Asio->getLatencies(&a, &b));
    EXPECT_EQ(ASE_NotPresent, m_Asio->getBufferSize(&a, &b, &c, &d));
    EXPECT_EQ(ASE_NotPresent, m_Asio->canSampleRate(48000));
    EXPECT_EQ(ASE_NotPresent, m_Asio->getSampleRate(&rate));
    EXPECT_EQ(ASE_NotPresent, m_Asio->setSampleRate(48000));
    EXPECT_EQ(ASE_NotPresent, m_Asio->getSamplePosition(&position, &stamp));
    EXPECT_EQ(ASE_NotPresent, m_Asio->getChannelInfo(&info));
    EXPECT_EQ(ASE_NotPresent, m_Asio->createBuffers(nullptr, 0, 256, nullptr));
    EXPECT_EQ(ASE_NotPresent, m_Asio->disposeBuffers());
    EXPECT_EQ(ASE_NotPresent, m_Asio->start());
    EXPECT_EQ(ASE_NotPresent, m_Asio->stop());
    EXPECT_EQ("ASIO Driver not initialized", ErrorText());
}

TEST_F(AsioInit, AServiceThatRefusesIsClosedAgainWithTheKernelErrorText)
{
    // The refused open is answered with a close request, and the error text becomes the kernel one
    // rather than the not-initialized text.
    m_Kernel.SetReply(ICEAPI_ASIO_OPEN, ICEAPI_REPLY_NOT_OPEN_OR_FAILED);
    EXPECT_EQ(ASIOFalse, m_Asio->init(nullptr));
    EXPECT_EQ((std::vector<uint32_t>{ICEAPI_ASIO_OPEN, ICEAPI_ASIO_CLOSE}), m_Kernel.Codes());
    EXPECT_EQ("ASIO Kernel Error", ErrorText());
    long inputs = 0, outputs = 0;
    EXPECT_EQ(ASE_NotPresent, m_Asio->getChannels(&inputs, &outputs));
}

TEST_F(AsioInit, ASecondInitWhileStreamingStopsDisposesAndStartsOver)
{
    // A second init during streaming stops the stream, closes and reopens the service, reads the
    // card again and ends the wait thread. The first session's buffers are gone, so start before
    // createBuffers gives ASE_InvalidMode.
    StartStreaming();
    ASSERT_TRUE(m_Kernel.Period());
    m_Kernel.ClearLog();
    EXPECT_EQ(ASIOTrue, m_Asio->init(nullptr));
    EXPECT_EQ((std::vector<uint32_t>{ICEAPI_ASIO_STOP, ICEAPI_ASIO_CLOSE, ICEAPI_ASIO_OPEN,
                                     ICEAPI_ASIO_GET_MAX_BLOCKSIZE, ICEAPI_GET_CARD_INFO, ICEAPI_ASIO_GET_LATENCY}),
              m_Kernel.Codes());
    EXPECT_TRUE(m_Kernel.WaitThreadGone());
    // The new session streams like the first.
    EXPECT_EQ(ASE_InvalidMode, m_Asio->start());
    ASSERT_EQ(ASE_OK, CreateBuffers(m_Infos, 256));
    ASSERT_EQ(ASE_OK, m_Asio->start());
    ASSERT_TRUE(m_Kernel.Period());
    // One period of the fake gives two buffer switches.
    EXPECT_EQ(2u, m_Host->Switches().size());
}

// Up to eight expected output names, of which only the first outputs entries are checked.
struct BoardCase {
    uint16_t boardId;
    long outputs;
    const char* outputNames[8];
};

TEST_F(AsioInit, ChannelsFollowTheBoard)
{
    // The board id picks the output count and names; an id outside the known two (0x4242) still
    // gets 6 outputs, but with empty names, and every case has two inputs.
    const BoardCase cases[] = {
        {0x1145, 8, {"Front", "Front", "Rear", "Rear", "Center", "LFE", "BS", "BS"}},
        {0x1147, 6, {"Front", "Front", "Rear", "Rear", "Center", "LFE"}},
        {0x4242, 6, {"", "", "", "", "", ""}},
    };
    for (const BoardCase& board : cases) {
        SCOPED_TRACE(board.boardId);
        m_Kernel.SetBoardId(board.boardId);
        ASSERT_EQ(ASIOTrue, m_Asio->init(nullptr));
        long inputs = 0, outputs = 0;
        ASSERT_EQ(ASE_OK, m_Asio->getChannels(&inputs, &outputs));
        EXPECT_EQ(2, inputs);
        EXPECT_EQ(board.outputs, outputs);
        for (long k = 0; k < board.outputs; ++k) {
            // The fields are channel, isInput, isActive, channelGroup, type and name; isActive 0
            // and channelGroup 7 are preset, so the expected ASIOTrue and 0 show that the driver
            // wrote them.
            ASIOChannelInfo info{k, ASIOFalse, 0, 7, 0, {}};
            ASSERT_EQ(ASE_OK, m_Asio->getChannelInfo(&info));
            EXPECT_STREQ(board.outputNames[k], info.name);
            EXPECT_EQ(ASIOTrue, info.isActive);  // created or not
            EXPECT_EQ(0, info.channelGroup);
            EXPECT_EQ(ASIOSTInt32LSB, info.type);
        }
        ASIOChannelInfo right{1, ASIOTrue, 0, 0, 0, {}};
        ASSERT_EQ(ASE_OK, m_Asio->getChannelInfo(&right));
        EXPECT_STREQ("In Right", right.name);

        // An index equal to the output count is the first one out of range, and such a refusal
        // sets the internal-error text.
        ASIOChannelInfo pastOutputs{board.outputs, ASIOFalse, 0, 0, 0, {}};
        EXPECT_EQ(ASE_InvalidParameter, m_Asio->getChannelInfo(&pastOutputs));
        EXPECT_EQ("ASIO Internal error", ErrorText());
        ASIOChannelInfo thirdInput{2, ASIOTrue, 0, 0, 0, {}};
        EXPECT_EQ(ASE_InvalidParameter, m_Asio->getChannelInfo(&thirdInput));
        ASIOChannelInfo negative{-1, ASIOTrue, 0, 0, 0, {}};
        EXPECT_EQ(ASE_InvalidParameter, m_Asio->getChannelInfo(&negative));
    }
}

TEST_F(AsioInit, SizesComeFromTheServiceAndLatenciesFromTheBlock)
{
    ASSERT_EQ(ASIOTrue, m_Asio->init(nullptr));
    long minimum = 0, maximum = 0, preferred = 0, granularity = 0;
    // Minimum, maximum, preferred and granularity are passed through from the fake service.
    ASSERT_EQ(ASE_OK, m_Asio->getBufferSize(&minimum, &maximum, &preferred, &granularity));
    EXPECT_EQ(192, minimum);
    EXPECT_EQ(1024, maximum);
    EXPECT_EQ(512, preferred);
    EXPECT_EQ(4, granularity);

    long input = -1, output = -1;
    ASSERT_EQ(ASE_OK, m_Asio->getLatencies(&input, &output));
    EXPECT_EQ(0, input);  // no buffers yet
    EXPECT_EQ(0, output);
    std::vector<ASIOBufferInfo> infos{Output(0)};
    ASSERT_EQ(ASE_OK, CreateBuffers(infos, 336));
    ASSERT_EQ(ASE_OK, m_Asio->getLatencies(&input, &output));
    // With a 336-sample block the input latency is three blocks (1008) and the output latency one
    // block (336).
    EXPECT_EQ(3 * 336, input);
    EXPECT_EQ(336, output);
}

TEST_F(AsioInit, RatesGoOutInWholeHertzAndUnknownOnesAreRefused)
{
    ASSERT_EQ(ASIOTrue, m_Asio->init(nullptr));
    m_Kernel.ClearLog();
    // The rate goes out truncated to whole hertz: 44100.7 is sent as 44100.
    EXPECT_EQ(ASE_OK, m_Asio->canSampleRate(44100.7));
    EXPECT_EQ(std::vector<uint32_t>{44100}, m_Kernel.Values(ICEAPI_ASIO_CAN_SAMPLERATE));
    m_Kernel.SetReply(ICEAPI_ASIO_CAN_SAMPLERATE, ICEAPI_REPLY_RATE_REFUSED);
    // The refusal reply maps to ASE_NoClock.
    EXPECT_EQ(ASE_NoClock, m_Asio->canSampleRate(12345));
    // No rate at all is refused without asking the card.
    EXPECT_EQ(ASE_NoClock, m_Asio->canSampleRate(-48000));
    EXPECT_EQ(ASE_NoClock, m_Asio->setSampleRate(0));
    // Only two requests, for 44100.7 and 12345: the negative and zero rates never reached the
    // service, and setSampleRate(0) sent no set request.
    EXPECT_EQ(2u, m_Kernel.Count(ICEAPI_ASIO_CAN_SAMPLERATE));
    EXPECT_EQ(0u, m_Kernel.Count(ICEAPI_ASIO_SET_SAMPLERATE));

    ASIOSampleRate rate = 0;
    ASSERT_EQ(ASE_OK, m_Asio->getSampleRate(&rate));
    EXPECT_EQ(48000.0, rate);
    m_Kernel.SetReply(ICEAPI_ASIO_GET_SAMPLERATE, 1);  // an unknown external rate
    EXPECT_EQ(ASE_InvalidParameter, m_Asio->getSampleRate(&rate));
}

TEST_F(AsioInit, SetSampleRateTellsTheHostAndARefusalLeavesTheStreamRunning)
{
    StartStreaming();
    m_Kernel.ClearLog();
    // While streaming, a rate change is stop, set and start in that order, and the host is told
    // that its latencies changed.
    EXPECT_EQ(ASE_OK, m_Asio->setSampleRate(96000.0));
    EXPECT_EQ((std::vector<uint32_t>{ICEAPI_ASIO_STOP, ICEAPI_ASIO_SET_SAMPLERATE, ICEAPI_ASIO_START}),
              m_Kernel.Codes());
    EXPECT_EQ(std::vector<uint32_t>{96000}, m_Kernel.Values(ICEAPI_ASIO_SET_SAMPLERATE));
    EXPECT_EQ(kAsioLatenciesChanged, m_Host->Messages().back());

    m_Kernel.ClearLog();
    m_Kernel.SetReply(ICEAPI_ASIO_SET_SAMPLERATE, ICEAPI_REPLY_NOT_OPEN_OR_FAILED);
    const size_t messages = m_Host->Messages().size();
    // A refused set still restarts the stream and returns ASE_NoClock, and the host gets no new
    // message.
    EXPECT_EQ(ASE_NoClock, m_Asio->setSampleRate(44100.0));
    EXPECT_EQ((std::vector<uint32_t>{ICEAPI_ASIO_STOP, ICEAPI_ASIO_SET_SAMPLERATE, ICEAPI_ASIO_START}),
              m_Kernel.Codes());
    EXPECT_EQ(messages, m_Host->Messages().size());
}

TEST_F(AsioInit, OneClockSourceForATableWithRoomForTwo)
{
    ASIOClockSource clocks[4] = {};
    long count = 0;
    // Room for 0 or 1 entries, or a negative count, is refused, and count is left as it was passed
    // in.
    for (long room : {0, 1, -1}) {
        count = room;
        EXPECT_EQ(ASE_InvalidParameter, m_Asio->getClockSources(clocks, &count)) << room;
        EXPECT_EQ(room, count);
    }
    count = 2;
    EXPECT_EQ(ASE_InvalidParameter, m_Asio->getClockSources(nullptr, &count));
    EXPECT_EQ(ASE_InvalidParameter, m_Asio->getClockSources(clocks, nullptr));
    for (long room : {2, 4}) {
        count = room;
        // Room for two or more gives one source, current and tied to no channel or group.
        ASSERT_EQ(ASE_OK, m_Asio->getClockSources(clocks, &count));  // also before init
        EXPECT_EQ(1, count);
        EXPECT_EQ(0, clocks[0].index);
        EXPECT_EQ(-1, clocks[0].associatedChannel);
        EXPECT_EQ(-1, clocks[0].associatedGroup);
        EXPECT_EQ(ASIOTrue, clocks[0].isCurrentSource);
        EXPECT_STREQ("Vantrel Clock", clocks[0].name);
    }
    // Index 0, the only source listed, is still refused by setClockSource.
    EXPECT_EQ(ASE_InvalidParameter, m_Asio->setClockSource(0));
    EXPECT_EQ(ASE_NotPresent, m_Asio->future(kAsioSetInputMonitor, nullptr));
    EXPECT_EQ(ASE_NotPresent, m_Asio->future(kAsioEnableTimeCodeRead, nullptr));
}

// An empty folder stands for a missing App Paths key, and opened is the file and parameters that
// the fake shell saw.
struct PanelCase {
    const char* name;
    std::optional<std::string> folder;
    bool shellStarts;
    const char* opened;  // null: nothing reaches the shell
    ASIOError result;
};

TEST_F(AsioInit, ControlPanelStartsTheProgramBesideTheMixerOrSaysItIsMissing)
{
    // 250 characters plus a backslash and the 15-character program name make 266, which is not
    // below the 260-character limit, so nothing reaches the shell.
    const std::string longFolder(250, 'x');
    const PanelCase cases[] = {
        {"folder", std::string("C:\\Mixer"), true, "C:\\Mixer\\AsioKRV5Cpl.exe -ASIO", ASE_OK},
        {"folder with backslash", std::string("C:\\Mixer\\"), true, "C:\\Mixer\\AsioKRV5Cpl.exe -ASIO", ASE_OK},
        {"no key", std::nullopt, true, nullptr, ASE_HWMalfunction},
        {"shell fails", std::string("C:\\Mixer"), false, "C:\\Mixer\\AsioKRV5Cpl.exe -ASIO", ASE_HWMalfunction},
        {"path too long", longFolder, true, nullptr, ASE_HWMalfunction},
    };
    for (const PanelCase& panel : cases) {
        SCOPED_TRACE(panel.name);
        // A new fake and a new driver for each case keep one case's shell log and messages out of
        // the next.
        FakeKernelService kernel;
        kernel.SetMixerFolder(panel.folder);
        kernel.SetShellStarts(panel.shellStarts);
        asiokrv5::AsioDriver* driver = asiokrv5::AsioDriver::Create(nullptr, kernel);
        IUnknown* unknown = driver->NonDelegatingUnknown();
        // This reference holds the driver for the case, and the Release below drops it.
        unknown->AddRef();
        EXPECT_EQ(panel.result, driver->controlPanel());  // works without init
        EXPECT_EQ(panel.opened != nullptr ? std::vector<std::string>{panel.opened} : std::vector<std::string>{},
                  kernel.ShellOpened());
        // Each failure, whether no key, a path too long or a shell refusal, gives the same message
        // text, and success gives none.
        EXPECT_EQ(panel.result == ASE_OK ? std::vector<std::string>{}
                                         : std::vector<std::string>{"ASIO: ASIO ControlPanel not found"},
                  kernel.Messages());
        unknown->Release();
    }
}

} // namespace
} // namespace asiotest

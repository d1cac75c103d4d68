// Buffers, start and stop, the notification thread and the buffer switch, with
// the periods driven by the test through the fake kernel service.
#include "asio/tests/AsioDriverFixture.h"

#include "common/ControlProtocol.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace asiotest {
namespace {

using AsioBuffers = AsioDriverFixture;
using AsioStreaming = AsioDriverFixture;
using AsioHostRaces = AsioDriverFixture;

// Casting to bytes makes the offsets added to the region below count in bytes.
const uint8_t* Bytes(const void* pointer)
{
    return static_cast<const uint8_t*>(pointer);
}

// Holds the notification thread inside the host's callback until the test lets it go.
class CallbackGate {
public:
    // On the notification thread, from the callback.
    void Hold()
    {
        // Sets m_Entered and wakes WaitEntered before blocking, and the wait gives up the mutex so
        // Release can take it. If Release ran first, the predicate is already true and Hold
        // returns at once. Neither flag is ever cleared, so a gate holds only one callback.
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Entered = true;
        m_Changed.notify_all();
        m_Changed.wait(lock, [this] { return m_Released; });
    }
    // Returns once Hold has been reached; any later call returns at once because m_Entered stays
    // true.
    void WaitEntered()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [this] { return m_Entered; });
    }
    // Setting the flag under the mutex before notifying means a Hold that has not yet started
    // waiting still sees it.
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Released = true;
        m_Changed.notify_all();
    }

private:
    // One mutex and one condition variable serve both flags, hence notify_all: the notification
    // thread and the test thread wait on the same variable for different predicates.
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Entered = false;
    bool m_Released = false;
};

TEST_F(AsioBuffers, ChannelsGetTheirHalvesOfTheRegion)
{
    ASSERT_EQ(ASIOTrue, m_Asio->init(nullptr));
    // Clearing the log after init leaves only the requests that createBuffers sends.
    m_Kernel.ClearLog();
    std::vector<ASIOBufferInfo> infos{Input(0), Output(1)};
    ASSERT_EQ(ASE_OK, CreateBuffers(infos, 256));
    EXPECT_EQ((std::vector<uint32_t>{ICEAPI_ASIO_GET_SAMPLERATE, ICEAPI_ASIO_SETBLOCKSIZE, ICEAPI_ASIO_INIT_INPUTBUF,
                                     ICEAPI_ASIO_INIT_OUTPUTBUF}),
              m_Kernel.Codes());
    EXPECT_EQ(std::vector<uint32_t>{256}, m_Kernel.Values(ICEAPI_ASIO_SETBLOCKSIZE));
    // The output buffer's request carries the channel number, here 1.
    EXPECT_EQ(std::vector<uint32_t>{1}, m_Kernel.Values(ICEAPI_ASIO_INIT_OUTPUTBUF));
    ASSERT_EQ(ASE_OK, m_Asio->start());
    // Region reads the first TRANSFER in the log, so it is only non-null after start.
    const uint8_t* region = Bytes(Region());
    ASSERT_NE(nullptr, region);
    // The two halves of a channel lie 1024 bytes apart, which is 4 bytes for each of the 256
    // samples.
    EXPECT_EQ(region + 4096, Bytes(infos[0].buffers[0]));
    EXPECT_EQ(region + 5120, Bytes(infos[0].buffers[1]));
    EXPECT_EQ(region + 22528, Bytes(infos[1].buffers[0]));
    EXPECT_EQ(region + 23552, Bytes(infos[1].buffers[1]));
    // The region starts zeroed: the first transfer plays silence.
    for (size_t i = 0; i < 160 * 256; ++i) {
        // 160 * 256 = 40960 bytes are checked.
        ASSERT_EQ(0, region[i]) << i;
    }
}

TEST_F(AsioBuffers, DuplicateChannelsShareTheirBuffers)
{
    ASSERT_EQ(ASIOTrue, m_Asio->init(nullptr));
    std::vector<ASIOBufferInfo> infos{Input(0), Input(0)};
    ASSERT_EQ(ASE_OK, CreateBuffers(infos, 192));
    EXPECT_EQ(infos[0].buffers[0], infos[1].buffers[0]);
    EXPECT_EQ(infos[0].buffers[1], infos[1].buffers[1]);
    // The kernel still hears one request for each entry, both for channel 0, while the pointers
    // are shared.
    EXPECT_EQ((std::vector<uint32_t>{0, 0}), m_Kernel.Values(ICEAPI_ASIO_INIT_INPUTBUF));
}

// name feeds SCOPED_TRACE so a failure names its case; infos is copied before each call because
// createBuffers writes the buffer pointers into it.
struct BadBuffersCase {
    const char* name;
    std::vector<ASIOBufferInfo> infos;
    long n;
};

TEST_F(AsioBuffers, BadRequestsAreRefusedBeforeTheKernelHearsOfThem)
{
    ASSERT_EQ(ASIOTrue, m_Asio->init(nullptr));
    // Channels 0 and 1 are the valid inputs and 0 to 7 the valid outputs. "three inputs" repeats
    // channel 0 and is still refused, so the count of inputs is checked, not only the channel
    // numbers. The block size must lie between 1 and 1024.
    const BadBuffersCase cases[] = {
        {"third input", {Input(2)}, 256},
        {"ninth output", {Output(8)}, 256},
        {"negative channel", {Output(-1)}, 256},
        {"three inputs", {Input(0), Input(1), Input(0)}, 256},
        {"block above the maximum", {Output(0)}, 1025},
        {"empty block", {Output(0)}, 0},
    };
    for (const BadBuffersCase& bad : cases) {
        SCOPED_TRACE(bad.name);
        m_Kernel.ClearLog();
        std::vector<ASIOBufferInfo> infos = bad.infos;
        EXPECT_EQ(ASE_InvalidParameter, CreateBuffers(infos, bad.n));
        EXPECT_EQ("ASIO Internal error", ErrorText());
        // No SETBLOCKSIZE in the log shows the refusal happens before any kernel request.
        EXPECT_EQ(0u, m_Kernel.Count(ICEAPI_ASIO_SETBLOCKSIZE));
        EXPECT_EQ(ASE_InvalidMode, m_Asio->start());  // no buffers
    }
}

TEST_F(AsioBuffers, KernelRefusalsLeaveNoBuffers)
{
    ASSERT_EQ(ASIOTrue, m_Asio->init(nullptr));
    std::vector<ASIOBufferInfo> infos{Input(0), Output(0)};
    // A refused block size maps to ASE_HWMalfunction, and start then finds no buffers.
    m_Kernel.SetReply(ICEAPI_ASIO_SETBLOCKSIZE, ICEAPI_REPLY_BLOCKSIZE_REFUSED);
    EXPECT_EQ(ASE_HWMalfunction, CreateBuffers(infos, 256));
    EXPECT_EQ(ASE_InvalidMode, m_Asio->start());

    // The block size reply is restored first, so the second attempt gets as far as INIT_OUTPUTBUF
    // and fails there with ASE_NoMemory.
    m_Kernel.SetReply(ICEAPI_ASIO_SETBLOCKSIZE, ICEAPI_REPLY_OK);
    m_Kernel.SetReply(ICEAPI_ASIO_INIT_OUTPUTBUF, ICEAPI_REPLY_BUFFER_REFUSED);
    EXPECT_EQ(ASE_NoMemory, CreateBuffers(infos, 256));
    EXPECT_EQ("ASIO Internal error", ErrorText());
    EXPECT_EQ(ASE_InvalidMode, m_Asio->start());
}

TEST_F(AsioBuffers, NewBuffersSendTheirBlockSizeAgain)
{
    ASSERT_EQ(ASIOTrue, m_Asio->init(nullptr));
    std::vector<ASIOBufferInfo> infos{Output(0)};
    ASSERT_EQ(ASE_OK, CreateBuffers(infos, 256));
    ASSERT_EQ(ASE_OK, m_Asio->disposeBuffers());
    ASSERT_EQ(ASE_OK, CreateBuffers(infos, 512));
    // Each createBuffers sends SETBLOCKSIZE, including after disposeBuffers.
    EXPECT_EQ((std::vector<uint32_t>{256, 512}), m_Kernel.Values(ICEAPI_ASIO_SETBLOCKSIZE));
    long input = 0, output = 0;
    ASSERT_EQ(ASE_OK, m_Asio->getLatencies(&input, &output));
    // The output latency follows the new block size, 512.
    EXPECT_EQ(512, output);
}

TEST_F(AsioStreaming, StartStopAndOutputReadyOutsideAStream)
{
    ASSERT_EQ(ASIOTrue, m_Asio->init(nullptr));
    EXPECT_EQ(ASE_InvalidMode, m_Asio->start());  // without buffers
    EXPECT_EQ(ASE_InvalidMode, m_Asio->stop());
    // A failed start or stop sets a different text from the "ASIO Internal error" of bad buffer
    // requests.
    EXPECT_EQ("ASIO Driver not initialized", ErrorText());
    std::vector<ASIOBufferInfo> infos{Output(0)};
    ASSERT_EQ(ASE_OK, CreateBuffers(infos, 256));
    EXPECT_EQ(ASE_InvalidMode, m_Asio->stop());  // without start
    m_Kernel.ClearLog();
    // Outside a running stream, outputReady succeeds and sends nothing to the kernel.
    EXPECT_EQ(ASE_OK, m_Asio->outputReady());
    EXPECT_TRUE(m_Kernel.Codes().empty());
}

TEST_F(AsioStreaming, StartPreparesStartsAndTransfersHalfZero)
{
    ASSERT_EQ(ASIOTrue, m_Asio->init(nullptr));
    m_Infos = {Output(0)};
    ASSERT_EQ(ASE_OK, CreateBuffers(m_Infos, 256));
    m_Kernel.ClearLog();
    // The clock is set before start; the stamp read below is this 12345 ms.
    m_Kernel.SetNow(12345);
    ASSERT_EQ(ASE_OK, m_Asio->start());
    EXPECT_EQ((std::vector<uint32_t>{ICEAPI_ASIO_PREPARE, ICEAPI_ASIO_START, ICEAPI_ASIO_TRANSFER}), m_Kernel.Codes());
    // The TRANSFER value 0 names half 0.
    EXPECT_EQ(std::vector<uint32_t>{0}, m_Kernel.Values(ICEAPI_ASIO_TRANSFER));
    EXPECT_EQ(ASE_InvalidMode, m_Asio->start());  // already running

    // The position starts at 1,1, so reading back zeros proves the driver wrote it.
    ASIOSamples position{1, 1};
    ASIOTimeStamp stamp{};
    ASSERT_EQ(ASE_OK, m_Asio->getSamplePosition(&position, &stamp));
    EXPECT_EQ(0u, position.hi);
    EXPECT_EQ(0u, position.lo);
    // 12345 ms = 12 345 000 000 ns = 2 * 2^32 + 3 755 065 408.
    EXPECT_EQ(2u, stamp.hi);
    EXPECT_EQ(3755065408u, stamp.lo);
}

TEST_F(AsioStreaming, KernelRefusalsFailTheStartAndLeaveItRepeatable)
{
    ASSERT_EQ(ASIOTrue, m_Asio->init(nullptr));
    m_Infos = {Output(0)};
    ASSERT_EQ(ASE_OK, CreateBuffers(m_Infos, 256));
    m_Kernel.SetReply(ICEAPI_ASIO_START, ICEAPI_REPLY_NOT_OPEN_OR_FAILED);
    EXPECT_EQ(ASE_HWMalfunction, m_Asio->start());
    EXPECT_EQ("ASIO Driver not initialized", ErrorText());
    m_Kernel.SetReply(ICEAPI_ASIO_START, ICEAPI_REPLY_OK);
    // With no notification handle, start fails before START is sent, as the following check shows.
    m_Kernel.SetNotifyMissing(true);
    m_Kernel.ClearLog();
    EXPECT_EQ(ASE_HWMalfunction, m_Asio->start());
    // Without a notification handle the engines are not started at all.
    EXPECT_EQ(0u, m_Kernel.Count(ICEAPI_ASIO_START));
    m_Kernel.SetNotifyMissing(false);
    ASSERT_EQ(ASE_OK, m_Asio->start());
    // Once both faults are cleared, the same buffers start and the first period gives one switch.
    ASSERT_TRUE(m_Kernel.Period());
    EXPECT_EQ(1u, m_Host->Switches().size());
}

// The first period comes one block after START; the handle that waits for it is
// open by then (over the card host, opening one takes a connection).
TEST_F(AsioStreaming, TheNotificationHandleIsOpenBeforeTheEnginesStart)
{
    ASSERT_EQ(ASIOTrue, m_Asio->init(nullptr));
    m_Infos = {Output(0)};
    ASSERT_EQ(ASE_OK, CreateBuffers(m_Infos, 256));
    m_Kernel.ClearLog();
    ASSERT_EQ(ASE_OK, m_Asio->start());
    // IndexOf returns SIZE_MAX when the note is absent.
    const size_t opened = m_Kernel.IndexOf("notify handle opened");
    ASSERT_NE(SIZE_MAX, opened);
    EXPECT_LT(opened, m_Kernel.IndexOf(ICEAPI_ASIO_START));
    ASSERT_TRUE(m_Kernel.Period());
}

TEST_F(AsioStreaming, EachPeriodSwitchesHalvesAndOutputReadyHandsTheHalfBack)
{
    StartStreaming(256);
    // The host hands each half back from inside its callback.
    m_Host->OnSwitch([this](long) { m_Asio->outputReady(); });
    std::vector<ASIOSamples> positions;
    for (int period = 0; period < 4; ++period) {
        // Each period moves the clock by 5 ms, so every stamp must follow its own period: period 2
        // gives 1010 ms, or 1 010 000 000 ns.
        m_Kernel.SetNow(1000 + 5 * period);
        ASSERT_TRUE(m_Kernel.Period());
        ASIOSamples position{};
        ASIOTimeStamp stamp{};
        ASSERT_EQ(ASE_OK, m_Asio->getSamplePosition(&position, &stamp));
        positions.push_back(position);
        EXPECT_EQ((1000u + 5 * period) * 1000000ull, (uint64_t(stamp.hi) << 32) | stamp.lo);
    }
    const std::vector<SwitchRecord> switches = m_Host->Switches();
    ASSERT_EQ(4u, switches.size());
    for (size_t i = 0; i < switches.size(); ++i) {
        EXPECT_EQ(long(i % 2), switches[i].index);  // the first half after start is 0
        EXPECT_FALSE(switches[i].timeInfo);
        // The position advances one block per period: 0, 256, 512, 768.
        EXPECT_EQ(256u * i, positions[i].lo);
    }
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 0, 1}), m_Kernel.Values(ICEAPI_ASIO_SET_BUFFER_INDEX));
    // The start's transfer copies half 0; after the host's half h the kernel copies the other one.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 0, 1, 0}), m_Kernel.Values(ICEAPI_ASIO_TRANSFER));
}

TEST_F(AsioStreaming, TimeInfoHostsGetTheRecordAndARateChangeIsFlaggedOnce)
{
    // This host answers the time-info query with 1 and has the time-info callback, so it gets the
    // time record.
    UseHost(1, true);
    StartStreaming(256);
    m_Kernel.SetNow(2000);
    ASSERT_TRUE(m_Kernel.Period());
    ASSERT_TRUE(m_Kernel.Period());
    // The reply makes the driver read 44100 back as the card's rate.
    m_Kernel.SetReply(ICEAPI_ASIO_GET_SAMPLERATE, 44100);
    ASSERT_EQ(ASE_OK, m_Asio->setSampleRate(44100));
    // The rate change's STOP woke the thread for one extra switch; this period follows it.
    ASSERT_TRUE(m_Kernel.Period());

    const std::vector<SwitchRecord> switches = m_Host->Switches();
    // Two periods, the extra switch woken by STOP, and one more period make 4.
    ASSERT_EQ(4u, switches.size());
    for (const SwitchRecord& record : switches) {
        EXPECT_TRUE(record.timeInfo);
    }
    EXPECT_EQ(7u, switches[0].info.flags);
    EXPECT_EQ(48000.0, switches[0].info.sampleRate);
    EXPECT_EQ(0u, switches[0].info.samplePosition.lo);
    EXPECT_EQ(256u, switches[1].info.samplePosition.lo);
    EXPECT_EQ(2000u * 1000000ull, (uint64_t(switches[1].info.systemTime.hi) << 32) | switches[1].info.systemTime.lo);
    // The extra switch runs beside setSampleRate, before or after the new rate is
    // stored: the change is flagged once, on whichever switch first sees it.
    int flagged = 0;
    for (size_t i = 2; i < switches.size(); ++i) {
        // 0x17 is the usual flags 7 with bit 0x10 added, which marks the rate change.
        if (switches[i].info.flags == 0x17u) {
            ++flagged;
            EXPECT_EQ(44100.0, switches[i].info.sampleRate);
        } else {
            EXPECT_EQ(7u, switches[i].info.flags);
        }
    }
    EXPECT_EQ(1, flagged);
    // By the last switch the new rate is stored whichever way the race went.
    EXPECT_EQ(44100.0, switches[3].info.sampleRate);
}

TEST_F(AsioStreaming, TheSystemTimeSplitsNanosecondsAtTwoToTheThirtyTwo)
{
    UseHost(1, true);
    StartStreaming(256);
    // The largest 32-bit millisecond count, times 1 000 000, exceeds 2^32, so both halves of the
    // time are non-zero.
    m_Kernel.SetNow(0xFFFFFFFFu);
    ASSERT_TRUE(m_Kernel.Period());
    ASSERT_TRUE(m_Kernel.Period());
    const uint64_t nanoseconds = 0xFFFFFFFFull * 1000000ull;
    // The second switch is read, as in the record test above.
    const AsioTimeInfo info = m_Host->Switches()[1].info;
    EXPECT_EQ(nanoseconds >> 32, info.systemTime.hi);  // 999999
    EXPECT_EQ(nanoseconds & 0xFFFFFFFFu, info.systemTime.lo);
}

TEST_F(AsioStreaming, HostsWithoutTimeInfoOnlyEverGetBufferSwitch)
{
    struct HostCase {
        long answers;
        bool callback;
    };
    // None of these three hosts has both the time-info answer 1 and the callback.
    for (const HostCase host : {HostCase{0, false}, HostCase{0, true}, HostCase{1, false}}) {
        // The trace shows 0, 1 or 10.
        SCOPED_TRACE(host.answers * 10 + host.callback);
        UseHost(host.answers, host.callback);
        StartStreaming(192);
        ASSERT_TRUE(m_Kernel.Period());
        ASSERT_TRUE(m_Kernel.Period());
        ASSERT_EQ(2u, m_Host->Switches().size());
        for (const SwitchRecord& record : m_Host->Switches()) {
            EXPECT_FALSE(record.timeInfo);
        }
        // Stopping and disposing lets the next round's StartStreaming create buffers afresh.
        ASSERT_EQ(ASE_OK, m_Asio->stop());
        ASSERT_EQ(ASE_OK, m_Asio->disposeBuffers());
    }
}

TEST_F(AsioStreaming, TheSettingIsCheckedEveryHalfSecondOfPeriods)
{
    StartStreaming(256);  // 48000 Hz: 48000 / 512 = 93 periods
    std::vector<int> checks;
    for (int period = 1; period <= 190; ++period) {
        // A check is counted for any period in which a GET_LATENCY request went out.
        const size_t before = m_Kernel.Count(ICEAPI_ASIO_GET_LATENCY);
        if (period == 150) {
            // The new reply falls between the checks at 94 and 187, so only the check at 187 sees
            // it.
            m_Kernel.SetReply(ICEAPI_ASIO_GET_LATENCY, 1024);
        }
        ASSERT_TRUE(m_Kernel.Period());
        if (m_Kernel.Count(ICEAPI_ASIO_GET_LATENCY) != before) {
            checks.push_back(period);
        }
    }
    EXPECT_EQ((std::vector<int>{1, 94, 187}), checks);
    std::vector<long> resets;
    for (long message : m_Host->Messages()) {
        if (message == kAsioResetRequest) {
            resets.push_back(message);
        }
    }
    // One reset request reaches the host for the one change.
    EXPECT_EQ(1u, resets.size());  // at 187, once
}

TEST_F(AsioStreaming, AFailedNotificationEndsTheThreadUntilTheNextStart)
{
    StartStreaming();
    ASSERT_TRUE(m_Kernel.Period());
    // Failing the waiting request ends the notification thread; only one switch happened before
    // it.
    ASSERT_TRUE(m_Kernel.FailWaiting());
    ASSERT_TRUE(m_Kernel.WaitThreadGone());
    EXPECT_EQ(1u, m_Host->Switches().size());
    // stop still succeeds with the thread gone, and the next start runs a new thread that switches
    // again.
    ASSERT_EQ(ASE_OK, m_Asio->stop());
    ASSERT_EQ(ASE_OK, m_Asio->start());
    ASSERT_TRUE(m_Kernel.Period());
    EXPECT_EQ(2u, m_Host->Switches().size());
}

TEST_F(AsioStreaming, StopThenStartAtOnceRunsOneThreadAtATime)
{
    StartStreaming();
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(m_Kernel.Period());
        ASSERT_EQ(ASE_OK, m_Asio->stop());
        ASSERT_EQ(ASE_OK, m_Asio->start());
        // Exactly one notification handle is open after each restart.
        EXPECT_EQ(1, m_Kernel.OpenNotifyHandles());
    }
    ASSERT_TRUE(m_Kernel.Period());
    // One switch per round plus the final period: 20 + 1 = 21.
    EXPECT_EQ(21u, m_Host->Switches().size());
}

// A period that ends while the host is still in its callback completes the request
// that the thread sent before the switch; the next switch follows as soon as the
// callback returns, and the halves go on alternating.
TEST_F(AsioStreaming, APeriodThatEndsDuringTheCallbackIsNotLost)
{
    StartStreaming(256);
    CallbackGate gate;
    std::atomic<int> calls{0};
    // Only the first call is held; later calls go straight to outputReady.
    m_Host->OnSwitch([&](long) {
        if (calls++ == 0) {
            gate.Hold();
        }
        m_Asio->outputReady();
    });
    // Completing the waiting request is the first period.
    ASSERT_TRUE(m_Kernel.CompleteWaiting());
    gate.WaitEntered();
    // The second period ends while the first switch is held, completing the request sent before
    // that switch.
    EXPECT_TRUE(m_Kernel.EndPeriod());  // the second period, with the first switch still running
    gate.Release();
    // Once released, the second switch runs without another period.
    ASSERT_TRUE(m_Kernel.WaitIdle());
    EXPECT_EQ(2u, m_Host->Switches().size());
    ASSERT_TRUE(m_Kernel.Period());

    const std::vector<SwitchRecord> switches = m_Host->Switches();
    ASSERT_EQ(3u, switches.size());
    for (size_t i = 0; i < switches.size(); ++i) {
        EXPECT_EQ(long(i % 2), switches[i].index);
    }
    // The start's TRANSFER plus one after each of the three switches gives four values.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 0}), m_Kernel.Values(ICEAPI_ASIO_SET_BUFFER_INDEX));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 0, 1}), m_Kernel.Values(ICEAPI_ASIO_TRANSFER));
}

// A host late by less than a period at every switch: each period ends inside the
// switch before it, and none is lost.
TEST_F(AsioStreaming, AHostLateAtEverySwitchLosesNoPeriod)
{
    UseHost(1, true);
    StartStreaming(256);
    constexpr size_t kLate = 10;
    std::vector<bool> found;
    m_Host->OnSwitch([&](long) {
        m_Asio->outputReady();
        // After handing its half back, each of the first 10 switches ends the next period from
        // inside the callback.
        if (found.size() < kLate) {
            found.push_back(m_Kernel.EndPeriod());
        }
    });
    ASSERT_TRUE(m_Kernel.CompleteWaiting());
    ASSERT_TRUE(m_Kernel.WaitIdle());
    EXPECT_EQ(std::vector<bool>(kLate, true), found);
    const std::vector<SwitchRecord> switches = m_Host->Switches();
    // The 10 periods ended inside callbacks plus the first one give 11 switches.
    ASSERT_EQ(kLate + 1, switches.size());
    for (size_t i = 0; i < switches.size(); ++i) {
        EXPECT_EQ(long(i % 2), switches[i].index);
        EXPECT_EQ(256u * i, switches[i].info.samplePosition.lo);
    }
    EXPECT_EQ(kLate + 1, m_Kernel.Count(ICEAPI_ASIO_SET_BUFFER_INDEX));
}

// ---- what hosts do from inside the callback, or beside it ---------------------------

TEST_F(AsioHostRaces, StopFromInsideTheCallbackEndsTheStream)
{
    StartStreaming();
    // stop called from the host's own callback returns ASE_OK; the thread then ends after the
    // callback returns.
    m_Host->OnSwitch([this](long) { EXPECT_EQ(ASE_OK, m_Asio->stop()); });
    ASSERT_TRUE(m_Kernel.Period());
    ASSERT_TRUE(m_Kernel.WaitThreadGone());
    EXPECT_EQ(1u, m_Host->Switches().size());
    EXPECT_FALSE(m_Kernel.RequestWaiting());
    EXPECT_EQ(0, m_Kernel.RequestsLeftBehind());
    // The stream is over, so a second stop is refused.
    EXPECT_EQ(ASE_InvalidMode, m_Asio->stop());
}

TEST_F(AsioHostRaces, ReleaseFromInsideTheCallbackFreesTheObjectAfterTheSwitch)
{
    StartStreaming();
    m_Host->OnSwitch([this](long) {
        // The last reference goes from inside the callback; CLOSE is the last code logged, after
        // the switch.
        m_Asio->Release();
        m_Asio = nullptr;
    });
    ASSERT_TRUE(m_Kernel.Period());
    ASSERT_TRUE(m_Kernel.WaitThreadGone());
    const std::vector<uint32_t> codes = m_Kernel.Codes();
    EXPECT_EQ(ICEAPI_ASIO_CLOSE, codes.back());
    EXPECT_EQ(1u, m_Host->Switches().size());
}

// A host thread calls `action` while the notification thread is inside the host's
// callback, with the next notification request already waiting. The action must not
// return before the callback does, no switch may follow it, and the waiting request
// must not be left behind.
void RaceWithASwitch(FakeKernelService& kernel, TestHost& host,
                     const std::function<void()>& action)
{
    // The gate holds every switch until released; the callback is cleared at 566 so later periods
    // do not block.
    CallbackGate gate;
    host.OnSwitch([&](long) { gate.Hold(); });
    ASSERT_TRUE(kernel.CompleteWaiting());
    gate.WaitEntered();
    // The thread has already sent its next request before the host's callback runs.
    EXPECT_TRUE(kernel.RequestWaiting());
    std::thread racer([&] {
        action();
        kernel.Note("action returned");
    });
    // The stop inside the action interrupts the notification handle before it
    // waits for the switch; from here on it is waiting, or about to.
    ASSERT_TRUE(kernel.WaitInterrupted());
    gate.Release();
    racer.join();
    host.OnSwitch(nullptr);
    ASSERT_TRUE(kernel.WaitThreadGone());
    EXPECT_FALSE(kernel.RequestWaiting());
    EXPECT_EQ(0, kernel.RequestsLeftBehind());
    // The log notes order the events: the switch must end before the action returns, and no switch
    // may begin after it ends.
    const size_t switchEnds = kernel.IndexOf(std::string("switch ends"));
    const size_t returned = kernel.IndexOf(std::string("action returned"));
    ASSERT_NE(SIZE_MAX, switchEnds);
    EXPECT_LT(switchEnds, returned);
    EXPECT_EQ(SIZE_MAX, kernel.IndexOf(std::string("switch begins"), switchEnds));
}

TEST_F(AsioHostRaces, StopFromAnotherThreadWaitsForTheSwitchInProgress)
{
    // Repeating the race varies the interleaving of the two threads.
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        StartStreaming();
        // Clearing the log per round keeps IndexOf to this round's events.
        m_Kernel.ClearLog();
        RaceWithASwitch(m_Kernel, *m_Host, [this] { EXPECT_EQ(ASE_OK, m_Asio->stop()); });
        EXPECT_LT(m_Kernel.IndexOf(std::string("switch ends")), m_Kernel.IndexOf(ICEAPI_ASIO_STOP));
        ASSERT_EQ(ASE_OK, m_Asio->disposeBuffers());
    }
}

TEST_F(AsioHostRaces, DisposeAndReleaseDuringASwitchWaitForIt)
{
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        StartStreaming();
        m_Kernel.ClearLog();
        if (round % 2 == 0) {
            RaceWithASwitch(m_Kernel, *m_Host, [this] { EXPECT_EQ(ASE_OK, m_Asio->disposeBuffers()); });
        } else {
            // The pointer is taken out of m_Asio so TearDown does not release it again; a new
            // driver replaces it for the next round and for TearDown.
            IASIO* asio = m_Asio;
            m_Asio = nullptr;
            RaceWithASwitch(m_Kernel, *m_Host, [asio] { asio->Release(); });
            m_Asio = NewDriver();
        }
    }
}

TEST_F(AsioHostRaces, ReleaseWhileRunningStopsAndClosesTheService)
{
    StartStreaming();
    ASSERT_TRUE(m_Kernel.Period());
    m_Kernel.ClearLog();
    m_Asio->Release();
    m_Asio = nullptr;
    // Releasing a running driver sends only STOP and then CLOSE, and leaves no notification handle
    // open.
    EXPECT_EQ((std::vector<uint32_t>{ICEAPI_ASIO_STOP, ICEAPI_ASIO_CLOSE}), m_Kernel.Codes());
    EXPECT_EQ(0, m_Kernel.OpenNotifyHandles());
}

} // namespace
} // namespace asiotest

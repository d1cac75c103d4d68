// The ASIO kernel service through the control device, on a started card whose
// engines the test runs frame by frame: what the board was programmed with, which
// halves a transfer copies, and when notification requests end.
#include "common/AsioTransfer.h"
#include "common/ControlProtocol.h"
#include "driver/adapter/AdapterCommon.h"
#include "driver/adapter/AdapterTable.h"
#include "driver/control/AsioService.h"
#include "driver/tests/AsyncRequest.h"
#include "driver/tests/WaveFixture.h"
#include "platform/kernel/host/Clock.h"
#include "platform/kernel/host/IoManager.h"

#include <algorithm>
#include <future>
#include <thread>

namespace krv5test {
namespace {

// The block size in frames for every test; it equals the minimum block size the service reports,
// so the layouts checked below are the smallest ones.
constexpr ULONG N = 192;
// In the kernel's 100 ns units, so 10'000 is the 1 ms the driver waits between START polls.
constexpr ULONGLONG POLL_INTERVAL = 10'000; // the driver's START poll, 1 ms

// The status the control request completed with, and the reply word the driver wrote back.
struct AsioReply {
    NTSTATUS status;
    ULONG word;
};

class AsioServiceTest : public WaveTest {
protected:
    void SetUp() override
    {
        WaveTest::SetUp();
        ASSERT_EQ(kernel::OpenDevice("\\\\.\\KRV5Cntrl", &file_), STATUS_SUCCESS);
        ASSERT_TRUE(kernel::WaitForSystemThreadsBlocked());
    }
    void TearDown() override { EXPECT_EQ(kernel::CloseDevice(file_), STATUS_SUCCESS); }

    // The reply word starts at 0xFFFFFFFF, so a request that writes no reply cannot pass for
    // ICEAPI_REPLY_OK, which a zeroed word might be.
    AsioReply Asio(ULONG code, ULONG value = 0)
    {
        ICEAPI_PARAM record{};
        record.value = value;
        ULONG word = 0xFFFFFFFF;
        const kernel::IoResult result = kernel::DeviceIoControl(file_, code, &record, sizeof record, &word, 4);
        return {result.status, word};
    }

    // The usual set-up of a client: open, N, all channels, prepare.
    void OpenWithAllChannels()
    {
        ASSERT_EQ(Asio(ICEAPI_ASIO_OPEN, 1).word, ICEAPI_REPLY_OK);
        ASSERT_EQ(Asio(ICEAPI_ASIO_SETBLOCKSIZE, N).word, ICEAPI_REPLY_OK);
        for (ULONG k = 0; k < krv5::kAsioOutputChannels; ++k) {
            ASSERT_EQ(Asio(ICEAPI_ASIO_INIT_OUTPUTBUF, k).word, ICEAPI_REPLY_OK);
        }
        for (ULONG k = 0; k < krv5::kAsioInputChannels; ++k) {
            ASSERT_EQ(Asio(ICEAPI_ASIO_INIT_INPUTBUF, k).word, ICEAPI_REPLY_OK);
        }
        ASSERT_EQ(Asio(ICEAPI_ASIO_PREPARE).word, ICEAPI_REPLY_OK);
    }

    // Both engines run only when bits 0 and 1 of the start register are set. The const_cast is
    // there only because Board() is not const.
    bool EnginesRun() const
    {
        return (MultitrackByte(const_cast<AsioServiceTest*>(this)->Board(), MT_DMA_START) & 0x03) == 0x03;
    }

    // START waits for the record engine to move: moved by one frame once it runs, or
    // never moved (the clock run on until START gives up).
    AsioReply Start(bool moveEngine = true)
    {
        // START blocks until the record engine moves, so it runs on its own thread while this one
        // drives the simulated board and the virtual clock.
        auto started = std::async(std::launch::async, [this] { return Asio(ICEAPI_ASIO_START); });
        if (moveEngine) {
            // One frame is moved only once both engines run, or once START has already returned. A
            // frame moved before the start write would not count as movement.
            while (!EnginesRun() && started.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                std::this_thread::yield();
            }
            Board().AdvanceFrames(1);
        }
        // Each millisecond of real waiting advances the virtual clock by one driver poll. Without
        // a moved frame, this is how START reaches its give-up time.
        while (started.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
            kernel::AdvanceVirtualClock(POLL_INTERVAL);
        }
        return started.get();
    }

    // Sample clocks with their period interrupts and deferred procedures.
    void RunFrames(ULONG frames)
    {
        // The frame advance must run in full. Queued DPCs are flushed so period completions have
        // happened before the caller checks any request.
        ASSERT_EQ(Board().AdvanceFrames(frames), frames);
        KeFlushQueuedDpcs();
    }

    // The region is handed over as caller memory with its own size and writability, so the
    // driver's checks on it can be tested. A nonzero offset moves the start off word alignment.
    kernel::IoResult Transfer(std::vector<ULONG>& region, size_t regionBytes, bool writable = true,
                              size_t offset = 0)
    {
        auto* start = reinterpret_cast<PUCHAR>(region.data()) + offset;
        return kernel::DeviceIoControl(file_, ICEAPI_ASIO_TRANSFER, start, krv5::AsioTransferInputLength(N),
                                       nullptr, krv5::AsioTransferOutputLength(N),
                                       {{start, regionBytes, writable}});
    }

    // The system address of the miniport's DMA buffer; slot 0 is playback and slot 2 is record,
    // matching the addresses checked after START.
    PULONG Buffer(ULONG slot) { return static_cast<PULONG>(Miniport().GetDmaChannel(slot)->SystemAddress()); }

    PFILE_OBJECT file_ = nullptr;
};

// Host sample of channel (0-7 outputs, 8-9 inputs), half and index.
constexpr ULONG HostSample(ULONG channel, ULONG half, ULONG j) { return 0x10000000 * (channel + 1) + (half << 12) + j; }

// Both halves of every output channel get a HostSample value; every other word keeps 0xEEEEEEEE,
// so any write into the input halves shows.
std::vector<ULONG> FilledRegion()
{
    std::vector<ULONG> region(krv5::AsioRegionBytes(N) / 4, 0xEEEEEEEE);
    for (ULONG half = 0; half < 2; ++half) {
        for (ULONG k = 0; k < krv5::kAsioOutputChannels; ++k) {
            for (ULONG j = 0; j < N; ++j) {
                region[krv5::AsioOutputHalfOffset(N, k, half) / 4 + j] = HostSample(k, half, j);
            }
        }
    }
    return region;
}

// ---- Limits --------------------------------------------------------------------------------

TEST_F(AsioServiceTest, BuffersOf0xC000BytesAllow768AndKeepTheListUpTo512)
{
    // Playback takes 16 N words, or 64 bytes per frame, so 0xC000 bytes hold at most 0xC000 / 64 =
    // 768 frames.
    EXPECT_EQ(Asio(ICEAPI_ASIO_GET_MAX_BLOCKSIZE).word, 768u);
    EXPECT_EQ(Asio(ICEAPI_ASIO_GET_MIN_BLOCKSIZE).word, 192u);
    // The latency answered is 512, the largest list entry not above 768.
    EXPECT_EQ(Asio(ICEAPI_ASIO_GET_LATENCY).word, 512u) << "the default 1024 does not fit";
    ULONG list[12];
    const kernel::IoResult result = kernel::DeviceIoControl(file_, ICEAPI_ASIO_GET_LATENCY_LIST, nullptr, 0, list,
                                                            sizeof list);
    ASSERT_EQ(result.information, sizeof list);
    // List entries past the allowed sizes must read zero.
    const ULONG expected[12] = {192, 256, 336, 512};
    EXPECT_TRUE(std::equal(list, list + 12, expected));
    // 769 is one frame above the maximum.
    EXPECT_EQ(Asio(ICEAPI_ASIO_SETBLOCKSIZE, 769).word, ICEAPI_REPLY_BLOCKSIZE_REFUSED);
    EXPECT_EQ(Asio(ICEAPI_ASIO_SETBLOCKSIZE, 768).word, ICEAPI_REPLY_OK);
}

TEST(AsioServiceLimits, A64KiBPlaybackAnd16KiBRecordBufferAllow1024)
{
    // A service with no adapter behind it, used to check the limit arithmetic alone.
    CAsioService service(nullptr);
    service.RestoreSetting(2048);
    // 65536 / 64 = 1024 playback frames and 16384 / 16 = 1024 record frames, so 1024 is the limit
    // and the restored 2048 is lowered to it.
    service.SetBufferLimits(65536, 16384);
    EXPECT_EQ(service.GetMaxBlockSize().reply, 1024u);
    EXPECT_EQ(service.GetSetting(), 1024u);
    ULONG list[12];
    service.GetLatencyList(list, 12);
    const ULONG expected[12] = {192, 256, 336, 512, 800, 1024};
    EXPECT_TRUE(std::equal(list, list + 12, expected));
}

// ---- Start, periods, stop ------------------------------------------------------------------

TEST_F(AsioServiceTest, StartProgramsBothEnginesAndOnlyRecordInterrupts)
{
    OpenWithAllChannels();
    EXPECT_TRUE(Hardware().asioActive);
    // From here on every port write is logged, so the writes START makes can be examined.
    Board().RecordAccesses(true);
    const AsioReply reply = Start();
    EXPECT_EQ(reply.status, STATUS_SUCCESS);
    EXPECT_EQ(reply.word, ICEAPI_REPLY_OK);

    const std::vector<sim::PortAccess> writes = Writes(Board().TakeAccessLog());
    // Both engines start with one write, on the same sample clock: the transfer
    // chooses the playback half by where the record period stands.
    std::vector<ULONG> startWrites;
    for (const sim::PortAccess& access : writes) {
        if (access.block == sim::Block::Multitrack && access.offset == MT_DMA_START) {
            startWrites.push_back(access.value & 0x03);
        }
    }
    // A single write must set both bits; two writes would start the engines on different sample
    // clocks.
    EXPECT_EQ(startWrites, std::vector<ULONG>{0x03});

    // The last write of each register is what the engines run with.
    auto written = [&writes](ULONG offset) {
        // 0xDEADBEEF marks a register that START never wrote.
        ULONG value = 0xDEADBEEF;
        for (const sim::PortAccess& access : writes) {
            if (access.block == sim::Block::Multitrack && access.offset == offset) {
                value = access.value;
            }
        }
        return value;
    };
    EXPECT_EQ(written(MT_CHANNEL_COUNT), 0u) << "eight channels";
    EXPECT_EQ(written(MT_PLAY_ADDRESS), Miniport().GetDmaChannel(0)->PhysicalAddress().u.LowPart);
    // With N = 192: 16 N - 1 = 3071 words, which is eight 32-bit channels over two halves. The
    // period is one half, 8 N - 1.
    EXPECT_EQ(written(MT_PLAY_LENGTH), 16 * N - 1);
    EXPECT_EQ(written(MT_PLAY_PERIOD), 8 * N - 1);
    EXPECT_EQ(written(MT_REC_ADDRESS), Miniport().GetDmaChannel(2)->PhysicalAddress().u.LowPart);
    // Record is two 32-bit channels over two halves, 4 N - 1 words, with one half per period.
    EXPECT_EQ(written(MT_REC_LENGTH), 4 * N - 1);
    EXPECT_EQ(written(MT_REC_PERIOD), 2 * N - 1);
    // 0xFD clears only bit 1 of the mask, the record interrupt.
    EXPECT_EQ(MultitrackByte(Board(), MT_INT_MASK), 0xFD) << "the record interrupt only";
    EXPECT_TRUE(EnginesRun());
    // This is the field the rate window's frame count works from, so a rate reading taken during
    // ASIO counts on the 16 N-byte record buffer.
    EXPECT_EQ(Hardware().recordBufferBytes, 16 * N);
}

TEST_F(AsioServiceTest, StartWithoutAClockGivesUpAndLeavesNothingRunning)
{
    OpenWithAllChannels();
    // No frame is ever moved, so START polls until it gives up and must leave both engine bits
    // clear.
    const AsioReply reply = Start(false);
    EXPECT_EQ(reply.status, STATUS_IO_TIMEOUT);
    EXPECT_EQ(reply.word, ICEAPI_REPLY_NOT_OPEN_OR_FAILED);
    EXPECT_EQ(MultitrackByte(Board(), MT_DMA_START) & 0x03, 0);
}

TEST_F(AsioServiceTest, EachRecordPeriodCompletesTheWaitingRequestOnce)
{
    OpenWithAllChannels();
    ASSERT_EQ(Start().word, ICEAPI_REPLY_OK);
    {
        // Start() moved one frame, so N - 2 more frames stop at frame 191, one short of the period
        // end at 192, and the next frame completes the request.
        const AsyncRequest wait(file_, ICEAPI_ASIO_WAIT_NOTIFY);
        RunFrames(N - 2);
        EXPECT_FALSE(wait.Done()) << "before the period's end";
        RunFrames(1);
        ASSERT_TRUE(wait.Done());
        EXPECT_EQ(wait.Result().status, STATUS_SUCCESS);
    }
    // A period with no request waiting leaves nothing behind for the next one.
    RunFrames(N);
    const AsyncRequest next(file_, ICEAPI_ASIO_WAIT_NOTIFY);
    RunFrames(N - 1);
    EXPECT_FALSE(next.Done());
    RunFrames(1);
    ASSERT_TRUE(next.Done());
    EXPECT_EQ(next.Result().status, STATUS_SUCCESS);
    // Every request is finished, so none is left pending on the handle.
    EXPECT_EQ(kernel::OutstandingRequests(file_), 0u);
}

TEST_F(AsioServiceTest, StopCompletesTheWaitingRequestAndCloseStopsTheEngines)
{
    OpenWithAllChannels();
    ASSERT_EQ(Start().word, ICEAPI_REPLY_OK);
    const AsyncRequest wait(file_, ICEAPI_ASIO_WAIT_NOTIFY);
    // STOP must complete the pending wait with success as well as stop both engines.
    EXPECT_EQ(Asio(ICEAPI_ASIO_STOP).word, ICEAPI_REPLY_OK);
    ASSERT_TRUE(wait.Done());
    EXPECT_EQ(wait.Result().status, STATUS_SUCCESS);
    EXPECT_EQ(MultitrackByte(Board(), MT_DMA_START) & 0x03, 0);

    // After STOP the same prepared set-up starts again without a new PREPARE.
    ASSERT_EQ(Start().word, ICEAPI_REPLY_OK);
    const AsyncRequest second(file_, ICEAPI_ASIO_WAIT_NOTIFY);
    // CLOSE also completes the wait and stops the engines. It ends the session, so a later PREPARE
    // is refused.
    EXPECT_EQ(Asio(ICEAPI_ASIO_CLOSE).word, ICEAPI_REPLY_OK);
    ASSERT_TRUE(second.Done());
    EXPECT_EQ(second.Result().status, STATUS_SUCCESS);
    EXPECT_EQ(MultitrackByte(Board(), MT_DMA_START) & 0x03, 0);
    EXPECT_FALSE(Hardware().asioActive);
    EXPECT_EQ(Asio(ICEAPI_ASIO_PREPARE).word, ICEAPI_REPLY_NOT_OPEN_OR_FAILED) << "closed";
}

// What a card host in lockstep waits for at each period's end: the client is back
// once its next request waits and the period that woke it has had its transfer. The
// client sends that request before it runs the period's switch.
TEST_F(AsioServiceTest, TheClientIsBackOnceItsNextRequestWaitsAndThePeriodIsTransferred)
{
    // The card is taken from the table and released again around each query, so the check leaves
    // the adapter's reference count as it found it.
    const auto awaitsClient = [] {
        PADAPTERCOMMON adapter = AcquireFirstCard();
        const bool awaits = adapter->GetAsioService()->AwaitsClient();
        ReleaseCard(adapter);
        return awaits;
    };
    OpenWithAllChannels();
    ASSERT_EQ(Start().word, ICEAPI_REPLY_OK);
    std::vector<ULONG> region = FilledRegion();
    // A transfer before any wait is the client's start and leaves the service waiting for its
    // first request.
    ASSERT_EQ(Transfer(region, region.size() * 4).status, STATUS_SUCCESS);  // the client's start
    EXPECT_TRUE(awaitsClient()) << "no request yet";
    {
        const AsyncRequest first(file_, ICEAPI_ASIO_WAIT_NOTIFY);
        EXPECT_FALSE(awaitsClient()) << "a request waits and nothing is unanswered";
        // With one frame already moved, N - 1 frames end the first period and complete the
        // request.
        RunFrames(N - 1);
        ASSERT_TRUE(first.Done());
    }
    const AsyncRequest second(file_, ICEAPI_ASIO_WAIT_NOTIFY);
    // The second request waits, but the period that completed the first has had no transfer yet,
    // so the service still awaits the client.
    EXPECT_TRUE(awaitsClient()) << "the next request waits, but the period has had no transfer";
    ASSERT_EQ(Transfer(region, region.size() * 4).status, STATUS_SUCCESS);
    EXPECT_FALSE(awaitsClient());
    EXPECT_EQ(Asio(ICEAPI_ASIO_STOP).word, ICEAPI_REPLY_OK);
    ASSERT_TRUE(second.Done());
    EXPECT_FALSE(awaitsClient()) << "stopped";
}

// ---- Block size ---------------------------------------------------------------------------

TEST_F(AsioServiceTest, BlockSizeLaysOutAndSilencesThePlaybackHalvesOnlyWhenOpen)
{
    // The whole 0xC000-byte playback buffer is marked with 0xAAAAAAAA, so the words block-size
    // handling writes can be seen.
    PULONG playback = Buffer(0);
    std::fill(playback, playback + 0xC000 / 4, 0xAAAAAAAA);
    EXPECT_EQ(Asio(ICEAPI_ASIO_SETBLOCKSIZE, N).word, ICEAPI_REPLY_OK) << "stored while closed";
    EXPECT_EQ(playback[0], 0xAAAAAAAA) << "nothing laid out while closed";
    // Zero, one above the maximum, and the largest ULONG are each refused with both an error
    // status and the refused reply.
    for (const ULONG refused : {0u, 769u, 0xFFFFFFFFu}) {
        const AsioReply reply = Asio(ICEAPI_ASIO_SETBLOCKSIZE, refused);
        EXPECT_EQ(reply.status, STATUS_INVALID_PARAMETER) << refused;
        EXPECT_EQ(reply.word, ICEAPI_REPLY_BLOCKSIZE_REFUSED) << refused;
    }

    ASSERT_EQ(Asio(ICEAPI_ASIO_OPEN, 1).word, ICEAPI_REPLY_OK);
    // Blocks are not laid out yet, so START is refused; no engine runs, so the wait loop in
    // Start() ends when the reply arrives.
    EXPECT_EQ(Start().word, ICEAPI_REPLY_NOT_OPEN_OR_FAILED) << "no halves yet";
    ASSERT_EQ(Asio(ICEAPI_ASIO_SETBLOCKSIZE, N).word, ICEAPI_REPLY_OK);
    // 16 N words are both halves of eight channels, and each of them is zeroed; the word just
    // after them keeps its mark.
    EXPECT_TRUE(std::all_of(playback, playback + 16 * N, [](ULONG w) { return w == 0; }));
    EXPECT_EQ(playback[16 * N], 0xAAAAAAAA) << "only both halves";

    ASSERT_EQ(Asio(ICEAPI_ASIO_PREPARE).word, ICEAPI_REPLY_OK);
    // After PREPARE the engines' halves are fixed, so a new block size is refused.
    const AsioReply running = Asio(ICEAPI_ASIO_SETBLOCKSIZE, 256);
    EXPECT_EQ(running.word, ICEAPI_REPLY_BLOCKSIZE_REFUSED) << "the engines run on their halves";
}

// ---- Transfer --------------------------------------------------------------------------------

// Which host half the transfer takes after PREPARE and each buffer index.
TEST_F(AsioServiceTest, TheBufferIndexChoosesTheHostHalf)
{
    OpenWithAllChannels();
    ASSERT_EQ(Start().word, ICEAPI_REPLY_OK); // engines one frame into half 0
    std::vector<ULONG> region = FilledRegion();
    // Each playback half holds 8 N words. The engines are one frame into half 0, so the transfer
    // writes half 1.
    const PULONG target = Buffer(0) + 8 * N; // the half the engine does not play

    const struct {
        const char* name;
        int index; // -1: right after PREPARE
        ULONG half;
    } cases[] = {{"after prepare", -1, 0}, {"index 0", 0, 1}, {"index 1", 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.index < 0) {
            ASSERT_EQ(Asio(ICEAPI_ASIO_PREPARE).word, ICEAPI_REPLY_OK);
        } else {
            ASSERT_EQ(Asio(ICEAPI_ASIO_SET_BUFFER_INDEX, c.index).word, ICEAPI_REPLY_OK);
        }
        ASSERT_EQ(Transfer(region, region.size() * 4).status, STATUS_SUCCESS);
        for (ULONG k = 0; k < 8; ++k) {
            // Frames interleave eight channels, so frame 5 of channel k sits at word 8 * 5 + k.
            EXPECT_EQ(target[8 * 5 + k], HostSample(k, c.half, 5)) << "channel " << k;
        }
    }
}

// The engines' counters choose the DMA halves; flags choose the channels, and the
// words of other channels stay as they were.
TEST_F(AsioServiceTest, TheCountersChooseTheDmaHalvesAndFlagsTheChannels)
{
    // Only outputs 0 and 1 and input 1 are initialised, so only those channels carry flags.
    ASSERT_EQ(Asio(ICEAPI_ASIO_OPEN, 1).word, ICEAPI_REPLY_OK);
    ASSERT_EQ(Asio(ICEAPI_ASIO_SETBLOCKSIZE, N).word, ICEAPI_REPLY_OK);
    ASSERT_EQ(Asio(ICEAPI_ASIO_INIT_OUTPUTBUF, 0).word, ICEAPI_REPLY_OK);
    ASSERT_EQ(Asio(ICEAPI_ASIO_INIT_OUTPUTBUF, 1).word, ICEAPI_REPLY_OK);
    ASSERT_EQ(Asio(ICEAPI_ASIO_INIT_INPUTBUF, 1).word, ICEAPI_REPLY_OK);
    ASSERT_EQ(Asio(ICEAPI_ASIO_PREPARE).word, ICEAPI_REPLY_OK);
    ASSERT_EQ(Start().word, ICEAPI_REPLY_OK);

    const struct {
        const char* name;
        ULONG frames; // run before the transfer
        ULONG playbackTarget;
        ULONG recordSource;
    } cases[] = {{"one frame into half 0", 0, 1, 1},
                 {"at the first period", N - 1, 0, 0},
                 {"inside half 1", N / 2, 0, 0},
                 {"at the pass's end", N / 2, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunFrames(c.frames);
        PULONG playback = Buffer(0);
        // The playback buffer is reset to a sentinel in each case, so only that case's transfer
        // can change it.
        std::fill(playback, playback + 16 * N, 0x77777777);
        PULONG record = Buffer(2);
        for (ULONG w = 0; w < 4 * N; ++w) {
            record[w] = 0x5000000 * (w / (2 * N) + 1) + w; // half 0: 0x05.., half 1: 0x0A..
        }
        std::vector<ULONG> region = FilledRegion();
        ASSERT_EQ(Transfer(region, region.size() * 4).status, STATUS_SUCCESS);

        for (ULONG half = 0; half < 2; ++half) {
            for (ULONG j = 0; j < N; j += N / 4) {
                for (ULONG k = 0; k < 8; ++k) {
                    // Only flagged channels 0 and 1 in the target half receive host half 0, since
                    // no buffer index is set after PREPARE; every other word keeps the sentinel.
                    const ULONG expected =
                        half == c.playbackTarget && k < 2 ? HostSample(k, 0, j) : 0x77777777;
                    EXPECT_EQ(playback[8 * N * half + 8 * j + k], expected) << half << "/" << j << "/" << k;
                }
            }
        }
        for (ULONG j = 0; j < N; j += N / 4) {
            // Record frames are stereo, so input 1 at frame j is the odd word 2 j + 1 of its half,
            // and each half is 2 N words.
            EXPECT_EQ(region[krv5::AsioInputHalfOffset(N, 1, 0) / 4 + j], record[2 * N * c.recordSource + 2 * j + 1]);
            // Input 0 was never initialised, so its part of the region keeps the fill value.
            EXPECT_EQ(region[krv5::AsioInputHalfOffset(N, 0, 0) / 4 + j], 0xEEEEEEEE) << "input 0 has no flag";
        }
    }
}

TEST_F(AsioServiceTest, ARegionThatIsNotTheCallersWritableMemoryGetsNothingWritten)
{
    OpenWithAllChannels();
    ASSERT_EQ(Start().word, ICEAPI_REPLY_OK);
    PULONG playback = Buffer(0);
    std::fill(playback, playback + 16 * N, 0x77777777);
    const struct {
        const char* name;
        // The region sizes are byte counts passed to the driver as the caller's memory. The
        // misaligned case starts two bytes in and gives four bytes fewer, so its range still lies
        // inside the vector.
        size_t bytes;
        bool writable;
        size_t offset;
        NTSTATUS status;
    } cases[] = {
        {"short region", 144 * N - 4, true, 0, STATUS_ACCESS_VIOLATION},
        {"region of another caller", 0, true, 0, STATUS_ACCESS_VIOLATION},
        {"read-only region", 160 * N, false, 0, STATUS_ACCESS_VIOLATION},
        {"misaligned region", 160 * N - 4, true, 2, STATUS_DATATYPE_MISALIGNMENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ULONG> region = FilledRegion();
        const std::vector<ULONG> before = region;
        EXPECT_EQ(Transfer(region, c.bytes, c.writable, c.offset).status, c.status);
        // A refused transfer must write neither the region nor the playback buffer.
        EXPECT_EQ(region, before);
        EXPECT_TRUE(std::all_of(playback, playback + 16 * N, [](ULONG w) { return w == 0x77777777; }));
    }
    std::vector<ULONG> exact = FilledRegion();
    // Exactly 144 N bytes of writable memory is enough for the transfer to succeed.
    EXPECT_EQ(Transfer(exact, 144 * N).status, STATUS_SUCCESS) << "the driver reaches 144 N bytes";
}

// ---- The wave miniport while the service is open -----------------------------------------------

TEST_F(AsioServiceTest, WaveStreamsAreRefusedWhileOpenAndOpenWhileAStreamHoldsAnEngine)
{
    ASSERT_EQ(Asio(ICEAPI_ASIO_OPEN, 1).word, ICEAPI_REPLY_OK);
    // While the service is open, wave streams are refused on both the playback slot (0) and the
    // record slot (2).
    EXPECT_EQ(Open(0, PcmFormat(2, 16, 48000))->status, STATUS_UNSUCCESSFUL);
    EXPECT_EQ(Open(2, PcmFormat(2, 16, 48000))->status, STATUS_UNSUCCESSFUL);
    ASSERT_EQ(Asio(ICEAPI_ASIO_CLOSE).word, ICEAPI_REPLY_OK);

    auto stream = Open(0, PcmFormat(2, 16, 48000));
    ASSERT_EQ(stream->status, STATUS_SUCCESS);
    const AsioReply refused = Asio(ICEAPI_ASIO_OPEN, 1);
    // An open wave stream holds an engine, so the service refuses with STATUS_DEVICE_BUSY and
    // stays inactive until the stream is gone.
    EXPECT_EQ(refused.status, STATUS_DEVICE_BUSY);
    EXPECT_EQ(refused.word, ICEAPI_REPLY_NOT_OPEN_OR_FAILED);
    EXPECT_FALSE(Hardware().asioActive);
    stream.reset();
    EXPECT_EQ(Asio(ICEAPI_ASIO_OPEN, 1).word, ICEAPI_REPLY_OK);
}


TEST_F(AsioServiceTest, AClientThatGoesAwayWithoutClosingTakesTheServiceWithIt)
{
    // A second client's handle that closes is not the owner's: the session goes on.
    PFILE_OBJECT other = nullptr;
    // A second handle on the control device that never opens the service.
    ASSERT_EQ(kernel::OpenDevice("\\\\.\\KRV5Cntrl", &other), STATUS_SUCCESS);
    OpenWithAllChannels();
    ASSERT_EQ(Start().word, ICEAPI_REPLY_OK);
    const AsyncRequest wait(file_, ICEAPI_ASIO_WAIT_NOTIFY);
    ASSERT_EQ(kernel::CloseDevice(other), STATUS_SUCCESS);
    EXPECT_TRUE(EnginesRun());
    EXPECT_TRUE(Hardware().asioActive);

    // The owner dies mid-stream: its handle closes with the stream running.
    ASSERT_EQ(kernel::CloseDevice(file_), STATUS_SUCCESS);
    ASSERT_TRUE(wait.Done());
    EXPECT_EQ(MultitrackByte(Board(), MT_DMA_START) & 0x03, 0);
    EXPECT_FALSE(Hardware().asioActive);
    // With the session gone, wave streams open again.
    EXPECT_EQ(Open(0, PcmFormat(2, 16, 48000))->status, STATUS_SUCCESS) << "wave streams are back";

    // A new client opens the service afresh.
    ASSERT_EQ(kernel::OpenDevice("\\\\.\\KRV5Cntrl", &file_), STATUS_SUCCESS);
    EXPECT_EQ(Asio(ICEAPI_ASIO_OPEN, 1).word, ICEAPI_REPLY_OK);
    EXPECT_EQ(Asio(ICEAPI_ASIO_SETBLOCKSIZE, N).word, ICEAPI_REPLY_OK);
}

} // namespace
} // namespace krv5test

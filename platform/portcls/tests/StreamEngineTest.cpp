// The stream engine against a stream and a DMA channel of our own: the test moves
// the hardware position itself (and the kernel clock with it), listens to what the
// "hardware" plays, records into the buffer, and checks what reached the client.
#include "platform/kernel/KeTime.h"
#include "platform/kernel/host/Clock.h"
#include "platform/portcls/src/StreamEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace {

using portcls::detail::CStreamEngine;
using portcls::detail::IStreamTransfers;
using portcls::detail::StreamTransfer;

constexpr ULONGLONG kTicksPerByte = 10;  // the fake stream plays one byte per microsecond
constexpr UCHAR kGarbage = 0xEE;         // what a new buffer holds

// Byte k of a client (or recorded) stream: never 0, which is silence, and not
// periodic within any buffer used here, so a replayed or skipped part shows.
UCHAR StreamByte(ULONGLONG k, ULONG seed)
{
    const ULONG mixed = ULONG((k + seed) * 2654435761u);
    return UCHAR(1 + (mixed >> 24) % 255);
}

std::vector<UCHAR> StreamBytes(ULONGLONG from, ULONGLONG count, ULONG seed)
{
    std::vector<UCHAR> bytes;
    for (ULONGLONG k = from; k < from + count; ++k) {
        bytes.push_back(StreamByte(k, seed));
    }
    return bytes;
}

struct Copy {
    ULONG offset;  // client units from SystemAddress()
    ULONG count;
};

// A DMA channel over a plain buffer. With widen > 1 it converts: client byte i is
// kept at hardware byte i * widen, as a sample-converting channel does, so the
// buffer is larger than its client size and only client-unit addresses work.
class FakeDmaChannel : public IDmaChannel {
public:
    FakeDmaChannel(ULONG clientBytes, ULONG widen)
        : clientBytes_(clientBytes), widen_(widen), hardware_(size_t(clientBytes) * widen, kGarbage)
    {
    }
    STDMETHODIMP_(NTSTATUS) QueryInterface(REFIID, PVOID* object) override
    {
        *object = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP_(NTSTATUS) AllocateBuffer(ULONG, PPHYSICAL_ADDRESS) override { return STATUS_SUCCESS; }
    STDMETHODIMP_(void) FreeBuffer() override {}
    STDMETHODIMP_(ULONG) TransferCount() override { return 0; }
    STDMETHODIMP_(ULONG) MaximumBufferSize() override { return clientBytes_; }
    STDMETHODIMP_(ULONG) AllocatedBufferSize() override { return clientBytes_; }
    STDMETHODIMP_(ULONG) BufferSize() override { return clientBytes_; }
    STDMETHODIMP_(void) SetBufferSize(ULONG) override {}
    STDMETHODIMP_(PVOID) SystemAddress() override { return hardware_.data(); }
    STDMETHODIMP_(PHYSICAL_ADDRESS) PhysicalAddress() override { return PHYSICAL_ADDRESS{}; }
    STDMETHODIMP_(PADAPTER_OBJECT) GetAdapterObject() override { return nullptr; }
    STDMETHODIMP_(void) CopyTo(PVOID destination, PVOID source, ULONG count) override
    {
        const ULONG offset = Offset(destination, count);
        copies.push_back({offset, count});
        for (ULONG i = 0; i < count && offset != kOutside; ++i) {
            SetClientByte(offset + i, static_cast<const UCHAR*>(source)[i]);
        }
    }
    STDMETHODIMP_(void) CopyFrom(PVOID destination, PVOID source, ULONG count) override
    {
        const ULONG offset = Offset(source, count);
        copies.push_back({offset, count});
        for (ULONG i = 0; i < count && offset != kOutside; ++i) {
            static_cast<UCHAR*>(destination)[i] = ClientByte(offset + i);
        }
    }

    void Fill(PVOID address, ULONG count, UCHAR value)
    {
        const ULONG offset = Offset(address, count);
        for (ULONG i = 0; i < count && offset != kOutside; ++i) {
            SetClientByte(offset + i, value);
        }
    }
    UCHAR ClientByte(ULONG offset) const { return hardware_[size_t(offset) * widen_]; }
    void SetClientByte(ULONG offset, UCHAR value) { hardware_[size_t(offset) * widen_] = value; }

    std::vector<Copy> copies;

private:
    static constexpr ULONG kOutside = ~0u;

    // The client-unit offset of address, which must lie in the buffer with count bytes after it.
    ULONG Offset(PVOID address, ULONG count)
    {
        const auto* base = hardware_.data();
        const auto* at = static_cast<const UCHAR*>(address);
        if (at < base || ULONG(at - base) > clientBytes_ || count > clientBytes_ - ULONG(at - base)) {
            ADD_FAILURE() << "copy of " << count << " bytes outside the buffer's client range";
            return kOutside;
        }
        return ULONG(at - base);
    }

    const ULONG clientBytes_;
    const ULONG widen_;
    std::vector<UCHAR> hardware_;
};

// A stream whose position the test sets; Silence zeroes through the channel.
class FakeStream : public IMiniportWaveCyclicStream {
public:
    explicit FakeStream(FakeDmaChannel& channel) : channel_(channel) {}
    STDMETHODIMP_(NTSTATUS) QueryInterface(REFIID, PVOID* object) override
    {
        *object = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP_(NTSTATUS) SetFormat(PKSDATAFORMAT) override { return STATUS_SUCCESS; }
    STDMETHODIMP_(ULONG) SetNotificationFreq(ULONG interval, PULONG) override { return interval; }
    STDMETHODIMP_(NTSTATUS) SetState(KSSTATE) override { return STATUS_SUCCESS; }
    STDMETHODIMP_(NTSTATUS) GetPosition(PULONG position) override
    {
        *position = this->position;
        return STATUS_SUCCESS;
    }
    STDMETHODIMP_(NTSTATUS) NormalizePhysicalPosition(PLONGLONG position) override
    {
        *position *= LONGLONG(kTicksPerByte);
        return STATUS_SUCCESS;
    }
    STDMETHODIMP_(void) Silence(PVOID buffer, ULONG count) override
    {
        channel_.Fill(buffer, count, 0);
        silenced += count;
    }

    ULONG position = 0;
    ULONGLONG silenced = 0;  // bytes

private:
    FakeDmaChannel& channel_;
};

// The pin's queue: requests in order, each finished one kept for the checks.
class TestTransfers : public IStreamTransfers {
public:
    StreamTransfer* Head() override { return queue_.empty() ? nullptr : &queue_.front()->transfer; }
    void Finish(StreamTransfer* t) override
    {
        ASSERT_FALSE(queue_.empty());
        EXPECT_EQ(t, &queue_.front()->transfer) << "finished out of order";
        EXPECT_EQ(t->done, t->length);
        finished_.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }

    void Add(std::vector<UCHAR> bytes)
    {
        auto request = std::make_unique<Request>();
        request->bytes = std::move(bytes);
        request->transfer = {request->bytes.data(), ULONG(request->bytes.size()), 0};
        queue_.push_back(std::move(request));
    }
    size_t Finished() const { return finished_.size(); }
    size_t Queued() const { return queue_.size(); }
    // Capture: what reached the requests, in order, the unfinished ones' filled part too.
    std::vector<UCHAR> Received() const
    {
        std::vector<UCHAR> bytes;
        for (const auto* list : {&finished_, &queue_}) {
            for (const auto& request : *list) {
                bytes.insert(bytes.end(), request->bytes.begin(), request->bytes.begin() + request->transfer.done);
            }
        }
        return bytes;
    }

private:
    struct Request {
        std::vector<UCHAR> bytes;
        StreamTransfer transfer;
    };
    std::deque<std::unique_ptr<Request>> queue_;
    std::deque<std::unique_ptr<Request>> finished_;
};

// An engine with its stream, channel and queue, and the hardware around them.
class Rig {
public:
    Rig(ULONG bufferBytes, ULONG blockAlign, bool capture, ULONG widen = 1)
        : bufferBytes_(bufferBytes), channel_(bufferBytes, widen), stream_(channel_),
          engine_(&stream_, &channel_, capture, blockAlign, transfers_)
    {
    }

    // Render: the next bytes of the client's stream as one request. Capture: an empty request.
    void Queue(ULONG bytes, bool capture = false)
    {
        if (capture) {
            transfers_.Add(std::vector<UCHAR>(bytes, 0));
        } else {
            transfers_.Add(StreamBytes(queuedBytes_, bytes, kClientSeed));
        }
        queuedBytes_ += bytes;
    }
    // The hardware plays count bytes from its position, then the clock moves on by their time.
    void Play(ULONG count) { PlayTimed(count, count); }
    // The same with the clock moving on by clockBytes' time only (hardware a little fast).
    void PlayTimed(ULONG count, ULONG clockBytes)
    {
        for (ULONG i = 0; i < count; ++i) {
            heard_.push_back(channel_.ClientByte(stream_.position));
            Step();
        }
        kernel::AdvanceVirtualClock(clockBytes * kTicksPerByte);
    }
    // The hardware records count bytes of the recorded stream at its position.
    void Record(ULONG count)
    {
        for (ULONG i = 0; i < count; ++i) {
            channel_.SetClientByte(stream_.position, StreamByte(recordedBytes_++, kRecordSeed));
            Step();
        }
        kernel::AdvanceVirtualClock(count * kTicksPerByte);
    }
    // Steps of the hardware, each followed by a notification.
    void PlayServiced(ULONG total, ULONG step)
    {
        for (ULONG done = 0; done < total; done += step) {
            Play(step);
            engine_.Service();
        }
    }
    void RecordServiced(ULONG total, ULONG step)
    {
        for (ULONG done = 0; done < total; done += step) {
            Record(step);
            engine_.Service();
        }
    }

    // What the hardware played, silence left out: must be the client's bytes in order.
    std::vector<UCHAR> HeardAudio() const
    {
        std::vector<UCHAR> audio;
        for (const UCHAR byte : heard_) {
            if (byte != 0) {
                audio.push_back(byte);
            }
        }
        return audio;
    }
    const std::vector<UCHAR>& Heard() const { return heard_; }
    ULONGLONG RecordedBytes() const { return recordedBytes_; }

    CStreamEngine& Engine() { return engine_; }
    FakeStream& Stream() { return stream_; }
    FakeDmaChannel& Channel() { return channel_; }
    TestTransfers& Transfers() { return transfers_; }

    static constexpr ULONG kClientSeed = 17;
    static constexpr ULONG kRecordSeed = 91;

private:
    void Step() { stream_.position = (stream_.position + 1) % bufferBytes_; }

    const ULONG bufferBytes_;
    FakeDmaChannel channel_;
    FakeStream stream_;
    TestTransfers transfers_;
    CStreamEngine engine_;
    ULONGLONG queuedBytes_ = 0;
    ULONGLONG recordedBytes_ = 0;
    std::vector<UCHAR> heard_;
};

void ExpectWholeFrames(const std::vector<Copy>& copies, ULONG blockAlign)
{
    for (const Copy& copy : copies) {
        EXPECT_EQ(copy.offset % blockAlign, 0u) << "copy at " << copy.offset;
        EXPECT_EQ(copy.count % blockAlign, 0u) << "copy of " << copy.count;
    }
}

// One stream layout, for playback and capture alike.
struct EngineCase {
    const char* name;
    ULONG bufferBytes;
    ULONG blockAlign;
    ULONG step;          // bytes the hardware moves between notifications (not always whole frames)
    ULONG requestBytes;  // size of each queued request
    ULONG widen;         // hardware bytes per client byte
};

// ---- Render --------------------------------------------------------------------------------

// Plenty queued: the hardware hears every client byte once, in order, with no gap,
// across many wraps, whatever the frame, step and request sizes.
TEST(StreamEngineRender, PlaysEveryByteOnceInOrderAcrossWraps)
{
    const EngineCase cases[] = {
        {"16-bit stereo, steps of a quarter buffer", 96, 4, 24, 40, 1},
        {"24-bit mono, 3-byte frames, odd steps", 99, 3, 7, 33, 1},
        {"24-bit stereo, 6-byte frames, steps inside frames", 120, 6, 4, 18, 1},
        {"requests larger than the buffer", 64, 4, 12, 200, 1},
        {"converting channel (two hardware bytes per client byte)", 96, 4, 20, 36, 2},
        {"converting channel, 6-byte frames", 120, 6, 9, 60, 4},
    };
    for (const EngineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.bufferBytes, c.blockAlign, false, c.widen);
        const ULONG total = 7 * c.bufferBytes;
        for (ULONG queued = 0; queued < total + 2 * c.bufferBytes; queued += c.requestBytes) {
            rig.Queue(c.requestBytes);
        }
        rig.Engine().Prepare();
        rig.PlayServiced(total, c.step);

        const std::vector<UCHAR>& heard = rig.Heard();
        EXPECT_EQ(heard, StreamBytes(0, heard.size(), Rig::kClientSeed));
        ExpectWholeFrames(rig.Channel().copies, c.blockAlign);
        EXPECT_EQ(rig.Engine().PlayOffset(), heard.size());
        // Always a buffer ahead, less the frame being played.
        EXPECT_GE(rig.Engine().WriteOffset() + c.blockAlign, heard.size() + c.bufferBytes);
        EXPECT_LE(rig.Engine().WriteOffset(), heard.size() + c.bufferBytes);
        EXPECT_EQ(rig.Engine().Underruns(), 0u);
    }
}

// Prepare fills the whole buffer: queued audio first, silence for the rest (nothing of
// what the buffer held before stays), and finishes the requests it used up.
TEST(StreamEngineRender, PrepareFillsTheWholeBuffer)
{
    struct Case {
        ULONG queued;
        ULONG finished;
    };
    const Case cases[] = {{0, 0}, {24, 1}, {48, 2}, {96, 4}, {120, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queued);
        Rig rig(96, 4, false);
        for (ULONG queued = 0; queued < c.queued; queued += 24) {
            rig.Queue(24);
        }
        rig.Engine().Prepare();
        const ULONG audio = c.queued < 96 ? c.queued : 96;
        const std::vector<UCHAR> expected = StreamBytes(0, audio, Rig::kClientSeed);
        for (ULONG i = 0; i < 96; ++i) {
            EXPECT_EQ(rig.Channel().ClientByte(i), i < audio ? expected[i] : 0) << i;
        }
        EXPECT_EQ(rig.Transfers().Finished(), c.finished);
        EXPECT_EQ(rig.Engine().WriteOffset(), audio);
        EXPECT_EQ(rig.Engine().PlayOffset(), 0u);
    }
}

// The queue runs dry: the hardware hears silence, never the old audio again; audio
// queued later starts at the next frame the hardware reaches, and none is lost.
TEST(StreamEngineRender, QueueRunsDryThenRefills)
{
    struct Case {
        const char* name;
        ULONG first;     // bytes queued before the start
        ULONG dryBytes;  // bytes played after that
        ULONG second;    // bytes queued then
        ULONG blockAlign;
    };
    const Case cases[] = {
        {"dry for two buffers", 60, 2 * 96 + 40, 100, 4},
        {"dry for less than a buffer", 80, 96 + 20, 60, 4},
        {"6-byte frames, position inside a frame", 66, 2 * 96 + 31, 120, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(96, c.blockAlign, false);
        rig.Queue(c.first);
        rig.Engine().Prepare();
        rig.PlayServiced(c.dryBytes, c.dryBytes / 5);
        ASSERT_EQ(rig.Transfers().Queued(), 0u);

        rig.Queue(c.second);
        rig.Engine().Service();  // queuing a request services the engine
        const size_t before = rig.Heard().size();
        rig.PlayServiced(2 * 96, 16);

        EXPECT_EQ(rig.HeardAudio(), StreamBytes(0, c.first + c.second, Rig::kClientSeed));
        // The new audio follows within the frame being played.
        const std::vector<UCHAR>& heard = rig.Heard();
        size_t firstNew = before;
        while (firstNew < heard.size() && heard[firstNew] == 0) {
            ++firstNew;
        }
        EXPECT_LT(firstNew - before, c.blockAlign);
        EXPECT_EQ(rig.Engine().WriteOffset(), c.first + c.second);
        EXPECT_EQ(rig.Engine().PlayOffset(), heard.size());
        EXPECT_EQ(rig.Engine().Underruns(), 0u);
        ExpectWholeFrames(rig.Channel().copies, c.blockAlign);
        // Silence goes only where the hardware has played since: never twice over.
        EXPECT_LE(rig.Stream().silenced, rig.Engine().PlayOffset() + 96);
    }
}

// A notification more than a buffer late: the hardware meanwhile played the buffer
// and went round again. That is counted, the position totals include the lost time,
// and the rest of the buffer is refilled with what comes next rather than played again.
TEST(StreamEngineRender, LateNotificationLosesTimeNotOrder)
{
    struct Case {
        const char* name;
        ULONG late;  // bytes played without a notification (whole frames)
    };
    const Case cases[] = {
        {"a buffer and a frame", 96 + 4},
        {"a buffer and a third", 96 + 32},
        {"three buffers and a frame", 3 * 96 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(96, 4, false);
        for (int i = 0; i < 20; ++i) {
            rig.Queue(48);
        }
        rig.Engine().Prepare();
        rig.PlayServiced(96, 24);
        const ULONGLONG written = rig.Engine().WriteOffset();
        rig.Play(c.late);
        rig.Engine().Service();
        EXPECT_EQ(rig.Engine().Underruns(), 1u);
        EXPECT_EQ(rig.Engine().PlayOffset(), 96 + c.late);

        // The client's audio goes on at the position, from where it had stopped.
        const size_t after = rig.Heard().size();
        rig.PlayServiced(2 * 96, 24);
        const std::vector<UCHAR> rest(rig.Heard().begin() + after, rig.Heard().end());
        EXPECT_EQ(rest, StreamBytes(written, rest.size(), Rig::kClientSeed));
        ExpectWholeFrames(rig.Channel().copies, 4);
    }
}

// A late notification whose laps the clock shows a little short (a hardware clock
// faster than the kernel's) still counts them, up to an eighth of a buffer short;
// beyond that the time is taken for a position read behind the clock.
TEST(StreamEngineRender, LapsCountFromSevenEighthsOfABufferUnaccounted)
{
    struct Case {
        ULONG played;  // bytes the hardware played without a notification
        ULONG short_;  // bytes of time the clock shows less than that
        ULONG laps;
    };
    const Case cases[] = {
        {96 + 24, 0, 1},       // an exact lap
        {96 + 24, 1, 1},
        {96 + 24, 12, 1},      // the band's edge: 84 of 96 bytes' time unaccounted
        {96 + 24, 13, 0},
        {96 + 24, 40, 0},
        {2 * 96 + 24, 12, 2},  // the same edge one lap further
        {2 * 96 + 24, 13, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.played << " bytes played, clock " << c.short_ << " short");
        Rig rig(96, 4, false);
        for (int i = 0; i < 20; ++i) {
            rig.Queue(48);
        }
        rig.Engine().Prepare();
        rig.PlayServiced(96, 24);
        rig.PlayTimed(c.played, c.played - c.short_);
        rig.Engine().Service();
        EXPECT_EQ(rig.Engine().Underruns(), c.laps ? 1u : 0u);
        EXPECT_EQ(rig.Engine().PlayOffset(), 96 + (c.played % 96) + c.laps * 96);
    }
}

// A position read behind the clock (the hardware's register updated late, or the
// clock read after a delay) by less than a buffer is no lap: nothing is skipped.
TEST(StreamEngineRender, APositionBehindTheClockIsNoLap)
{
    const ULONG behind[] = {40, 60, 80};  // bytes of time, the buffer being 96
    for (const ULONG lag : behind) {
        SCOPED_TRACE(lag);
        Rig rig(96, 4, false);
        for (int i = 0; i < 20; ++i) {
            rig.Queue(48);
        }
        rig.Engine().Prepare();
        rig.PlayServiced(96, 24);
        rig.Play(24);
        kernel::AdvanceVirtualClock(lag * kTicksPerByte);
        rig.Engine().Service();
        rig.PlayServiced(3 * 96, 24);

        EXPECT_EQ(rig.Engine().Underruns(), 0u);
        EXPECT_EQ(rig.Heard(), StreamBytes(0, rig.Heard().size(), Rig::kClientSeed));
    }
}

// Time without movement is a paused stream, not a lap; a resume (Prepare again)
// keeps the buffer and the positions.
TEST(StreamEngineRender, PauseIsNoLap)
{
    Rig rig(96, 4, false);
    for (int i = 0; i < 10; ++i) {
        rig.Queue(48);
    }
    rig.Engine().Prepare();
    rig.PlayServiced(96, 24);
    rig.Play(40);  // the stream pauses after these
    rig.Engine().Service();
    kernel::AdvanceVirtualClock(10 * 96 * kTicksPerByte);
    rig.Queue(48);
    rig.Engine().Service();
    kernel::AdvanceVirtualClock(10 * 96 * kTicksPerByte);
    rig.Engine().Prepare();
    rig.PlayServiced(2 * 96, 24);

    EXPECT_EQ(rig.Engine().Underruns(), 0u);
    EXPECT_EQ(rig.Heard(), StreamBytes(0, rig.Heard().size(), Rig::kClientSeed));
    EXPECT_EQ(rig.Engine().PlayOffset(), rig.Heard().size());
}

// Reset forgets everything; the next Prepare starts over at the buffer's position.
TEST(StreamEngineRender, ResetStartsOver)
{
    Rig rig(96, 4, false);
    rig.Queue(400);
    rig.Queue(400);
    rig.Engine().Prepare();
    rig.PlayServiced(3 * 96 + 8, 8);
    const ULONGLONG written = rig.Engine().WriteOffset();
    rig.Engine().Reset();
    EXPECT_EQ(rig.Engine().PlayOffset(), 0u);
    EXPECT_EQ(rig.Engine().WriteOffset(), 0u);
    rig.Play(8);
    rig.Engine().Service();  // not prepared: nothing moves
    EXPECT_EQ(rig.Engine().WriteOffset(), 0u);

    const ULONG position = rig.Stream().position;
    rig.Engine().Prepare();
    EXPECT_EQ(rig.Engine().WriteOffset(), 96u);
    for (ULONG i = 0; i < 96; ++i) {
        EXPECT_EQ(rig.Channel().ClientByte((position + i) % 96), StreamByte(written + i, Rig::kClientSeed)) << i;
    }
}

// ---- Capture -------------------------------------------------------------------------------
// Everything recorded reaches the requests in order, across wraps, one request after
// the other, each filled over as many notifications as it takes.
TEST(StreamEngineCapture, ReadsEveryRecordedByteInOrder)
{
    const EngineCase cases[] = {
        {"16-bit stereo, requests of several steps", 96, 4, 16, 40, 1},
        {"requests smaller than a step", 96, 4, 40, 8, 1},
        {"24-bit mono, odd steps", 99, 3, 7, 33, 1},
        {"6-byte frames, steps inside frames", 120, 6, 5, 66, 1},
        {"converting channel", 96, 4, 24, 60, 2},
    };
    for (const EngineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.bufferBytes, c.blockAlign, true, c.widen);
        const ULONG total = 6 * c.bufferBytes;
        for (ULONG queued = 0; queued < total + c.bufferBytes; queued += c.requestBytes) {
            rig.Queue(c.requestBytes, true);
        }
        rig.Engine().Prepare();
        rig.RecordServiced(total, c.step);

        const std::vector<UCHAR> received = rig.Transfers().Received();
        const ULONGLONG recorded = rig.RecordedBytes();
        // All but the frame the hardware is recording into.
        EXPECT_EQ(received.size(), recorded - recorded % c.blockAlign);
        EXPECT_EQ(received, StreamBytes(0, received.size(), Rig::kRecordSeed));
        EXPECT_EQ(rig.Transfers().Finished(), received.size() / c.requestBytes);
        EXPECT_EQ(rig.Engine().PlayOffset(), recorded);
        EXPECT_EQ(rig.Engine().WriteOffset(), received.size());
        EXPECT_EQ(rig.Engine().Overruns(), 0u);
        ExpectWholeFrames(rig.Channel().copies, c.blockAlign);
    }
}

// Audio recorded while no request waits stays in the buffer for the next one, as long
// as the hardware has not recorded over it.
TEST(StreamEngineCapture, WaitsForRequestsWithinABuffer)
{
    Rig rig(96, 4, true);
    rig.Engine().Prepare();
    rig.RecordServiced(80, 16);
    EXPECT_EQ(rig.Engine().WriteOffset(), 0u);
    rig.Queue(200, true);
    rig.Engine().Service();
    EXPECT_EQ(rig.Transfers().Received(), StreamBytes(0, 80, Rig::kRecordSeed));
    EXPECT_EQ(rig.Engine().Overruns(), 0u);
}

// More than a buffer unread (a late notification, or no request for too long): the
// oldest audio is dropped, the newest buffer's whole frames are kept in order, and it
// is counted.
TEST(StreamEngineCapture, DropsTheOldestWhenRecordedOver)
{
    struct Case {
        const char* name;
        bool queued;   // a request waits while the hardware runs on
        ULONG unread;  // bytes recorded without a notification (queued) or without a request
    };
    const Case cases[] = {
        {"late notification, a buffer and a half", true, 96 + 48},
        {"late notification, three buffers", true, 3 * 96 + 8},
        {"late notification, position inside a frame", true, 96 + 50},
        {"no request for a buffer and a frame", false, 96 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(96, 4, true);
        rig.Queue(32, true);
        rig.Engine().Prepare();
        rig.RecordServiced(32, 16);
        ASSERT_EQ(rig.Transfers().Received().size(), 32u);
        if (c.queued) {
            rig.Queue(400, true);
            rig.Record(c.unread);
        } else {
            rig.RecordServiced(c.unread, 4);
            rig.Queue(400, true);
        }
        rig.Engine().Service();

        EXPECT_EQ(rig.Engine().Overruns(), 1u);
        const std::vector<UCHAR> received = rig.Transfers().Received();
        const ULONGLONG recorded = rig.RecordedBytes();
        const ULONGLONG oldestKept = (recorded - 96 + 3) / 4 * 4;  // the first whole frame not recorded over
        const ULONGLONG kept = recorded / 4 * 4 - oldestKept;
        ASSERT_EQ(received.size(), 32u + kept);
        EXPECT_EQ(std::vector<UCHAR>(received.begin(), received.begin() + 32), StreamBytes(0, 32, Rig::kRecordSeed));
        EXPECT_EQ(std::vector<UCHAR>(received.begin() + 32, received.end()),
                  StreamBytes(oldestKept, kept, Rig::kRecordSeed));
        EXPECT_EQ(rig.Engine().PlayOffset(), recorded);
    }
}

}  // namespace

// CSampleDmaChannel: client-unit sizes over a hardware-unit buffer, and the sample
// conversions of CopyTo and CopyFrom, checked in the buffers' physical memory as
// the board's DMA engines read and write it.
#include "driver/adapter/AdapterCommon.h"
#include "driver/wave/SampleDmaChannel.h"
#include "platform/kernel/host/CommonBuffers.h"
#include "platform/kernel/host/PoolStats.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Hardware bytes of every buffer that NewChannel allocates by default. The channel has no format
// yet at that point, so it counts as 32-bit stereo and client bytes equal hardware bytes; the size
// tests derive their client figures from this value.
constexpr ULONG kBufferBytes = 0xC000; // the miniport's first try

// A format block as SetFormatInfo takes it: the KSDATAFORMAT header directly followed by the wave
// format, so &header reaches both parts.
struct WaveFormat {
    KSDATAFORMAT header;
    WAVEFORMATEXTENSIBLE wave;
};

// Builds a PCM format at a fixed 48 kHz. FormatSize covers only a WAVEFORMATEX unless the format
// is extensible, so a plain format ends before the extensible fields even though they are filled
// in.
WaveFormat MakeFormat(USHORT channels, USHORT bits, bool extensible = false)
{
    WaveFormat format = {};
    format.header.FormatSize = extensible ? sizeof(KSDATAFORMAT) + sizeof(WAVEFORMATEXTENSIBLE)
                                          : sizeof(KSDATAFORMAT) + sizeof(WAVEFORMATEX);
    format.header.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    format.header.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    format.header.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    format.wave.Format.wFormatTag = extensible ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM;
    format.wave.Format.nChannels = channels;
    format.wave.Format.nSamplesPerSec = 48000;
    // Integer arithmetic: 6 channels of 24 bits give 18 bytes a frame; 12-bit stereo gives 3,
    // which the width test expects to be refused.
    format.wave.Format.nBlockAlign = USHORT(channels * bits / 8);
    format.wave.Format.nAvgBytesPerSec = 48000u * format.wave.Format.nBlockAlign;
    format.wave.Format.wBitsPerSample = bits;
    // 22 is the number of bytes the extensible part adds after WAVEFORMATEX.
    format.wave.Format.cbSize = extensible ? 22 : 0;
    format.wave.Samples.wValidBitsPerSample = bits;
    format.wave.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    return format;
}

// Client bytes of 32-bit little-endian values.
std::vector<UCHAR> Bytes32(const std::vector<ULONG>& values)
{
    std::vector<UCHAR> bytes;
    for (ULONG v : values) {
        for (int shift = 0; shift < 32; shift += 8) {
            // Least significant byte first, so 0x89ABCDEF becomes EF CD AB 89, which is how a
            // 32-bit client sample reaches CopyTo.
            bytes.push_back(UCHAR(v >> shift));
        }
    }
    return bytes;
}

// 16-bit client samples.
std::vector<UCHAR> Bytes16(const std::vector<USHORT>& values)
{
    std::vector<UCHAR> bytes;
    for (USHORT v : values) {
        // Low byte first, matching little-endian 16-bit PCM.
        bytes.push_back(UCHAR(v));
        bytes.push_back(UCHAR(v >> 8));
    }
    return bytes;
}

class SampleDmaChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Counted before any channel exists, so TearDown can check that every channel gave back
        // the pool memory it took.
        poolBefore_ = kernel::OutstandingPoolAllocations(POOL_TAG_NEW);
        PPORT port = nullptr;
        // A real wave-cyclic port is needed because Init takes the port. The PPORT reference is
        // dropped once IPortWaveCyclic is held, which leaves port_ with one reference that
        // TearDown releases.
        ASSERT_EQ(PcNewPort(&port, CLSID_PortWaveCyclic), STATUS_SUCCESS);
        ASSERT_EQ(port->QueryInterface(IID_IPortWaveCyclic, reinterpret_cast<PVOID*>(&port_)), STATUS_SUCCESS);
        port->Release();
        // Every channel gets owner_ in Init. Through it the channel reaches hardware_, which tests
        // change between copies (stereoPairs, passThroughActive). Through it, too, the S/PDIF slot
        // publishes its buffer.
        owner_.hardware = &hardware_;
        hardware_.stereoPairs = 1;
    }

    void TearDown() override
    {
        // Releases each channel before the port. The check of common buffers that follows expects
        // Release to free any buffer a test left allocated, as several tests do.
        for (CSampleDmaChannel* channel : channels_) {
            channel->Release();
        }
        port_->Release();
        EXPECT_EQ(kernel::OutstandingCommonBuffers(), 0u);
        EXPECT_EQ(kernel::OutstandingPoolAllocations(POOL_TAG_NEW), poolBefore_);
    }

    // An initialised channel of the slot with its buffer, as the miniport sets them up.
    CSampleDmaChannel* NewChannel(ULONG slot, BOOLEAN capture = FALSE, ULONG bufferBytes = kBufferBytes)
    {
        // Stored in channels_ before Init, so TearDown releases it even when Init or
        // AllocateBuffer fails. The buffer is allocated before any format is set, in hardware
        // units.
        CSampleDmaChannel* channel = nullptr;
        EXPECT_EQ(NewSampleDmaChannel(&channel, nullptr, NonPagedPool), STATUS_SUCCESS);
        channels_.push_back(channel);
        EXPECT_EQ(channel->Init(&owner_, port_, capture, slot), STATUS_SUCCESS);
        EXPECT_EQ(channel->AllocateBuffer(bufferBytes, nullptr), STATUS_SUCCESS);
        return channel;
    }

    // The multichannel slot with a format, and the S/PDIF slot beside it.
    CSampleDmaChannel* RenderStream(USHORT channelCount, USHORT bits, UCHAR pairs)
    {
        // The S/PDIF slot is set up first so that its buffer is already published in owner_ when
        // the multichannel slot copies. stereoPairs is set before SetFormatInfo, which may read
        // the pair count.
        spdif_ = NewChannel(SAMPLE_DMA_SPDIF_SLOT);
        CSampleDmaChannel* channel = NewChannel(SAMPLE_DMA_MULTICHANNEL_SLOT);
        hardware_.stereoPairs = pairs;
        WaveFormat format = MakeFormat(channelCount, bits);
        EXPECT_EQ(channel->SetFormatInfo(FALSE, &format.header), STATUS_SUCCESS);
        return channel;
    }

    CSampleDmaChannel* CaptureStream(USHORT channelCount, USHORT bits)
    {
        // Capture tests use slot 2 with a new buffer of kBufferBytes hardware bytes.
        CSampleDmaChannel* channel = NewChannel(2, TRUE);
        WaveFormat format = MakeFormat(channelCount, bits);
        EXPECT_EQ(channel->SetFormatInfo(TRUE, &format.header), STATUS_SUCCESS);
        return channel;
    }

    // The destination is the channel's system address plus a client-unit offset. CopyTo maps that
    // offset to hardware words itself. The vector is taken by value, so callers can pass
    // temporaries.
    static void Play(CSampleDmaChannel* channel, std::vector<UCHAR> client, ULONG clientOffset = 0)
    {
        channel->CopyTo(static_cast<PUCHAR>(channel->SystemAddress()) + clientOffset, client.data(),
                        ULONG(client.size()));
    }

    // The result starts zeroed. Any byte that CopyFrom does not write stays 0, which the
    // partial-sample and end-of-buffer tests rely on.
    static std::vector<UCHAR> Record(CSampleDmaChannel* channel, ULONG clientBytes, ULONG clientOffset = 0)
    {
        std::vector<UCHAR> client(clientBytes);
        channel->CopyFrom(client.data(), static_cast<PUCHAR>(channel->SystemAddress()) + clientOffset, clientBytes);
        return client;
    }

    // Hardware words as the board reads them, by physical address.
    static std::vector<ULONG> Words(CSampleDmaChannel* channel, ULONG first, ULONG count)
    {
        std::vector<ULONG> words(count);
        // first counts 32-bit words, so the byte address is first * 4. Reading by physical address
        // checks the memory the DMA engine sees, not only the mapped view.
        EXPECT_TRUE(kernel::ReadPhysicalMemory(ULONGLONG(channel->PhysicalAddress().QuadPart) + first * 4,
                                               words.data(), count * 4));
        return words;
    }

    // Hardware words as the board writes them.
    static void Feed(CSampleDmaChannel* channel, const std::vector<ULONG>& words, ULONG first = 0)
    {
        // Writes the words at word index first, so that CopyFrom finds them as if the board had
        // recorded them.
        EXPECT_TRUE(kernel::WritePhysicalMemory(ULONGLONG(channel->PhysicalAddress().QuadPart) + first * 4,
                                                words.data(), words.size() * 4));
    }

    // Never started; it only carries the layout fields that the channels read through owner_.
    CHardware hardware_;
    SAMPLE_DMA_OWNER owner_ = {};
    PPORTWAVECYCLIC port_ = nullptr;
    // Set by RenderStream; tests free its buffer alongside the multichannel one.
    CSampleDmaChannel* spdif_ = nullptr;
    std::vector<CSampleDmaChannel*> channels_;
    size_t poolBefore_ = 0;
};

// ---- Creation ----------------------------------------------------------------------------

TEST_F(SampleDmaChannelTest, InitTakesA32BitMasterChannelOfTheLargestBufferLength)
{
    CSampleDmaChannel* channel = NewChannel(0);
    // Before any format, the maximum is 0x20000 hardware bytes; the size test scales this figure
    // by the client format.
    EXPECT_EQ(channel->MaximumBufferSize(), 0x20000u);
    EXPECT_EQ(channel->AllocatedBufferSize(), kBufferBytes);
    const ULONGLONG physical = ULONGLONG(channel->PhysicalAddress().QuadPart);
    EXPECT_NE(physical, 0u);
    // The last byte of the buffer must lie below 4 GiB, so the board can address the whole buffer
    // with 32 bits.
    EXPECT_LE(physical + kBufferBytes - 1, 0xFFFFFFFFull);
    // The physical range maps back to the system address over its full length, so the two views
    // cover the same memory.
    EXPECT_EQ(kernel::PhysicalToVirtual(physical, kBufferBytes), channel->SystemAddress());
    ASSERT_NE(channel->GetAdapterObject(), nullptr);
}

TEST_F(SampleDmaChannelTest, InitRefusesMissingPartsAndReportsAPortWithoutChannels)
{
    struct Case {
        bool withOwner;
        bool withPort;
        ULONG slot;
        bool poolFails;
        NTSTATUS expected;
    };
    // Slot 4 is refused while slot 3 gets as far as the port, where the injected pool failure
    // turns into STATUS_INSUFFICIENT_RESOURCES.
    const Case cases[] = {
        {false, true, 0, false, STATUS_INVALID_PARAMETER},
        {true, false, 0, false, STATUS_INVALID_PARAMETER},
        {true, true, 4, false, STATUS_INVALID_PARAMETER},
        {true, true, 3, true, STATUS_INSUFFICIENT_RESOURCES},
    };
    for (const Case& c : cases) {
        CSampleDmaChannel* channel = nullptr;
        ASSERT_EQ(NewSampleDmaChannel(&channel, nullptr, NonPagedPool), STATUS_SUCCESS);
        if (c.poolFails) {
            // Fails the pool allocation that the following Init makes for the port's master
            // channel; 0 is the argument the fixture's kernel layer takes.
            kernel::InjectPoolFailure(0); // the port's master channel
        }
        EXPECT_EQ(channel->Init(c.withOwner ? &owner_ : nullptr, c.withPort ? port_ : nullptr, FALSE, c.slot),
                  c.expected)
            << "slot " << c.slot;
        // Cleared before AllocateBuffer and Release, so that the check of refusal and the cleanup
        // run with a working pool.
        kernel::ClearPoolFailure();
        // After any failed Init the channel refuses to allocate. These channels are released here
        // because they are not in channels_.
        EXPECT_EQ(channel->AllocateBuffer(0x1000, nullptr), STATUS_INVALID_DEVICE_REQUEST);
        channel->Release();
    }
}

TEST_F(SampleDmaChannelTest, QueryInterfaceAnswersItsFacesOnly)
{
    CSampleDmaChannel* channel = NewChannel(0);
    struct Case {
        const GUID* id;
        bool answered;
    };
    const Case cases[] = {
        {&IID_IUnknown, true},
        {&IID_IDmaChannel, true},
        {&IID_ISampleDmaChannel, true},
        {&IID_IResourceList, false},
        {&IID_IPortWaveCyclic, false},
    };
    for (const Case& c : cases) {
        PVOID object = nullptr;
        // Success and a non-null object must agree: an interface that is refused leaves object
        // null.
        const NTSTATUS status = channel->QueryInterface(*c.id, &object);
        EXPECT_EQ(NT_SUCCESS(status), c.answered);
        EXPECT_EQ(object != nullptr, c.answered);
        if (object) {
            // Each interface handed out carries a reference, which is given back here.
            static_cast<PUNKNOWN>(object)->Release();
        }
    }
    PVOID object = nullptr;
    ASSERT_EQ(channel->QueryInterface(IID_ISampleDmaChannel, &object), STATUS_SUCCESS);
    // The ISampleDmaChannel pointer is the PDMACHANNEL face of the very same object, so casting it
    // down gives back the channel.
    EXPECT_EQ(static_cast<CSampleDmaChannel*>(static_cast<PDMACHANNEL>(object)), channel);
    // Balances the reference from the QueryInterface just above; the fixture still holds the
    // channel's own reference.
    channel->Release();
}

TEST_F(SampleDmaChannelTest, TheSpdifSlotPublishesItsBufferWhileItHasOne)
{
    CSampleDmaChannel* other = NewChannel(0);
    // A channel on another slot publishes nothing.
    EXPECT_EQ(owner_.spdifBuffer, nullptr);
    CSampleDmaChannel* spdif = NewChannel(SAMPLE_DMA_SPDIF_SLOT, FALSE, 0x6000);
    EXPECT_EQ(owner_.spdifBuffer, spdif->SystemAddress());
    EXPECT_EQ(owner_.spdifBufferBytes, 0x6000u);
    // FreeBuffer withdraws the published buffer and its size together, so the multichannel slot
    // cannot copy into a buffer that is gone.
    spdif->FreeBuffer();
    EXPECT_EQ(owner_.spdifBuffer, nullptr);
    EXPECT_EQ(owner_.spdifBufferBytes, 0u);
    EXPECT_EQ(spdif->SystemAddress(), nullptr);
    other->FreeBuffer();
    EXPECT_EQ(kernel::OutstandingCommonBuffers(), 0u);
}

// ---- Sizes -------------------------------------------------------------------------------

TEST_F(SampleDmaChannelTest, SizesAreReportedInClientUnits)
{
    struct Case {
        BOOLEAN capture;
        USHORT channels;
        USHORT bits;
        ULONG client; // of the 0xC000 hardware bytes
        ULONG maximum; // of 0x20000
    };
    // Client size = hardware bytes × sample bytes ÷ (4 × words per client sample). For example,
    // 24-bit 6 channel gives 0xC000 × 3 / 4 = 0x9000. Mono 16-bit uses two words a sample, so
    // 0xC000 × 2 / 8 = 0x3000. Mono 24-bit gives 0xC000 × 3 / 8 = 0x4800.
    const Case cases[] = {
        {FALSE, 2, 32, 0xC000, 0x20000}, {FALSE, 2, 16, 0x6000, 0x10000}, {FALSE, 6, 24, 0x9000, 0x18000},
        {FALSE, 8, 8, 0x3000, 0x8000},   {TRUE, 2, 16, 0x6000, 0x10000},  {TRUE, 1, 16, 0x3000, 0x8000},
        {TRUE, 1, 24, 0x4800, 0xC000},   {FALSE, 1, 16, 0x3000, 0x8000},
    };
    for (const Case& c : cases) {
        CSampleDmaChannel* channel = NewChannel(c.capture ? 2 : 0, c.capture);
        WaveFormat format = MakeFormat(c.channels, c.bits);
        ASSERT_EQ(channel->SetFormatInfo(c.capture, &format.header), STATUS_SUCCESS);
        SCOPED_TRACE(testing::Message() << (c.capture ? "capture " : "render ") << c.channels << "ch " << c.bits);
        EXPECT_EQ(channel->AllocatedBufferSize(), c.client);
        EXPECT_EQ(channel->BufferSize(), c.client);
        EXPECT_EQ(channel->MaximumBufferSize(), c.maximum);
        // HardwareBytes reverses the scaling exactly for these sizes.
        EXPECT_EQ(channel->HardwareBytes(c.client), kBufferBytes);
        // The port sets the size it uses in client units; the hardware buffer follows.
        channel->SetBufferSize(c.client / 2);
        EXPECT_EQ(channel->BufferSize(), c.client / 2);
        // NewChannel allocates a new buffer on each pass, so the previous one is freed before the
        // next case.
        channel->FreeBuffer();
    }
}

TEST_F(SampleDmaChannelTest, ABufferAllocatedInClientUnitsHoldsTheHardwareSamples)
{
    struct Case {
        BOOLEAN capture;
        USHORT channels;
        USHORT bits;
        ULONG client;
        ULONG hardware;
    };
    // With the format set first, AllocateBuffer scales client bytes up to hardware bytes. For
    // example, 16-bit stereo 0x6000 × 2 = 0xC000, 8-bit stereo 0x1000 × 4 = 0x4000, mono 16-bit
    // 0x3000 × 4 = 0xC000, and 32-bit stereo is unchanged.
    const Case cases[] = {
        {FALSE, 2, 16, 0x6000, 0xC000}, {FALSE, 2, 24, 0x9000, 0xC000}, {FALSE, 2, 8, 0x1000, 0x4000},
        {TRUE, 1, 16, 0x3000, 0xC000},  {FALSE, 1, 16, 0x3000, 0xC000}, {FALSE, 2, 32, 0x1000, 0x1000},
    };
    for (const Case& c : cases) {
        CSampleDmaChannel* channel = nullptr;
        ASSERT_EQ(NewSampleDmaChannel(&channel, nullptr, NonPagedPool), STATUS_SUCCESS);
        // Created by hand because NewChannel would allocate before the format is known; it is
        // still pushed into channels_ for TearDown.
        channels_.push_back(channel);
        ASSERT_EQ(channel->Init(&owner_, port_, c.capture, c.capture ? 2 : 0), STATUS_SUCCESS);
        WaveFormat format = MakeFormat(c.channels, c.bits);
        ASSERT_EQ(channel->SetFormatInfo(c.capture, &format.header), STATUS_SUCCESS);
        ASSERT_EQ(channel->AllocateBuffer(c.client, nullptr), STATUS_SUCCESS);
        // The range of exactly the hardware size maps and one byte more does not, so the
        // allocation is neither smaller nor larger than the scaled size.
        EXPECT_NE(kernel::PhysicalToVirtual(ULONGLONG(channel->PhysicalAddress().QuadPart), c.hardware), nullptr);
        EXPECT_EQ(kernel::PhysicalToVirtual(ULONGLONG(channel->PhysicalAddress().QuadPart), c.hardware + 1), nullptr);
        EXPECT_EQ(channel->AllocatedBufferSize(), c.client);
        channel->FreeBuffer();
    }
}

TEST_F(SampleDmaChannelTest, OnlyUsableWaveFormatsChangeTheSampleWidth)
{
    struct Case {
        const char* what;
        WaveFormat format;
        NTSTATUS status;
        ULONG client; // reported size of the 0xC000-byte buffer afterwards
    };
    Case cases[] = {
        {"16-bit PCM", MakeFormat(2, 16), STATUS_SUCCESS, 0x6000},
        {"24-bit extensible", MakeFormat(2, 24, true), STATUS_SUCCESS, 0x9000},
        {"short format", MakeFormat(2, 16), STATUS_SUCCESS, 0xC000},
        {"DirectSound specifier", MakeFormat(2, 16), STATUS_SUCCESS, 0xC000},
        {"12-bit samples", MakeFormat(2, 12), STATUS_INVALID_PARAMETER, 0xC000},
        {"no channels", MakeFormat(0, 16), STATUS_INVALID_PARAMETER, 0xC000},
    };
    // One byte short of a WAVEFORMATEX: the call still succeeds, but the sample width stays 32-bit
    // stereo, as does the DirectSound specifier below.
    cases[2].format.header.FormatSize = sizeof(KSDATAFORMAT) + sizeof(WAVEFORMATEX) - 1;
    cases[3].format.header.Specifier = KSDATAFORMAT_SPECIFIER_DSOUND;
    for (Case& c : cases) {
        CSampleDmaChannel* channel = NewChannel(0);
        // A refused format also leaves the reported size at the 32-bit stereo figure.
        EXPECT_EQ(channel->SetFormatInfo(FALSE, &c.format.header), c.status) << c.what;
        EXPECT_EQ(channel->BufferSize(), c.client) << c.what;
        channel->FreeBuffer();
    }
}

// ---- Playback ----------------------------------------------------------------------------

TEST_F(SampleDmaChannelTest, PlaybackPutsEachClientSampleInTheTopBitsOfAWord)
{
    struct Case {
        USHORT bits;
        std::vector<UCHAR> client; // one stereo frame
        ULONG left;
        ULONG right;
    };
    // 8-bit client samples are unsigned: they are flipped by 0x80, then placed in the top byte, so
    // 0x80 gives 0 and 0x00 gives 0x80000000. 16- and 24-bit samples are shifted to the top, and
    // 32-bit ones are kept as they are.
    const Case cases[] = {
        {16, {0x34, 0x12, 0xFF, 0xFF}, 0x12340000, 0xFFFF0000},
        {8, {0x80, 0xFF}, 0x00000000, 0x7F000000},
        {8, {0x00, 0x81}, 0x80000000, 0x01000000},
        {24, {0x56, 0x34, 0x12, 0x00, 0x00, 0x80}, 0x12345600, 0x80000000},
        {32, {0xEF, 0xCD, 0xAB, 0x89, 0x01, 0x00, 0x00, 0x00}, 0x89ABCDEF, 0x00000001},
    };
    for (const Case& c : cases) {
        CSampleDmaChannel* channel = RenderStream(2, c.bits, 1);
        Play(channel, c.client);
        // The third word stays 0: one client frame touches only one hardware frame.
        EXPECT_EQ(Words(channel, 0, 3), (std::vector<ULONG>{c.left, c.right, 0})) << c.bits << "-bit";
        // The multichannel slot writes the same front-pair words into the S/PDIF buffer.
        EXPECT_EQ(Words(spdif_, 0, 2), (std::vector<ULONG>{c.left, c.right})) << c.bits << "-bit";
        channel->FreeBuffer();
        spdif_->FreeBuffer();
    }
}

TEST_F(SampleDmaChannelTest, MultichannelFramesLandInTheHardwareOrderWithTheFrontPairOnSpdif)
{
    struct Case {
        USHORT channels;
        UCHAR pairs;
        BOOLEAN passThrough;
        std::vector<ULONG> clientChannelOfWord; // per hardware word of a frame
        bool spdifCopy;
    };
    // Without pass-through, 6 and 8 channels swap client channels 2–3 with 4–5 in the hardware
    // frame, while 4 channels keep their order. With pass-through, the client order is kept and
    // the S/PDIF buffer is left untouched.
    const Case cases[] = {
        {2, 1, FALSE, {0, 1}, true},
        {4, 2, FALSE, {0, 1, 2, 3}, true},
        {6, 3, FALSE, {0, 1, 4, 5, 2, 3}, true},
        {8, 4, FALSE, {0, 1, 4, 5, 2, 3, 6, 7}, true},
        {6, 3, TRUE, {0, 1, 2, 3, 4, 5}, false},
        {8, 4, TRUE, {0, 1, 2, 3, 4, 5, 6, 7}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, pass-through " << int(c.passThrough));
        CSampleDmaChannel* channel = RenderStream(c.channels, 16, c.pairs);
        // Read by the channel through owner_ at copy time, so it is set after the format and reset
        // at the end of each case.
        hardware_.passThroughActive = c.passThrough;
        // Two frames; sample of channel j in frame f: 0x1000 * (f + 1) + j.
        std::vector<USHORT> client;
        for (USHORT f = 0; f < 2; ++f) {
            for (USHORT j = 0; j < c.channels; ++j) {
                client.push_back(USHORT(0x1000 * (f + 1) + j));
            }
        }
        Play(channel, Bytes16(client));
        std::vector<ULONG> expected;
        std::vector<ULONG> expectedSpdif;
        for (ULONG f = 0; f < 2; ++f) {
            for (ULONG j : c.clientChannelOfWord) {
                // A 16-bit sample sits in the top half of its word, for example 0x1004 becoming
                // 0x10040000.
                expected.push_back(ULONG(0x1000 * (f + 1) + j) << 16);
            }
            for (ULONG j = 0; j < 2; ++j) {
                // Only client channels 0 and 1 of each frame go to S/PDIF.
                expectedSpdif.push_back(c.spdifCopy ? ULONG(0x1000 * (f + 1) + j) << 16 : 0);
            }
        }
        EXPECT_EQ(Words(channel, 0, 2 * c.channels), expected);
        EXPECT_EQ(Words(spdif_, 0, 4), expectedSpdif);
        hardware_.passThroughActive = FALSE;
        channel->FreeBuffer();
        spdif_->FreeBuffer();
    }
}

TEST_F(SampleDmaChannelTest, ACopyAtAnOffsetFillsTheMatchingHardwareAndSpdifFrames)
{
    struct Case {
        ULONG clientOffset; // bytes into the 6-channel 16-bit buffer
        ULONG firstWord;    // first hardware word touched
        ULONG firstSpdifWord;
        ULONG sampleCount;
    };
    // Whole frames from frame 3, and a copy that starts and ends inside frames.
    const Case cases[] = {
        {3 * 12, 18, 6, 12},
        {3 * 12 + 4, 18, 6, 6},
    };
    for (const Case& c : cases) {
        CSampleDmaChannel* channel = RenderStream(6, 16, 3);
        std::vector<USHORT> client;
        for (USHORT i = 0; i < c.sampleCount; ++i) {
            client.push_back(USHORT(0x100 + i));
        }
        Play(channel, Bytes16(client), c.clientOffset);
        // A 6-channel 16-bit frame is 12 bytes. Offset 40 is sample 20, which is position 2 of
        // frame 3; offset 36 starts at position 0.
        const ULONG firstPosition = (c.clientOffset / 2) % 6;
        std::vector<ULONG> expected(18, 0);
        std::vector<ULONG> expectedSpdif(6, 0);
        const UCHAR order[6] = {0, 1, 4, 5, 2, 3};
        for (ULONG i = 0; i < c.sampleCount; ++i) {
            const ULONG position = firstPosition + i;
            const ULONG word = ULONG(0x100 + i) << 16;
            // Indices are relative to the first touched frame (word 18). For example, position 2
            // maps through order to word 22, and positions 6 and 7 fall in frame 4, at words 24
            // and 25.
            expected[(position / 6) * 6 + order[position % 6]] = word;
            if (position % 6 < 2) {
                // S/PDIF frames have two words, so frame 4's front pair lands 2 and 3 words past
                // the first S/PDIF word checked.
                expectedSpdif[(position / 6) * 2 + position % 6] = word;
            }
        }
        EXPECT_EQ(Words(channel, c.firstWord, 18), expected) << "offset " << c.clientOffset;
        EXPECT_EQ(Words(spdif_, c.firstSpdifWord, 6), expectedSpdif) << "offset " << c.clientOffset;
        // Nothing before the copy's first frame is written.
        EXPECT_EQ(Words(channel, 0, c.firstWord), std::vector<ULONG>(c.firstWord, 0));
        channel->FreeBuffer();
        spdif_->FreeBuffer();
    }
}

TEST_F(SampleDmaChannelTest, MonoPlaybackSendsEachSampleToBothFrontChannelsAndSpdif)
{
    struct Case {
        USHORT bits;
        std::vector<UCHAR> client; // two mono samples
        ULONG first;
        ULONG second;
    };
    // Each mono sample fills both words of a hardware frame and both S/PDIF words. 8-bit samples
    // flip their sign bit, so 0xFF gives 0x7F000000.
    const Case cases[] = {
        {16, {0x11, 0x11, 0x22, 0xA2}, 0x11110000, 0xA2220000},
        {8, {0xFF, 0x00}, 0x7F000000, 0x80000000},
        {24, {0x03, 0x02, 0x01, 0x06, 0x05, 0x04}, 0x01020300, 0x04050600},
        {32, {0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05}, 0x01020304, 0x05060708},
    };
    for (const Case& c : cases) {
        CSampleDmaChannel* channel = RenderStream(1, c.bits, 1);
        Play(channel, c.client);
        const std::vector<ULONG> expected = {c.first, c.first, c.second, c.second};
        EXPECT_EQ(Words(channel, 0, 5), (std::vector<ULONG>{c.first, c.first, c.second, c.second, 0}))
            << c.bits << "-bit";
        EXPECT_EQ(Words(spdif_, 0, 4), expected) << c.bits << "-bit";
        // The second sample of a copy at one sample's offset lands in frame 1.
        Play(channel, std::vector<UCHAR>(c.client.begin() + c.bits / 8, c.client.end()), 5 * c.bits / 8);
        // The offset is 5 samples, so client sample 5 lands in hardware frame 5, which is words 10
        // and 11 at two words a frame.
        EXPECT_EQ(Words(channel, 10, 2), (std::vector<ULONG>{c.second, c.second})) << c.bits << "-bit";
        channel->FreeBuffer();
        spdif_->FreeBuffer();
    }
}

TEST_F(SampleDmaChannelTest, OnlyTheMultichannelSlotWritesTheSpdifCopy)
{
    // Neither channel has a format, so both copy 32-bit stereo words unchanged. Slot 3 must not
    // touch the S/PDIF buffer, and the S/PDIF slot's own copy lands only in its own buffer.
    spdif_ = NewChannel(SAMPLE_DMA_SPDIF_SLOT);
    CSampleDmaChannel* other = NewChannel(3);
    Play(other, Bytes32({0x11111111, 0x22222222}));
    Play(spdif_, Bytes32({0x33333333, 0x44444444}));
    EXPECT_EQ(Words(other, 0, 2), (std::vector<ULONG>{0x11111111, 0x22222222}));
    EXPECT_EQ(Words(spdif_, 0, 2), (std::vector<ULONG>{0x33333333, 0x44444444}));
}

TEST_F(SampleDmaChannelTest, CopiesStopAtTheLastWholeFrameOfTheBuffer)
{
    struct Case {
        USHORT channels;
        UCHAR pairs;
        ULONG clientBytes;  // 32-bit samples: also the hardware size
        ULONG clientOffset;
        ULONG copied;       // client bytes that reach the buffer
    };
    // Frames are 8, 24, 24 and 8 hardware bytes. For example, 24 bytes hold three stereo frames,
    // and from offset 16 only one remains, so only 8 of the 64 client bytes are copied. Mono uses
    // 4 client bytes per 8-byte frame, so offset 4 is frame 1, the last one.
    const Case cases[] = {
        {2, 1, 24, 16, 8},  // one frame left of three
        {6, 3, 72, 48, 24}, // the last frame of three
        {6, 3, 72, 72, 0},  // at the end
        {1, 1, 16, 4, 4},   // mono: the last of two frames of two words
    };
    for (const Case& c : cases) {
        // Allocated before the format, so the hardware size equals clientBytes; the 32-bit format
        // keeps client and hardware bytes equal for stereo.
        CSampleDmaChannel* channel = NewChannel(0, FALSE, c.clientBytes);
        hardware_.stereoPairs = c.pairs;
        WaveFormat format = MakeFormat(c.channels, 32);
        ASSERT_EQ(channel->SetFormatInfo(FALSE, &format.header), STATUS_SUCCESS);
        const std::vector<UCHAR> client(64, 0x5A);
        channel->CopyTo(static_cast<PUCHAR>(channel->SystemAddress()) + c.clientOffset,
                        const_cast<UCHAR*>(client.data()), ULONG(client.size()));
        // The count shows how far the copy went, in client bytes.
        EXPECT_EQ(channel->TransferCount(), c.copied) << c.channels << " channels at " << c.clientOffset;
        // The page behind the buffer is the allocation's own slack: still untouched.
        const auto* raw = static_cast<const UCHAR*>(channel->SystemAddress());
        const ULONG hardwareEnd = c.clientBytes; // allocated while samples were 32-bit stereo
        // The 64 bytes after the hardware end stay zero, so the copy wrote nothing past the
        // buffer.
        for (ULONG i = hardwareEnd; i < hardwareEnd + 64; ++i) {
            ASSERT_EQ(raw[i], 0) << "byte " << i;
        }
        channel->FreeBuffer();
    }
}

// Each copy counts its client bytes in whole 32-bit words: what a copy has beyond
// them (a 24-bit stereo frame's last two bytes, a lone 16-bit mono sample) is not counted.
TEST_F(SampleDmaChannelTest, TransferCountIsTheClientWordsPlayedSinceTheLastReset)
{
    struct Case {
        USHORT channels;
        USHORT bits;
        UCHAR pairs;
        ULONG first;  // client bytes of two copies
        ULONG second;
        ULONG afterFirst;
        ULONG afterBoth;
    };
    // For example, 24-bit stereo: 18 bytes count as 16, then 6 more add 4, giving 20. Mono 8-bit:
    // 7 counts as 4 and 3 adds nothing. Mono 16-bit: a lone 2-byte copy adds nothing.
    const Case cases[] = {
        {2, 16, 1, 400, 4, 400, 404},
        {6, 24, 3, 36 * 18, 36, 36 * 18, 36 * 19},
        {2, 24, 1, 18, 6, 16, 20},
        {1, 16, 1, 100, 2, 100, 100},
        {1, 8, 1, 7, 3, 4, 4},
        {2, 8, 1, 64, 2, 64, 64},
        {8, 32, 4, 256, 32, 256, 288},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << "ch " << c.bits);
        CSampleDmaChannel* channel = RenderStream(c.channels, c.bits, c.pairs);
        EXPECT_EQ(channel->TransferCount(), 0u);
        Play(channel, std::vector<UCHAR>(c.first, 1));
        EXPECT_EQ(channel->TransferCount(), c.afterFirst);
        // The second copy continues at the first one's end, so the count accumulates over adjacent
        // copies.
        Play(channel, std::vector<UCHAR>(c.second, 1), c.first);
        EXPECT_EQ(channel->TransferCount(), c.afterBoth);
        channel->ResetPosition();
        EXPECT_EQ(channel->TransferCount(), 0u);
        Play(channel, std::vector<UCHAR>(c.second, 1));
        WaveFormat format = MakeFormat(c.channels, c.bits);
        // Setting the format again also resets the count after a copy.
        ASSERT_EQ(channel->SetFormatInfo(FALSE, &format.header), STATUS_SUCCESS);
        EXPECT_EQ(channel->TransferCount(), 0u);
        channel->FreeBuffer();
        spdif_->FreeBuffer();
    }
}

// Long copies take the block routines: checked against the rule sample by sample,
// for each width and layout, from a frame boundary and from inside a frame.
TEST_F(SampleDmaChannelTest, LongCopiesFollowTheRuleForEverySample)
{
    struct Layout {
        USHORT channels;
        UCHAR pairs;
        BOOLEAN passThrough;
    };
    const Layout layouts[] = {{2, 1, FALSE}, {4, 2, FALSE}, {6, 3, FALSE}, {8, 4, FALSE},
                              {6, 3, TRUE},  {8, 4, TRUE},  {1, 1, FALSE}};
    const USHORT widths[] = {8, 16, 24, 32};
    const UCHAR order[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    for (const Layout& layout : layouts) {
        for (USHORT bits : widths) {
            // One start on the boundary of frame 3 and one a sample into it; the length of 41 ×
            // channels + 3 also ends inside a frame.
            for (ULONG startSample : {ULONG(3 * layout.channels), ULONG(3 * layout.channels + 1)}) {
                SCOPED_TRACE(testing::Message() << layout.channels << "ch pass-through " << int(layout.passThrough)
                                                << ", " << bits << "-bit from sample " << startSample);
                CSampleDmaChannel* channel = RenderStream(layout.channels, bits, layout.pairs);
                hardware_.passThroughActive = layout.passThrough;
                const ULONG bytes = bits / 8;
                const ULONG samples = 41 * layout.channels + 3;
                std::vector<UCHAR> client(samples * bytes);
                // A linear congruential generator seeded by width and layout gives each
                // combination its own reproducible bytes; the top byte of each step is used.
                ULONG seed = 0x2545F491u * bits + layout.channels;
                for (UCHAR& b : client) {
                    seed = seed * 1664525u + 1013904223u;
                    b = UCHAR(seed >> 24);
                }
                Play(channel, client, startSample * bytes);

                const bool mono = layout.channels == 1;
                // A stereo-pair frame has one word per client channel, so samples per frame equals
                // words per frame. Mono spends two words on each sample.
                const ULONG frameWords = mono ? 2 : 2 * layout.pairs;
                // Only layouts of three or more pairs reorder, and pass-through turns that off
                // too.
                const bool reorder = !layout.passThrough && layout.pairs >= 3;
                // Covers the whole hardware buffer, so the comparison also proves that nothing
                // outside the copied frames was written.
                std::vector<ULONG> expected(channel->HardwareBytes(channel->AllocatedBufferSize()) / 4, 0);
                // The S/PDIF slot's own buffer has the default kBufferBytes.
                std::vector<ULONG> expectedSpdif(kBufferBytes / 4, 0);
                for (ULONG i = 0; i < samples; ++i) {
                    ULONG value = 0;
                    for (ULONG k = 0; k < bytes; ++k) {
                        // Client samples are little-endian, assembled low byte first.
                        value |= ULONG(client[i * bytes + k]) << (8 * k);
                    }
                    // The same rule as the single-frame test: 8-bit is flipped and moved to the
                    // top byte, and wider samples are shifted left by 32 − bits.
                    const ULONG word = bits == 8 ? (value ^ 0x80) << 24 : value << (32 - bits);
                    const ULONG sample = startSample + i;
                    if (mono) {
                        expected[2 * sample] = expected[2 * sample + 1] = word;
                        expectedSpdif[2 * sample] = expectedSpdif[2 * sample + 1] = word;
                        continue;
                    }
                    const ULONG frame = sample / frameWords;
                    const ULONG position = sample % frameWords;
                    expected[frame * frameWords + (reorder ? order[position] : position)] = word;
                    if (position < 2 && !layout.passThrough) {
                        expectedSpdif[frame * 2 + position] = word;
                    }
                }
                EXPECT_EQ(Words(channel, 0, ULONG(expected.size())), expected);
                EXPECT_EQ(Words(spdif_, 0, ULONG(expectedSpdif.size())), expectedSpdif);
                hardware_.passThroughActive = FALSE;
                channel->FreeBuffer();
                spdif_->FreeBuffer();
            }
        }
    }
}

// ---- Record ------------------------------------------------------------------------------

TEST_F(SampleDmaChannelTest, RecordTakesTheTopBitsOfEachWord)
{
    struct Case {
        USHORT bits;
        std::vector<ULONG> words; // one stereo frame
        std::vector<UCHAR> client;
    };
    // The top bits are taken. For example, 0x12345678 gives 0x1234 at 16 bits and 0x123456 at 24
    // bits. 8-bit output is flipped back to unsigned, so 0x7F gives 0xFF and 0x80 gives 0x00.
    const Case cases[] = {
        {16, {0x12345678, 0xFFFF8000}, {0x34, 0x12, 0xFF, 0xFF}},
        {24, {0x12345678, 0x80000000}, {0x56, 0x34, 0x12, 0x00, 0x00, 0x80}},
        {8, {0x7F000000, 0x00FFFFFF}, {0xFF, 0x80}},
        {8, {0x80FFFFFF, 0xFF000000}, {0x00, 0x7F}},
        {32, {0x89ABCDEF, 0x00000001}, {0xEF, 0xCD, 0xAB, 0x89, 0x01, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        CSampleDmaChannel* channel = CaptureStream(2, c.bits);
        // The frame at word 4 (client frame 2), read from its client offset.
        Feed(channel, c.words, 4);
        const ULONG sampleBytes = c.bits / 8;
        const ULONG frameBytes = 2 * sampleBytes;
        // A partial sample after the frame is left alone.
        std::vector<UCHAR> client = Record(channel, frameBytes + sampleBytes - 1, 2 * frameBytes);
        std::vector<UCHAR> expected = c.client;
        expected.resize(frameBytes + sampleBytes - 1, 0);
        EXPECT_EQ(client, expected) << c.bits << "-bit";
        channel->FreeBuffer();
    }
}

TEST_F(SampleDmaChannelTest, MonoRecordAveragesEachFramesHalves)
{
    struct Case {
        USHORT bits;
        ULONG left;
        ULONG right;
        std::vector<UCHAR> client;
    };
    // Each half is halved as a signed value, then the halves are added. For example, 0x40000000/2
    // + 0x20000000/2 = 0x30000000, which is 0x3000 at 16 bits. Two 0x7FFFFFFF give 0x7FFFFFFE, so
    // 32-bit loses the low bit. 8-bit 0x30 flips to 0xB0.
    const Case cases[] = {
        {16, 0x40000000, 0x20000000, {0x00, 0x30}},
        {16, 0x80000000, 0x80000000, {0x00, 0x80}},
        {16, 0xFFFFFFFF, 0x00000001, {0x00, 0x00}}, // halves round toward zero
        {16, 0x7FFFFFFF, 0x7FFFFFFF, {0xFF, 0x7F}},
        {8, 0x40000000, 0x20000000, {0xB0}},
        {24, 0x40000000, 0x20000000, {0x00, 0x00, 0x30}},
        {32, 0x7FFFFFFF, 0x7FFFFFFF, {0xFE, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        CSampleDmaChannel* channel = CaptureStream(1, c.bits);
        // Frame 3 is client sample 3.
        Feed(channel, {c.left, c.right}, 6);
        EXPECT_EQ(Record(channel, c.bits / 8, 3 * c.bits / 8), c.client)
            << c.bits << "-bit " << std::hex << c.left << " " << c.right;
        channel->FreeBuffer();
    }
}

TEST_F(SampleDmaChannelTest, LongRecordsFollowTheRuleForEverySample)
{
    const USHORT widths[] = {8, 16, 24, 32};
    for (USHORT channelCount : {USHORT(2), USHORT(1)}) {
        for (USHORT bits : widths) {
            SCOPED_TRACE(testing::Message() << channelCount << "ch " << bits << "-bit");
            CSampleDmaChannel* channel = CaptureStream(channelCount, bits);
            std::vector<ULONG> words(200);
            ULONG seed = 0x9E3779B9u * bits + channelCount;
            for (ULONG& w : words) {
                seed = seed * 1664525u + 1013904223u;
                w = seed;
            }
            Feed(channel, words);
            const ULONG bytes = bits / 8;
            const ULONG firstSample = 3;
            // Both layouts stop within the 200 fed words: stereo uses one word a sample up to word
            // 189, and mono uses two words a sample, also up to word 189.
            const ULONG samples = (channelCount == 2 ? 190 : 95) - firstSample;
            std::vector<UCHAR> expected;
            for (ULONG i = firstSample; i < firstSample + samples; ++i) {
                ULONG word = words[i];
                if (channelCount == 1) {
                    // The same signed halving as MonoRecordAveragesEachFramesHalves, applied to
                    // the frame of sample i.
                    word = ULONG(LONG(words[2 * i]) / 2 + LONG(words[2 * i + 1]) / 2);
                }
                const ULONG value = word >> (32 - bits);
                for (ULONG k = 0; k < bytes; ++k) {
                    // The flip for 8-bit is applied after the top byte is taken, turning signed
                    // hardware data into unsigned client bytes.
                    expected.push_back(UCHAR(value >> (8 * k)) ^ (bits == 8 ? 0x80 : 0));
                }
            }
            EXPECT_EQ(Record(channel, samples * bytes, firstSample * bytes), expected);
            channel->FreeBuffer();
        }
    }
}

TEST_F(SampleDmaChannelTest, RecordStopsAtTheEndOfTheBuffer)
{
    // Allocated at the default 32-bit stereo, so 16 bytes are two hardware frames; the 16-bit
    // format then gives 4 client bytes a frame.
    CSampleDmaChannel* channel = NewChannel(2, TRUE, 16); // two 32-bit stereo frames
    WaveFormat format = MakeFormat(2, 16);
    ASSERT_EQ(channel->SetFormatInfo(TRUE, &format.header), STATUS_SUCCESS);
    Feed(channel, {0x11110000, 0x22220000, 0x33330000, 0x44440000});
    // Offset 4 is client frame 1, the last one; the next 4 bytes would be frame 2, past the end,
    // and stay zero.
    EXPECT_EQ(Record(channel, 8, 4), (std::vector<UCHAR>{0x33, 0x33, 0x44, 0x44, 0, 0, 0, 0}));
}

}  // namespace

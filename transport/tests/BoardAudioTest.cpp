/*
 * Round-trips the board-audio wire records through their encode and decode functions: input
 * signals, captured sample blocks and fixed-width unsigned integers. It also checks that decoding
 * refuses records whose kind, length or tone values are out of range. Finally it checks that the
 * largest signal and the largest captured block each stay within one mebibyte once encoded.
 */
#include "transport/BoardAudio.h"

#include <gtest/gtest.h>

namespace transport {
namespace {

TEST(BoardAudioSignal, EachKindSurvivesTheWire)
{
    // There is one case per signal shape: a default signal, a tone, and sample frames both with
    // and without looping, so a decoder that ignored the loop flag would fail one of them.
    const InputSignal cases[] = {
        InputSignal{},
        InputSignal::Tone(997.5, 0.25),
        InputSignal::Frames({0x10000000, 0x20000000, 0xFFFF0000, 0x00010000}, true),
        InputSignal::Frames({1, 2}, false),
    };
    for (const InputSignal& signal : cases) {
        InputSignal decoded;
        std::string error;
        // The decode is asserted because comparing the fields of a failed decode would add
        // nothing, and the streamed error text says why it failed.
        ASSERT_TRUE(DecodeSignal(EncodeSignal(signal), &decoded, &error)) << error;
        EXPECT_EQ(decoded.kind, signal.kind);
        EXPECT_EQ(decoded.frequencyHz, signal.frequencyHz);
        EXPECT_EQ(decoded.amplitude, signal.amplitude);
        EXPECT_EQ(decoded.samples, signal.samples);
        EXPECT_EQ(decoded.loop, signal.loop);
    }
}

TEST(BoardAudioSignal, RefusesMalformedRecords)
{
    // Dropping the last byte cuts into the final sample, so the record no longer holds what it
    // declares.
    std::vector<uint8_t> cut = EncodeSignal(InputSignal::Frames({1, 2, 3, 4}, true));
    cut.pop_back();
    std::vector<uint8_t> unknownKind = EncodeSignal(InputSignal{});
    // The first byte is the one the case list treats as the kind, and it is set to a value no kind
    // uses.
    unknownKind[0] = 7;
    // Tone values are checked on decode: a negative frequency and an amplitude above 1.0 both
    // encode but must be refused.
    const struct {
        const char* what;
        std::vector<uint8_t> payload;
    } cases[] = {
        {"empty", {}},
        {"cut samples", cut},
        {"unknown kind", unknownKind},
        {"negative tone", EncodeSignal(InputSignal::Tone(-1, 0.5))},
        {"tone above full scale", EncodeSignal(InputSignal::Tone(1000, 1.5))},
    };
    for (const auto& c : cases) {
        InputSignal decoded;
        std::string error;
        EXPECT_FALSE(DecodeSignal(c.payload, &decoded, &error)) << c.what;
        // Each refusal must also fill in the error text, not just return false.
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(BoardAudioBlock, RoundTripsAndRefusesLengthsThatDoNotAddUp)
{
    CapturedBlock block;
    block.channels = 2;
    block.droppedFrames = 12;
    block.samples = {1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> payload = EncodeCapturedBlock(block);
    CapturedBlock decoded;
    ASSERT_TRUE(DecodeCapturedBlock(payload, &decoded));
    EXPECT_EQ(decoded.channels, 2u);
    EXPECT_EQ(decoded.droppedFrames, 12u);
    EXPECT_EQ(decoded.samples, block.samples);
    // Six interleaved samples over two channels make 3 frames.
    EXPECT_EQ(decoded.Frames(), 3u);

    payload.pop_back();
    // Without its last byte the payload no longer matches the channel and sample counts it
    // declares, and a bare three-byte payload must be refused as well.
    EXPECT_FALSE(DecodeCapturedBlock(payload, &decoded));
    EXPECT_FALSE(DecodeCapturedBlock({1, 2, 3}, &decoded));
}

TEST(BoardAudioLimits, OneReplyOrSignalFitsInAFrame)
{
    EXPECT_GT(MaxSignalFrames(), 100'000u);
    // With no channels no frame fits, so the limit is 0.
    EXPECT_EQ(MaxBlockFrames(0), 0u);
    CapturedBlock largest;
    largest.channels = 8;
    largest.samples.resize(MaxBlockFrames(8) * 8);
    // The value size_t{1} << 20 is 1 MiB, the bound both encodings must stay within at their
    // largest.
    EXPECT_LE(EncodeCapturedBlock(largest).size(), size_t{1} << 20);
    EXPECT_LE(EncodeSignal(InputSignal::Frames(std::vector<uint32_t>(MaxSignalFrames() * 2), false)).size(),
              size_t{1} << 20);
}

TEST(BoardAudioUint, NeedsExactlyItsWidth)
{
    uint64_t value = 0;
    // A 4-byte encoding decodes only at width 4; asking for 8 bytes, or offering 5 bytes for width
    // 4, is refused.
    EXPECT_TRUE(DecodeUint(EncodeUint(48000, 4), 4, &value));
    EXPECT_EQ(value, 48000u);
    EXPECT_FALSE(DecodeUint(EncodeUint(48000, 4), 8, &value));
    EXPECT_FALSE(DecodeUint({1, 2, 3, 4, 5}, 4, &value));
}

} // namespace
} // namespace transport

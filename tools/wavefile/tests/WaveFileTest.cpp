/*
 * Checks the reader against hand-built byte images. Build assembles a RIFF file from a Layout, and
 * each case bends one or more of its fields. The parse tests expect either success or a message
 * naming both the file and the reason. The conversion test round-trips single samples through
 * words, and the writer test writes a file in two appends and reads it back from disk.
 */
#include "tools/wavefile/WaveFile.h"
#include "tools/wavefile/WaveWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace wavefile {
namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}
void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(tag[i]));
    }
}

constexpr uint8_t kPcmGuid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};

// A file with one fmt chunk and one data chunk; each field may be bent by a case.
struct Layout {
    uint16_t tag = 1;
    uint16_t channels = 2;
    uint32_t rate = 48000;
    // Not derived from channels and bits, so a case that changes either must also set this to
    // match, or the block align check fires.
    uint16_t blockAlign = 4;
    uint16_t bits = 16;
    // Written only when the tag is 0xFFFE; it differs from bits in the padded-samples case.
    uint16_t validBits = 16;
    bool pcmSubFormat = true;
    uint32_t dataBytes = 8;
    // Added to the true body size written into the RIFF header; a positive value makes the file
    // look cut.
    int riffSizeDelta = 0;
    // Added only to the data chunk's size field, while the bytes actually written stay at
    // dataBytes.
    int dataSizeDelta = 0;
    bool withFormat = true;
    bool withData = true;
};

std::vector<uint8_t> Build(const Layout& l)
{
    std::vector<uint8_t> body;
    PutTag(body, "WAVE");
    // An unknown chunk ahead of fmt, so every parse also shows that unknown chunks and odd-size
    // padding are skipped.
    PutTag(body, "LIST");  // a chunk the reader skips
    Put32(body, 3);
    body.insert(body.end(), {'a', 'b', 'c', 0});  // odd size, padded
    if (l.withFormat) {
        const bool extensible = l.tag == 0xFFFE;
        PutTag(body, "fmt ");
        Put32(body, extensible ? 40 : 16);
        Put16(body, l.tag);
        Put16(body, l.channels);
        Put32(body, l.rate);
        Put32(body, l.rate * l.blockAlign);
        Put16(body, l.blockAlign);
        Put16(body, l.bits);
        if (extensible) {
            Put16(body, 22);
            Put16(body, l.validBits);
            Put32(body, 0x3F);
            body.insert(body.end(), std::begin(kPcmGuid), std::end(kPcmGuid));
            if (!l.pcmSubFormat) {
                // Changes the GUID's first byte so the sub-format no longer matches PCM.
                body[body.size() - 16] = 3;
            }
        }
    }
    if (l.withData) {
        PutTag(body, "data");
        Put32(body, l.dataBytes + l.dataSizeDelta);
        for (uint32_t i = 0; i < l.dataBytes; ++i) {
            body.push_back(static_cast<uint8_t>(i));
        }
    }
    std::vector<uint8_t> file;
    PutTag(file, "RIFF");
    Put32(file, static_cast<uint32_t>(body.size() + l.riffSizeDelta));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

TEST(WaveFile, ReadsPcmAndExtensible)
{
    WaveFile file;
    std::string error;
    // The default Layout has 2 channels of 16 bits and 8 data bytes, so 8 / 4 = 2 frames.
    ASSERT_TRUE(WaveFile::Parse(Build({}), "a.wav", &file, &error)) << error;
    EXPECT_EQ(file.Format().channels, 2);
    EXPECT_EQ(file.Format().sampleRate, 48000u);
    EXPECT_FALSE(file.Format().extensible);
    EXPECT_EQ(file.Frames(), 2u);
    EXPECT_EQ(file.Data()[7], 7);

    // Six 24-bit channels make a block of 6 * 3 = 18 bytes, so 36 data bytes are again 2 frames.
    Layout six;
    six.tag = 0xFFFE;
    six.channels = 6;
    six.bits = six.validBits = 24;
    six.blockAlign = 18;
    six.dataBytes = 36;
    ASSERT_TRUE(WaveFile::Parse(Build(six), "six.wav", &file, &error)) << error;
    EXPECT_TRUE(file.Format().extensible);
    EXPECT_EQ(file.Format().channelMask, 0x3Fu);
    EXPECT_EQ(file.Frames(), 2u);
}

TEST(WaveFile, RefusesBrokenFilesWithTheReason)
{
    auto with = [](auto change) {
        Layout l;
        change(l);
        return Build(l);
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"no header", {'R', 'I', 'F', 'F'}, "no RIFF/WAVE header"},
        {"cut file", with([](Layout& l) { l.riffSizeDelta = 10; }), "larger than the file"},
        {"data past the end", with([](Layout& l) { l.dataSizeDelta = 4; }), "runs past the end"},
        {"no fmt", with([](Layout& l) { l.withFormat = false; }), "no 'fmt ' chunk"},
        {"no data", with([](Layout& l) { l.withData = false; }), "no 'data' chunk"},
        {"float", with([](Layout& l) { l.tag = 3; }), "format tag 3"},
        {"12 bits", with([](Layout& l) { l.bits = 12; }), "12 bits per sample"},
        {"no channels", with([](Layout& l) { l.channels = 0; }), "0 channels"},
        {"nine channels", with([](Layout& l) { l.channels = 9; l.blockAlign = 18; }), "9 channels"},
        {"no rate", with([](Layout& l) { l.rate = 0; }), "sample rate of 0"},
        {"block align", with([](Layout& l) { l.blockAlign = 6; }), "block align 6"},
        {"half a frame", with([](Layout& l) { l.dataBytes = 6; }), "not whole frames"},
        {"float extensible", with([](Layout& l) { l.tag = 0xFFFE; l.pcmSubFormat = false; }), "not PCM"},
        {"padded samples", with([](Layout& l) { l.tag = 0xFFFE; l.validBits = 12; }), "valid bits (12)"},
    };
    // Each failure message must name the file and contain the expected reason, so a failure for
    // the wrong reason also fails the test.
    for (const auto& c : cases) {
        WaveFile file;
        std::string error;
        EXPECT_FALSE(WaveFile::Parse(c.bytes, "x.wav", &file, &error)) << c.what;
        EXPECT_NE(error.find("x.wav"), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(WaveFormat, SamplesBecomeWordsWithTheSampleInTheTopBits)
{
    const struct {
        uint16_t bits;
        std::vector<uint8_t> sample;
        uint32_t word;
    } cases[] = {
        {8, {0x80}, 0x00000000},          {8, {0xFF}, 0x7F000000},         {8, {0x00}, 0x80000000},
        {16, {0x34, 0x12}, 0x12340000},   {16, {0x00, 0x80}, 0x80000000},  {24, {0x56, 0x34, 0x12}, 0x12345600},
        {32, {0x78, 0x56, 0x34, 0x12}, 0x12345678},
    };
    // The 8-bit cases have 128 as zero: 0x80 maps to 0, and 0x00 maps to the most negative word.
    for (const auto& c : cases) {
        WaveFormat format;
        format.channels = 1;
        format.bitsPerSample = c.bits;
        const std::vector<uint32_t> words = SamplesToWords(format, c.sample.data(), c.sample.size());
        ASSERT_EQ(words.size(), 1u) << c.bits;
        EXPECT_EQ(words[0], c.word) << c.bits;
        // Converting back must give the sample unchanged, since every bit of these samples fits in
        // the word.
        EXPECT_EQ(WordsToSamples(c.bits, words), c.sample) << c.bits;
    }
}

TEST(WaveWriter, WritesWhatTheReaderReadsBack)
{
    const struct {
        uint16_t channels;
        uint16_t bits;
        bool extensible;
    } cases[] = {{2, 16, false}, {1, 8, false}, {8, 32, true}, {2, 24, true}};
    // One temporary file is reused by every case, and Open truncates it each time.
    const std::string path = (std::filesystem::temp_directory_path() / "krv5play-writer-test.wav").string();
    for (const auto& c : cases) {
        WaveFormat format;
        format.channels = c.channels;
        format.bitsPerSample = c.bits;
        format.sampleRate = 44100;
        // Three frames of varying bytes; the mono 8-bit case gives 3 data bytes, an odd count that
        // makes Finish add a pad byte.
        std::vector<uint8_t> data(3 * format.BlockAlign());
        for (size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<uint8_t>(i * 7);
        }
        std::string error;
        {
            WaveWriter writer;
            ASSERT_TRUE(writer.Open(path, format, &error)) << error;
            // Two appends, a third and then the rest, so the header must hold the sum of both
            // sizes.
            ASSERT_TRUE(writer.Append(data.data(), data.size() / 3, &error)) << error;
            ASSERT_TRUE(writer.Append(data.data() + data.size() / 3, data.size() - data.size() / 3, &error));
            ASSERT_TRUE(writer.Finish(&error)) << error;
        }
        WaveFile file;
        ASSERT_TRUE(WaveFile::Load(path, &file, &error)) << error;
        EXPECT_EQ(file.Format().channels, c.channels);
        EXPECT_EQ(file.Format().bitsPerSample, c.bits);
        EXPECT_EQ(file.Format().sampleRate, 44100u);
        // The 32-bit and 24-bit cases need the extensible layout; 16 and 8 bits in one or two
        // channels do not.
        EXPECT_EQ(file.Format().extensible, c.extensible);
        // The pad byte is not part of the data chunk, so the bytes read back equal those written.
        EXPECT_EQ(file.Data(), data);
    }
    std::remove(path.c_str());
}

} // namespace
}  // namespace wavefile

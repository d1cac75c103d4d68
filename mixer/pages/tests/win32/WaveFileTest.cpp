// CWaveFile over files written by the test: the format and data of good files (PCM and
// one with extra format bytes), reading across the file buffer's refills, and damaged
// files, which fail to open instead of reading what is not there.
#include "mixer/pages/WaveFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the value little-endian, low byte first, as RIFF stores numbers. For example, 44100
// (0xAC44) becomes 44 AC 00 00.
void Put32(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void Put16(Bytes& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// The size field takes claimed rather than the body's size, so a test can make a chunk lie. An odd
// body gets one pad byte that the claim does not count.
void PutChunk(Bytes& out, const char* id, const Bytes& body, uint32_t claimed)
{
    out.insert(out.end(), id, id + 4);
    Put32(out, claimed);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) {
        out.push_back(0);
    }
}

Bytes PcmFormat(uint16_t channels = 1, uint32_t rate = 44100, uint16_t bits = 16)
{
    Bytes fmt;
    Put16(fmt, WAVE_FORMAT_PCM);
    Put16(fmt, channels);
    Put32(fmt, rate);
    // Byte rate and block alignment follow from the other fields. For example, one channel at
    // 44100 Hz and 16 bits gives 88200 bytes a second and blocks of 2.
    Put32(fmt, rate * channels * bits / 8);
    Put16(fmt, static_cast<uint16_t>(channels * bits / 8));
    Put16(fmt, bits);
    return fmt;
}

Bytes Samples(size_t bytes)
{
    Bytes data(bytes);
    for (size_t i = 0; i < bytes; ++i) {
        // The i / 251 term shifts the pattern every 251 bytes, so it does not repeat with the
        // 256-byte period of i * 7 alone, and misplaced bytes show up in comparisons.
        data[i] = static_cast<uint8_t>(i * 7 + i / 251);
    }
    return data;
}

// The defaults build a good one-channel, 16-bit file with 20000 data bytes. Each damaged case
// changes a single field.
struct Layout {
    Bytes fmt = PcmFormat();
    uint32_t fmtClaimed = 16;
    Bytes data = Samples(20000);
    uint32_t dataClaimed = 20000;
    const char* riff = "RIFF";
    const char* form = "WAVE";
    bool withFmt = true;
    bool withData = true;
    size_t cutTo = SIZE_MAX; // the file cut short to this many bytes
};

Bytes Build(const Layout& layout)
{
    Bytes body(layout.form, layout.form + 4);
    // Another chunk first: the chunks are found, not expected at fixed places.
    PutChunk(body, "LIST", Bytes(10, 'x'), 10);
    if (layout.withFmt) {
        PutChunk(body, "fmt ", layout.fmt, layout.fmtClaimed);
    }
    if (layout.withData) {
        PutChunk(body, "data", layout.data, layout.dataClaimed);
    }
    Bytes file(layout.riff, layout.riff + 4);
    // The RIFF size is the real body size even when a chunk's claim lies, so only the chunk's own
    // size is wrong.
    Put32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    // A cutTo beyond the file, such as the SIZE_MAX default, leaves the file whole.
    if (layout.cutTo < file.size()) {
        file.resize(layout.cutTo);
    }
    return file;
}

class TempFile {
public:
    explicit TempFile(const Bytes& content)
    {
        char folder[MAX_PATH] = {};
        ::GetTempPathA(sizeof folder, folder);
        char name[MAX_PATH] = {};
        ::GetTempFileNameA(folder, "wav", 0, name);
        // GetTempFileNameA with unique number 0 creates an empty file under a new name, and fopen
        // then overwrites it.
        m_path = name;
        FILE* file = std::fopen(m_path.c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }
    ~TempFile() { ::DeleteFileA(m_path.c_str()); }
    const char* Path() const { return m_path.c_str(); }

private:
    std::string m_path;
};

TEST(WaveFile, ReadsTheFormatAndTheWholeDataAcrossBufferRefillsAndFromTheStartAgain)
{
    const Layout layout;
    const TempFile file(Build(layout));
    CWaveFile wave;
    ASSERT_EQ(wave.Open(file.Path()), S_OK);
    ASSERT_NE(wave.Format(), nullptr);
    EXPECT_EQ(wave.Format()->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(wave.Format()->nChannels, 1);
    EXPECT_EQ(wave.Format()->nSamplesPerSec, 44100u);
    EXPECT_EQ(wave.Format()->wBitsPerSample, 16);
    EXPECT_EQ(wave.Format()->cbSize, 0);
    EXPECT_EQ(wave.DataSize(), 20000u);

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        Bytes read;
        // An odd size that does not divide 20000: six full reads give 18006 bytes, so the seventh
        // returns 1994.
        BYTE chunk[3001];
        DWORD got = 0;
        while ((got = wave.Read(sizeof chunk, chunk)) > 0) {
            read.insert(read.end(), chunk, chunk + got);
        }
        EXPECT_EQ(read, layout.data);
        EXPECT_EQ(wave.Read(sizeof chunk, chunk), 0u) << "nothing beyond the data";
        // Reset goes back to the start of the data, so the second pass must read the same 20000
        // bytes.
        ASSERT_EQ(wave.Reset(), S_OK);
    }
    wave.Close();
    EXPECT_FALSE(wave.IsOpen());
    EXPECT_EQ(wave.Format(), nullptr);
}

TEST(WaveFile, KeepsTheExtraFormatBytesOfAFormatOtherThanPcm)
{
    Layout layout;
    layout.fmt = PcmFormat(2);
    layout.fmt[0] = 0xFE; // WAVE_FORMAT_EXTENSIBLE
    layout.fmt[1] = 0xFF;
    // After the 16 base bytes comes the extra-size field of 22, then 22 extra bytes, so the
    // claimed size is 40.
    Put16(layout.fmt, 22);
    const Bytes extra = Samples(22);
    layout.fmt.insert(layout.fmt.end(), extra.begin(), extra.end());
    layout.fmtClaimed = static_cast<uint32_t>(layout.fmt.size());
    const TempFile file(Build(layout));
    CWaveFile wave;
    ASSERT_EQ(wave.Open(file.Path()), S_OK);
    ASSERT_EQ(wave.Format()->cbSize, 22);
    const auto* bytes = reinterpret_cast<const uint8_t*>(wave.Format());
    // In what Format returns, the extra bytes must follow the base structure directly.
    EXPECT_EQ(Bytes(bytes + sizeof(WAVEFORMATEX), bytes + sizeof(WAVEFORMATEX) + 22), extra);
}

TEST(WaveFile, ADamagedOrMissingFileFailsToOpenAndKeepsNothing)
{
    struct Case {
        const char* name;
        Layout layout;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, auto change) {
        Layout layout;
        change(layout);
        cases.push_back({name, layout});
    };
    add("not RIFF", [](Layout& l) { l.riff = "RIFX"; });
    add("not WAVE", [](Layout& l) { l.form = "AVI "; });
    add("no format", [](Layout& l) { l.withFmt = false; });
    add("format too short", [](Layout& l) {
        l.fmt.resize(14);
        l.fmtClaimed = 14;
    });
    add("extra bytes beyond the format chunk", [](Layout& l) {
        l.fmt[0] = 0x55; // not PCM: an extra size follows
        Put16(l.fmt, 40);
        // The chunk claims 18 bytes, enough for the extra-size field but not for the 40 bytes it
        // announces.
        l.fmtClaimed = 18;
    });
    add("no data", [](Layout& l) { l.withData = false; });
    add("data claims more than the file holds", [](Layout& l) { l.dataClaimed = 20001; });
    add("cut inside the data", [](Layout& l) { l.cutTo = 10000; });
    // Six bytes end inside the RIFF size field.
    add("cut inside the header", [](Layout& l) { l.cutTo = 6; });
    add("empty", [](Layout& l) { l.cutTo = 0; });

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFile file(Build(c.layout));
        CWaveFile wave;
        // Every case must fail and leave the object closed, with no format and nothing to read.
        EXPECT_TRUE(FAILED(wave.Open(file.Path())));
        EXPECT_FALSE(wave.IsOpen());
        EXPECT_EQ(wave.Format(), nullptr);
        BYTE byte = 0;
        EXPECT_EQ(wave.Read(1, &byte), 0u);
    }
    CWaveFile missing;
    EXPECT_TRUE(FAILED(missing.Open("no such folder\\KRTest.wav")));
    EXPECT_FALSE(missing.IsOpen());
}

} // namespace

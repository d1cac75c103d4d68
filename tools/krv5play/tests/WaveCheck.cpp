// wavecheck: makes test WAV files and checks what the card made of them, for the
// krv5play tests.
//   wavecheck make OUT.wav CHANNELS BITS RATE FRAMES SEED
//   wavecheck sine OUT.wav CHANNELS RATE FRAMES DBFS
//                                       a 1 kHz sine at DBFS on every channel, 16 bits
//   wavecheck dac IN.wav DAC.wav        DAC = IN in the board's channel order
//   wavecheck spdif IN.wav SPDIF.wav    SPDIF = IN's front pair
//   wavecheck record FED.wav REC.wav [mono]
//                                       REC = a stretch of the looped FED (or its mono mix)
//                                       at REC's sample width
// Exit status 0 when the check holds, 1 with the first difference otherwise.
#include "tools/wavefile/WaveFile.h"
#include "tools/wavefile/WaveWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using wavefile::WaveFile;
using wavefile::WaveFormat;

// Client channel position -> DAC word, for 6 and 8 channels.
constexpr std::array<unsigned, 8> kHardwareWord = {0, 1, 4, 5, 2, 3, 6, 7};

// Holds a loaded file's format with its samples turned into one 32-bit word each, interleaved. At
// reads words[frame * channels + channel] without bounds checks, so callers keep frame below
// Frames() and channel below the channel count.
struct Audio {
    WaveFormat format;
    std::vector<uint32_t> words;  // interleaved
    size_t Frames() const { return words.size() / format.channels; }
    uint32_t At(size_t frame, unsigned channel) const { return words[frame * format.channels + channel]; }
};

// On a load error the whole process exits with status 1, so the checks only ever see fully loaded
// files.
Audio Load(const std::string& path)
{
    WaveFile file;
    std::string error;
    if (!WaveFile::Load(path, &file, &error)) {
        std::fprintf(stderr, "wavecheck: %s\n", error.c_str());
        std::exit(1);
    }
    return {file.Format(), wavefile::SamplesToWords(file.Format(), file.Data().data(), file.Data().size())};
}

// Reports the first mismatch and returns 1, so each check can return it directly as the exit
// status.
int Differ(const char* what, size_t frame, unsigned channel, uint32_t expected, uint32_t got)
{
    std::fprintf(stderr, "wavecheck: %s: frame %zu channel %u is 0x%08X, expected 0x%08X\n", what, frame, channel, got,
                 expected);
    return 1;
}

// The first argument is what was expected and the second is what was found; only their frame
// counts are compared.
int SameLength(const Audio& a, const Audio& b)
{
    if (a.Frames() != b.Frames()) {
        std::fprintf(stderr, "wavecheck: %zu frames, expected %zu\n", b.Frames(), a.Frames());
        return 1;
    }
    return 0;
}

int Write(const std::string& path, const WaveFormat& format, const std::vector<uint8_t>& data)
{
    wavefile::WaveWriter writer;
    std::string error;
    if (!writer.Open(path, format, &error) || !writer.Append(data.data(), data.size(), &error) ||
        !writer.Finish(&error)) {
        std::fprintf(stderr, "wavecheck: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Fills frames * BlockAlign bytes from a fixed recurrence seeded by SEED, each byte being the top
// 8 bits of the next state. The same arguments therefore always give the same file, and different
// seeds give different data.
int Make(const std::string& path, unsigned channels, unsigned bits, unsigned rate, size_t frames, unsigned seed)
{
    WaveFormat format;
    format.channels = static_cast<uint16_t>(channels);
    format.bitsPerSample = static_cast<uint16_t>(bits);
    format.sampleRate = rate;
    std::vector<uint8_t> data(frames * format.BlockAlign());
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& byte : data) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return Write(path, format, data);
}

int Sine(const std::string& path, unsigned channels, unsigned rate, size_t frames, double dbfs)
{
    WaveFormat format;
    format.channels = static_cast<uint16_t>(channels);
    format.bitsPerSample = 16;
    format.sampleRate = rate;
    // The level in dBFS gives the peak: 0 gives 32768, which the clamp below cuts to 32767, and -6
    // gives about 16422. At 48000 Hz one period of the 1 kHz tone is 48 frames.
    const double amplitude = std::pow(10.0, dbfs / 20) * 32768;
    std::vector<uint8_t> data;
    for (size_t f = 0; f < frames; ++f) {
        const long sample = std::lround(amplitude * std::sin(2 * M_PI * 1000.0 * double(f) / rate));
        const auto word = static_cast<uint16_t>(std::clamp(sample, -32768L, 32767L));
        // Each 16-bit word is written low byte first, and the same value goes to every channel of
        // the frame.
        for (unsigned c = 0; c < channels; ++c) {
            data.push_back(static_cast<uint8_t>(word));
            data.push_back(static_cast<uint8_t>(word >> 8));
        }
    }
    return Write(path, format, data);
}

// The DAC file has 8 words per frame. With 6 or 8 input channels, position j lands at
// kHardwareWord[j], so channel 2 goes to word 4 and channel 4 to word 2. With fewer channels each
// keeps its position. Words the input does not reach must be zero, because expected starts zeroed.
int CheckDac(const Audio& in, const Audio& dac)
{
    if (SameLength(in, dac) != 0) {
        return 1;
    }
    const unsigned channels = in.format.channels;
    const bool reordered = channels >= 6;
    for (size_t f = 0; f < in.Frames(); ++f) {
        std::array<uint32_t, 8> expected{};
        for (unsigned j = 0; j < channels; ++j) {
            expected[reordered ? kHardwareWord[j] : j] = in.At(f, j);
        }
        if (channels == 1) {
            expected[1] = expected[0];  // one channel reaches both front outputs
        }
        for (unsigned w = 0; w < 8; ++w) {
            if (dac.At(f, w) != expected[w]) {
                return Differ("DAC", f, w, expected[w], dac.At(f, w));
            }
        }
    }
    return 0;
}

// Both S/PDIF channels must equal the input's first two channels; a mono input must appear on
// both.
int CheckSpdif(const Audio& in, const Audio& spdif)
{
    if (SameLength(in, spdif) != 0) {
        return 1;
    }
    for (size_t f = 0; f < in.Frames(); ++f) {
        for (unsigned c = 0; c < 2; ++c) {
            const uint32_t expected = in.At(f, in.format.channels == 1 ? 0 : c);
            if (spdif.At(f, c) != expected) {
                return Differ("S/PDIF", f, c, expected, spdif.At(f, c));
            }
        }
    }
    return 0;
}

// The recording starts anywhere in the looped input: find where, then compare all.
int CheckRecord(const Audio& fed, const Audio& rec, bool mono)
{
    // Keeps only the top bitsPerSample bits of each word: 16 bits gives 0xFFFF0000 and 24 bits
    // gives 0xFFFFFF00. 32 is handled apart because shifting a 32-bit value by 32 is undefined in
    // C++.
    const uint32_t mask = rec.format.bitsPerSample == 32 ? ~0u : ~(~0u >> rec.format.bitsPerSample);
    // Frame numbers wrap modulo the fed length, because the recording runs over the fed file
    // played in a loop. The mono mix halves the first and last channel before adding them, so the
    // sum stays inside int32_t; each half rounds toward zero.
    auto expected = [&](size_t frame, unsigned channel) -> uint32_t {
        const size_t at = frame % fed.Frames();
        if (mono) {
            const int32_t left = static_cast<int32_t>(fed.At(at, 0));
            const int32_t right = static_cast<int32_t>(fed.At(at, fed.format.channels - 1));
            return static_cast<uint32_t>(left / 2 + right / 2) & mask;
        }
        return fed.At(at, fed.format.channels == 1 ? 0 : channel) & mask;
    };
    if (rec.Frames() == 0 || rec.format.channels != (mono ? 1 : 2)) {
        std::fprintf(stderr, "wavecheck: the recording has %zu frames of %u channels\n", rec.Frames(),
                     unsigned{rec.format.channels});
        return 1;
    }
    // Tries each start offset in the fed file. For each one, f advances while every channel of
    // recorded frame f matches expected(start + f), and a run through the whole recording means it
    // was found. For example, a 250-frame recording that begins at fed frame 37 of 100 matches at
    // start 37, wrapping back to frame 0 at f = 63.
    for (size_t start = 0; start < fed.Frames(); ++start) {
        size_t f = 0;
        while (f < rec.Frames() && [&] {
            for (unsigned c = 0; c < rec.format.channels; ++c) {
                if (rec.At(f, c) != expected(start + f, c)) {
                    return false;
                }
            }
            return true;
        }()) {
            ++f;
        }
        if (f == rec.Frames()) {
            return 0;
        }
    }
    std::fprintf(stderr, "wavecheck: the recording (%zu frames) is no stretch of the fed input (%zu frames)\n",
                 rec.Frames(), fed.Frames());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    // The command together with an exact argument count picks the action; anything else falls
    // through to the usage text and status 2, which keeps bad calls apart from a failed check (1).
    if (command == "make" && argc == 8) {
        return Make(argv[2], std::stoul(argv[3]), std::stoul(argv[4]), std::stoul(argv[5]), std::stoul(argv[6]),
                    std::stoul(argv[7]));
    }
    if (command == "sine" && argc == 7) {
        return Sine(argv[2], std::stoul(argv[3]), std::stoul(argv[4]), std::stoul(argv[5]), std::stod(argv[6]));
    }
    if (command == "dac" && argc == 4) {
        return CheckDac(Load(argv[2]), Load(argv[3]));
    }
    if (command == "spdif" && argc == 4) {
        return CheckSpdif(Load(argv[2]), Load(argv[3]));
    }
    // A fourth argument is accepted only when it is exactly "mono".
    if (command == "record" && (argc == 4 || (argc == 5 && std::string(argv[4]) == "mono"))) {
        return CheckRecord(Load(argv[2]), Load(argv[3]), argc == 5);
    }
    std::fprintf(stderr, "usage: wavecheck make OUT.wav CHANNELS BITS RATE FRAMES SEED\n"
                         "       wavecheck sine OUT.wav CHANNELS RATE FRAMES DBFS\n"
                         "       wavecheck dac IN.wav DAC.wav | spdif IN.wav SPDIF.wav\n"
                         "       wavecheck record FED.wav REC.wav [mono]\n");
    return 2;
}

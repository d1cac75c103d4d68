/*
 * Turns a user's signal name into a board input: the words silence and tone are matched before any
 * file is tried, so a file with either name is never loaded. Anything else is loaded as a WAV
 * file, checked for channel count and length, converted to top-aligned 32-bit words and looped,
 * with mono samples doubled into left and right pairs.
 */
#include "tools/wavefile/SignalSpec.h"

#include "tools/wavefile/WaveFile.h"

namespace wavefile {

bool ParseSignal(const std::string& text, size_t maxFrames, transport::InputSignal* signal, std::string* error)
{
    if (text == "silence") {
        *signal = transport::InputSignal{};
        return true;
    }
    if (text == "tone") {
        *signal = transport::InputSignal::Tone(kToneHz, kToneAmplitude);
        return true;
    }
    WaveFile file;
    if (!WaveFile::Load(text, &file, error)) {
        return false;
    }
    const WaveFormat& format = file.Format();
    if (format.channels > 2) {
        *error = text + " has " + std::to_string(format.channels) + " channels; a board input takes 1 or 2";
        return false;
    }
    if (file.Frames() == 0 || file.Frames() > maxFrames) {
        *error = text + " has " + std::to_string(file.Frames()) + " frames; an input signal takes 1 to " +
                 std::to_string(maxFrames);
        return false;
    }
    std::vector<uint32_t> words = SamplesToWords(format, file.Data().data(), file.Data().size());
    if (format.channels == 1) {
        std::vector<uint32_t> stereo;
        stereo.reserve(words.size() * 2);
        for (uint32_t word : words) {
            // Each mono word goes to both channels, so a, b, c becomes a, a, b, b, c, c.
            stereo.insert(stereo.end(), {word, word});
        }
        words = std::move(stereo);
    }
    *signal = transport::InputSignal::Frames(std::move(words), /*loop=*/true);
    return true;
}

}  // namespace wavefile

/*
 * Turns board-audio parameters and replies into the byte payloads of BoardAudio frames and back.
 * Each record is a packed header copied byte for byte, followed by raw 32-bit sample words. The
 * decoders check the payload length against the header's frame count before copying anything out,
 * and they write their output only once the record is accepted. MaxSignalFrames and MaxBlockFrames
 * give the most frames the encoders can emit within kMaxPayloadBytes.
 */
#include "transport/BoardAudio.h"

#include "transport/Frame.h"

#include <cmath>
#include <cstring>

namespace transport {

namespace {

#pragma pack(push, 1)
// Packed to 28 bytes with no padding; the sample words, two per frame, follow it directly.
struct SignalHeader {
    uint32_t kind;
    uint32_t loop;
    double frequencyHz;
    double amplitude;
    uint32_t frames;
};
// Packed to 16 bytes; frames times channels words follow it.
struct BlockHeader {
    uint32_t channels;
    uint32_t frames;
    uint64_t droppedFrames;
};
#pragma pack(pop)

// Copies the objects' in-memory bytes, so values go out in the host's byte order.
template <typename T>
void Append(std::vector<uint8_t>& out, const T* data, size_t count)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + count * sizeof(T));
}

} // namespace

// Relies on the operations being numbered contiguously.
bool IsBoardAudioOp(uint32_t code)
{
    return code >= static_cast<uint32_t>(BoardAudioOp::TakeDacOutput) &&
           code <= static_cast<uint32_t>(BoardAudioOp::SetSpdifInputRate);
}

InputSignal InputSignal::Tone(double frequencyHz, double amplitude)
{
    InputSignal signal;
    signal.kind = Kind::Tone;
    signal.frequencyHz = frequencyHz;
    signal.amplitude = amplitude;
    return signal;
}

InputSignal InputSignal::Frames(std::vector<uint32_t> interleaved, bool loop)
{
    InputSignal signal;
    signal.kind = Kind::Samples;
    signal.samples = std::move(interleaved);
    signal.loop = loop;
    return signal;
}

// Subtracts the 28-byte header and divides by the 8 bytes of one stereo frame.
size_t MaxSignalFrames() { return (kMaxPayloadBytes - sizeof(SignalHeader)) / (2 * sizeof(uint32_t)); }

size_t MaxBlockFrames(uint32_t channels)
{
    // Zero channels gives 0 instead of dividing by zero.
    return channels == 0 ? 0 : (kMaxPayloadBytes - sizeof(BlockHeader)) / (channels * sizeof(uint32_t));
}

std::vector<uint8_t> EncodeUint(uint64_t value, size_t bytes)
{
    // bytes must not exceed 8, the size of value; EncodeUint(hz, 4) gives a 4-byte payload.
    std::vector<uint8_t> out(bytes);
    std::memcpy(out.data(), &value, bytes);
    return out;
}

bool DecodeUint(const std::vector<uint8_t>& payload, size_t bytes, uint64_t* value)
{
    if (payload.size() != bytes || bytes > sizeof *value) {
        return false;
    }
    *value = 0;
    // value was zeroed first, so a payload shorter than 8 bytes leaves the high bytes zero.
    std::memcpy(value, payload.data(), bytes);
    return true;
}

std::vector<uint8_t> EncodeSignal(const InputSignal& signal)
{
    // Frames are whole stereo pairs: five sample words give 2 frames, and only four words are
    // sent.
    const SignalHeader header = {static_cast<uint32_t>(signal.kind), signal.loop ? 1u : 0u, signal.frequencyHz,
                                 signal.amplitude, static_cast<uint32_t>(signal.samples.size() / 2)};
    std::vector<uint8_t> out;
    Append(out, &header, 1);
    Append(out, signal.samples.data(), header.frames * 2);
    return out;
}

bool DecodeSignal(const std::vector<uint8_t>& payload, InputSignal* signal, std::string* error)
{
    SignalHeader header;
    if (payload.size() < sizeof header) {
        *error = "signal record too short";
        return false;
    }
    std::memcpy(&header, payload.data(), sizeof header);
    const size_t sampleBytes = payload.size() - sizeof header;
    // Checked for every kind, so a tone or silence record must also carry exactly frames times 8
    // sample bytes.
    if (sampleBytes != size_t{header.frames} * 2 * sizeof(uint32_t)) {
        *error = "signal record length does not match its frame count";
        return false;
    }
    switch (static_cast<InputSignal::Kind>(header.kind)) {
    case InputSignal::Kind::Silence:
        *signal = InputSignal{};
        return true;
    case InputSignal::Kind::Tone:
        // !(amplitude >= 0) also rejects NaN.
        if (!std::isfinite(header.frequencyHz) || header.frequencyHz < 0 || !(header.amplitude >= 0) ||
            header.amplitude > 1) {
            *error = "tone frequency or amplitude out of range";
            return false;
        }
        *signal = InputSignal::Tone(header.frequencyHz, header.amplitude);
        return true;
    case InputSignal::Kind::Samples: {
        std::vector<uint32_t> samples(size_t{header.frames} * 2);
        // An empty vector may have no data pointer, so the copy is skipped.
        if (!samples.empty()) {
            std::memcpy(samples.data(), payload.data() + sizeof header, sampleBytes);
        }
        *signal = InputSignal::Frames(std::move(samples), header.loop != 0);
        return true;
    }
    }
    *error = "unknown signal kind " + std::to_string(header.kind);
    return false;
}

std::vector<uint8_t> EncodeCapturedBlock(const CapturedBlock& block)
{
    const BlockHeader header = {block.channels, static_cast<uint32_t>(block.Frames()), block.droppedFrames};
    std::vector<uint8_t> out;
    Append(out, &header, 1);
    Append(out, block.samples.data(), size_t{header.frames} * block.channels);
    return out;
}

bool DecodeCapturedBlock(const std::vector<uint8_t>& payload, CapturedBlock* block)
{
    BlockHeader header;
    if (payload.size() < sizeof header) {
        return false;
    }
    std::memcpy(&header, payload.data(), sizeof header);
    // Computed in 64 bits so that frames times channels from the peer cannot wrap.
    const uint64_t words = uint64_t{header.frames} * header.channels;
    if (payload.size() - sizeof header != words * sizeof(uint32_t)) {
        return false;
    }
    // Reached only for a well-formed payload; a rejected one leaves *block unchanged.
    block->channels = header.channels;
    block->droppedFrames = header.droppedFrames;
    block->samples.resize(words);
    if (words > 0) {
        std::memcpy(block->samples.data(), payload.data() + sizeof header, words * sizeof(uint32_t));
    }
    return true;
}

} // namespace transport

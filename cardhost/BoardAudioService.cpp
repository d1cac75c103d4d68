/*
 * Serves BoardAudio requests for the card host's simulated boards, chosen by card index through
 * the lookup. Take requests drain a board's DAC or S/PDIF output into a per-card backlog under the
 * mutex and reply with at most one block of whole frames. Set requests decode a signal or a number
 * from the payload and hand it to the board. Every request answers with success or
 * STATUS_INVALID_PARAMETER.
 */
#include "cardhost/BoardAudioService.h"

#include "sim/envy24ht/Multitrack.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace cardhost {

namespace {

constexpr int32_t kStatusSuccess = 0;
constexpr int32_t kStatusInvalidParameter = static_cast<int32_t>(0xC000000D);

// Frame-major order: channels [a0,a1] and [b0,b1] become a0 b0 a1 b1, appended after what the
// backlog already holds.
void AppendInterleaved(const sim::CapturedAudio& audio, std::vector<uint32_t>& out)
{
    const size_t frames = audio.Frames();
    out.reserve(out.size() + frames * audio.channels.size());
    for (size_t f = 0; f < frames; ++f) {
        for (const std::vector<uint32_t>& channel : audio.channels) {
            out.push_back(channel[f]);
        }
    }
}

} // namespace

sim::SignalSource BoardAudioService::ToSource(const transport::InputSignal& signal)
{
    switch (signal.kind) {
    case transport::InputSignal::Kind::Tone:
        return sim::SignalSource::Tone(signal.frequencyHz, signal.amplitude);
    case transport::InputSignal::Kind::Samples: {
        // Samples alternate left and right; integer division drops an odd last value, so 5 samples
        // make 2 frames.
        std::vector<sim::StereoFrame> frames(signal.samples.size() / 2);
        for (size_t i = 0; i < frames.size(); ++i) {
            frames[i] = {signal.samples[2 * i], signal.samples[2 * i + 1]};
        }
        return sim::SignalSource::Samples(std::move(frames), signal.loop);
    }
    // Silence, and any kind value outside the cases, fall through to the silent source.
    case transport::InputSignal::Kind::Silence:
        break;
    }
    return sim::SignalSource::Silence();
}

int32_t BoardAudioService::Handle(uint32_t cardIndex, uint32_t op, const std::vector<uint8_t>& payload,
                                  std::vector<uint8_t>* reply)
{
    sim::Envy24htBoard* found = boards_(cardIndex);
    // Both checks come before the cast, so only a known operation is switched on.
    if (found == nullptr || !transport::IsBoardAudioOp(op)) {
        return kStatusInvalidParameter;
    }
    sim::Envy24htBoard& board = *found;
    uint64_t value = 0;
    switch (static_cast<transport::BoardAudioOp>(op)) {
    case transport::BoardAudioOp::TakeDacOutput:
        return Take(board, cardIndex, true, payload, reply);
    case transport::BoardAudioOp::TakeSpdifOutput:
        return Take(board, cardIndex, false, payload, reply);
    case transport::BoardAudioOp::SetCaptureLimit:
        if (!transport::DecodeUint(payload, sizeof(uint64_t), &value)) {
            return kStatusInvalidParameter;
        }
        // Clamped so that a 64-bit limit fits size_t where size_t is narrower.
        board.SetCaptureLimit(static_cast<size_t>(std::min<uint64_t>(value, SIZE_MAX)));
        return kStatusSuccess;
    case transport::BoardAudioOp::SetAdcInput:
        return SetInput(board, true, payload);
    case transport::BoardAudioOp::SetSpdifInput:
        return SetInput(board, false, payload);
    case transport::BoardAudioOp::SetSpdifInputRate:
        // Rates above the simulator's maximum are refused; zero passes this check.
        if (!transport::DecodeUint(payload, sizeof(uint32_t), &value) || value > sim::Multitrack::kMaxSpdifInputRate) {
            return kStatusInvalidParameter;
        }
        board.SetSpdifInputRate(static_cast<uint32_t>(value));
        return kStatusSuccess;
    }
    // Reached only by a valid operation that no case above handles.
    return kStatusInvalidParameter;
}

int32_t BoardAudioService::Take(sim::Envy24htBoard& board, uint32_t cardIndex, bool dac,
                                const std::vector<uint8_t>& payload, std::vector<uint8_t>* reply)
{
    uint64_t wanted = 0;
    // The payload is a 32-bit frame count.
    if (!transport::DecodeUint(payload, sizeof(uint32_t), &wanted)) {
        return kStatusInvalidParameter;
    }
    const uint32_t channels = dac ? sim::Multitrack::kDacChannels : sim::Multitrack::kSpdifChannels;
    const size_t limit = transport::MaxBlockFrames(channels);
    // Zero asks for as much as one block carries; any other count is capped by that limit, so 100
    // under a larger limit stays 100.
    const size_t most = wanted == 0 ? limit : std::min<size_t>(wanted, limit);

    // The board's output is taken under the same lock, so concurrent takes for one card append and
    // hand out frames in the order they were taken.
    std::lock_guard<std::mutex> lock(mutex_);
    // operator[] creates the card's backlogs on its first take.
    Backlog& backlog = dac ? backlogs_[cardIndex].dac : backlogs_[cardIndex].spdif;
    const sim::CapturedAudio taken = dac ? board.TakeDacOutput() : board.TakeSpdifOutput();
    AppendInterleaved(taken, backlog.samples);
    backlog.droppedFrames += taken.droppedFrames;

    transport::CapturedBlock block;
    block.channels = channels;
    block.droppedFrames = backlog.droppedFrames;
    // Only whole frames leave the backlog: 10 stereo samples (5 frames) with most 3 hand out 6
    // samples and keep 4 for the next take.
    const size_t frames = std::min(most, backlog.samples.size() / channels);
    const auto end = backlog.samples.begin() + static_cast<std::ptrdiff_t>(frames * channels);
    block.samples.assign(backlog.samples.begin(), end);
    backlog.samples.erase(backlog.samples.begin(), end);
    // Cleared once reported, so a reply counts each dropped frame only once.
    backlog.droppedFrames = 0;
    *reply = transport::EncodeCapturedBlock(block);
    return kStatusSuccess;
}

int32_t BoardAudioService::SetInput(sim::Envy24htBoard& board, bool adc, const std::vector<uint8_t>& payload)
{
    transport::InputSignal signal;
    std::string error;
    // The decoder's error text is not passed on; the client sees only the status.
    if (!transport::DecodeSignal(payload, &signal, &error)) {
        return kStatusInvalidParameter;
    }
    try {
        // ToSource and the board's setters may throw std::invalid_argument, which becomes the
        // status below.
        sim::SignalSource source = ToSource(signal);
        if (adc) {
            board.SetAdcInput(std::move(source));
        } else {
            board.SetSpdifInput(std::move(source));
        }
    } catch (const std::invalid_argument&) {
        return kStatusInvalidParameter;  // a tone the simulator cannot make
    }
    return kStatusSuccess;
}

} // namespace cardhost

#include "tools/asiohost/DacCheck.h"

#include <algorithm>

namespace asiohost {

DacCheck::DacCheck(const ToneSignal& tone, unsigned outputs, uint32_t block)
    : tone_(tone), outputs_(std::min(outputs, kDacChannels)), block_(block), channels_(kDacChannels)
{
}

void DacCheck::Frames(const uint32_t* words, size_t frames)
{
    for (size_t frame = 0; frame < frames; ++frame) {
        for (unsigned channel = 0; channel < kDacChannels; ++channel) {
            Sample(channel, static_cast<int32_t>(words[frame * kDacChannels + channel]));
        }
    }
    played_ += frames;
}

void DacCheck::Sample(unsigned channel, int32_t sample)
{
    Channel& state = channels_[channel];
    if (channel >= outputs_) {
        state.silentFaults += sample != 0 ? 1 : 0;
        return;
    }
    switch (state.phase) {
    case Phase::Lead:
        if (sample == 0) {
            ++state.lead;
        } else if (sample == tone_.Sample(channel, 0)) {
            state.phase = Phase::Tone;
            state.tone = 1;
        } else {
            state.phase = Phase::Wrong;
        }
        return;
    case Phase::Tone:
        if (sample == tone_.Sample(channel, state.tone)) {
            ++state.tone;
        } else {
            state.phase = Phase::After;
        }
        return;
    case Phase::After:
    case Phase::Wrong:
        return;
    }
}

uint64_t DacCheck::ToneFrames() const
{
    uint64_t frames = outputs_ == 0 ? 0 : UINT64_MAX;
    for (unsigned channel = 0; channel < outputs_; ++channel) {
        frames = std::min(frames, channels_[channel].tone);
    }
    return frames;
}

uint64_t DacCheck::DeliveredBlocks(uint64_t switches) const
{
    return switches > kUndeliveredBlocks ? switches - kUndeliveredBlocks : 0;
}

uint64_t DacCheck::MissingBlocks(uint64_t switches) const
{
    const uint64_t mustHavePlayed = DeliveredBlocks(switches) > kQueuedBlocks ? DeliveredBlocks(switches) - kQueuedBlocks : 0;
    const uint64_t played = ToneFrames() / block_;
    return mustHavePlayed > played ? mustHavePlayed - played : 0;
}

std::string DacCheck::ChannelProblem(unsigned channel, uint64_t switches) const
{
    const Channel& state = channels_[channel];
    const std::string name = "DAC channel " + std::to_string(channel);
    if (channel >= outputs_) {
        return state.silentFaults == 0 ? std::string()
                                       : name + " has no driver output but played " +
                                             std::to_string(state.silentFaults) + " non-zero samples";
    }
    if (state.phase == Phase::Wrong) {
        return name + " began with something other than its tone after " + std::to_string(state.lead) +
               " silent frames";
    }
    const uint64_t delivered = DeliveredBlocks(switches);
    if (state.tone == 0) {
        return delivered > kQueuedBlocks ? name + " never played its tone (" + std::to_string(state.lead) +
                                               " silent frames)"
                                         : std::string();
    }
    if (state.tone > delivered * block_) {
        return name + " played " + std::to_string(state.tone) + " frames of its tone, more than the " +
               std::to_string(delivered) + " blocks the switches handed over";
    }
    if (state.tone / block_ + kQueuedBlocks < delivered) {
        return name + " lost or repeated a block: its tone broke off after block " +
               std::to_string(state.tone / block_) + " (frame " + std::to_string(state.tone) + ") of " +
               std::to_string(delivered) + " handed over";
    }
    return {};
}

std::string DacCheck::Problem(uint64_t switches) const
{
    std::string problems;
    for (unsigned channel = 0; channel < kDacChannels; ++channel) {
        const std::string problem = ChannelProblem(channel, switches);
        if (!problem.empty()) {
            problems += (problems.empty() ? "" : "; ") + problem;
        }
    }
    return problems;
}

} // namespace asiohost

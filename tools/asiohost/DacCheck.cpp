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
            state.after = 1;
        }
        return;
    case Phase::After:
        ++state.after;
        return;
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

std::string DacCheck::ChannelProblem(unsigned channel) const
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
    if (state.tone == 0) {
        return name + " never played its tone (" + std::to_string(state.lead) + " silent frames)";
    }
    if (state.lead > uint64_t{kMaxLeadBlocks} * block_) {
        return name + " stayed silent for " + std::to_string(state.lead) + " frames before its tone";
    }
    if (state.after >= uint64_t{kMaxTailBlocks} * block_) {
        const uint64_t at = state.tone / block_;
        return name + " lost or repeated a block: its tone broke off after block " + std::to_string(at) +
               " (frame " + std::to_string(state.tone) + "), " + std::to_string(state.after) +
               " frames before the run ended";
    }
    return {};
}

std::string DacCheck::Problem() const
{
    std::string problems;
    for (unsigned channel = 0; channel < kDacChannels; ++channel) {
        const std::string problem = ChannelProblem(channel);
        if (!problem.empty()) {
            problems += (problems.empty() ? "" : "; ") + problem;
        }
    }
    return problems;
}

} // namespace asiohost

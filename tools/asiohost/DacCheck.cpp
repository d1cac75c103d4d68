/*
 * Splits interleaved 8-channel DAC frames among one DacChannel per output and counts non-zero
 * samples on the channels beyond the outputs. Each reporting method rebuilds every channel's
 * Judgement from the switch count: DeliveredBlocks subtracts the block never handed over, and
 * Judge excuses the last kQueuedBlocks. Lost reports the channel that lost the most periods.
 * Problem builds text for each channel and merges channels with identical text into one line.
 */
#include "tools/asiohost/DacCheck.h"

#include <algorithm>

namespace asiohost {

DacCheck::DacCheck(const ToneSignal& tone, unsigned outputs, uint32_t block)
    : outputs_(std::min(outputs, kDacChannels)), block_(block)
{
    tones_.reserve(outputs_);
    for (unsigned channel = 0; channel < outputs_; ++channel) {
        tones_.emplace_back(tone, channel, block);
    }
}

void DacCheck::Frames(const uint32_t* words, size_t frames)
{
    for (size_t frame = 0; frame < frames; ++frame) {
        // Each frame holds all kDacChannels words even when fewer outputs are tracked.
        const uint32_t* sample = words + frame * kDacChannels;
        for (unsigned channel = 0; channel < outputs_; ++channel) {
            tones_[channel].Sample(static_cast<int32_t>(sample[channel]));
        }
        for (unsigned channel = outputs_; channel < kDacChannels; ++channel) {
            silentFaults_[channel] += sample[channel] != 0 ? 1 : 0;
        }
    }
    played_ += frames;
}

uint64_t DacCheck::ToneFrames() const
{
    // With no outputs the result is 0 rather than UINT64_MAX; otherwise it is the least over the
    // channels.
    uint64_t frames = outputs_ == 0 ? 0 : UINT64_MAX;
    for (const DacChannel& tone : tones_) {
        // Judge(0, 0) adds no end break, and only inOrder is read here; for example, 40 in-order
        // periods of 256 frames give 10240.
        frames = std::min(frames, tone.Judge(0, 0).inOrder * block_);
    }
    return frames;
}

uint64_t DacCheck::DeliveredBlocks(uint64_t switches) const
{
    // For example, 10 switches give 9 delivered blocks; 0 switches give 0 instead of wrapping.
    return switches > kUndeliveredBlocks ? switches - kUndeliveredBlocks : 0;
}

DacCheck::Loss DacCheck::Lost(uint64_t switches) const
{
    Loss most;
    for (const DacChannel& tone : tones_) {
        const DacChannel::Judgement judgement = tone.Judge(DeliveredBlocks(switches), kQueuedBlocks);
        // The comparison is strict, so a tie keeps the earlier channel and a run without loss
        // returns all zeros.
        if (judgement.lost > most.periods) {
            most = {judgement.lost, judgement.old, judgement.foreign, judgement.skipped};
        }
    }
    return most;
}

std::string DacCheck::BreakText(const DacChannel::Break& lost) const
{
    std::string text = "at block " + std::to_string(lost.due) + ": ";
    if (lost.atEnd) {
        // An end break carries only skipped blocks, so only that count is reported.
        return text + "the tone ended " + std::to_string(lost.skipped) + " blocks short";
    }
    std::string parts;
    const auto add = [&parts](uint64_t count, const char* what) {
        if (count > 0) {
            parts += (parts.empty() ? "" : ", ") + std::to_string(count) + " " + what;
        }
    };
    add(lost.old, "old blocks again");
    add(lost.foreign, "periods of something else");
    add(lost.skipped, "blocks skipped");
    return text + parts;
}

// Empty when the tone played whole; otherwise what broke it, without the channel's name.
std::string DacCheck::ToneProblem(const DacChannel& tone, uint64_t switches) const
{
    const uint64_t delivered = DeliveredBlocks(switches);
    const DacChannel::Judgement judgement = tone.Judge(delivered, kQueuedBlocks);
    const std::string lead = std::to_string(tone.Lead()) + " silent frames";
    // A last below 0 means no period matched any tone block.
    if (judgement.last < 0) {
        if (judgement.startedWrong) {
            return "began with something other than its tone after " + lead + " and never played its tone";
        }
        // Silence is not a fault while delivered is within the queued blocks, which may not have
        // played yet; for example, 2 delivered blocks give an empty result.
        return delivered > kQueuedBlocks ? "never played its tone (" + lead + ")" : std::string();
    }
    std::string problem;
    if (judgement.startedWrong) {
        problem = "began with something other than its tone after " + lead;
    }
    // A block at or past delivered cannot have come from the switches.
    if (static_cast<uint64_t>(judgement.last) >= delivered) {
        problem += (problem.empty() ? "" : "; ") + std::string("played block ") + std::to_string(judgement.last) +
                   " of its tone, more than the " + std::to_string(delivered) + " blocks the switches handed over";
    }
    if (judgement.lost > 0) {
        problem += (problem.empty() ? "" : "; ") + std::string("lost ") + std::to_string(judgement.lost) +
                   " periods (" + std::to_string(judgement.old) + " old blocks again, " +
                   std::to_string(judgement.foreign) + " periods of something else, " +
                   std::to_string(judgement.skipped) + " blocks skipped) in " +
                   std::to_string(judgement.breaks.size()) + " breaks of " + std::to_string(delivered) +
                   " blocks handed over [";
        // Only the first kNamedBreaks breaks are spelled out, and "..." marks that more followed.
        for (size_t i = 0; i < judgement.breaks.size() && i < kNamedBreaks; ++i) {
            problem += (i == 0 ? "" : "; ") + BreakText(judgement.breaks[i]);
        }
        problem += judgement.breaks.size() > kNamedBreaks ? "; ...]" : "]";
    }
    return problem;
}

// Channels that broke alike share one line: a lost period shows in all of them.
std::string DacCheck::Problem(uint64_t switches) const
{
    std::vector<std::pair<std::string, std::string>> problems;  // problem, channels
    // All eight channels are checked, so silent channels beyond the outputs are reported too.
    for (unsigned channel = 0; channel < kDacChannels; ++channel) {
        std::string problem;
        if (channel < outputs_) {
            problem = ToneProblem(tones_[channel], switches);
        } else if (silentFaults_[channel] != 0) {
            problem = "has no driver output but played " + std::to_string(silentFaults_[channel]) +
                      " non-zero samples";
        }
        if (problem.empty()) {
            continue;
        }
        // Matching is on exact text, so channels merge only when every count in their problem is
        // equal.
        const auto same = std::find_if(problems.begin(), problems.end(),
                                       [&problem](const auto& known) { return known.first == problem; });
        if (same == problems.end()) {
            problems.emplace_back(problem, std::to_string(channel));
        } else {
            same->second += "," + std::to_string(channel);
        }
    }
    std::string text;
    for (const auto& [problem, channels] : problems) {
        // A comma in the list means more than one channel shares this problem.
        const bool several = channels.find(',') != std::string::npos;
        text += (text.empty() ? "" : "; ") + std::string(several ? "DAC channels " : "DAC channel ") + channels +
                " " + problem;
    }
    return text;
}

} // namespace asiohost

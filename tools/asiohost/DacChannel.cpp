/*
 * Turns a DAC channel's sample stream into a list of tone block numbers. Sample counts the leading
 * zeros, gathers the remaining samples into period-sized blocks, and Identify names each full
 * block by comparing it with the tone generated at candidate block indices. due_ holds the block
 * after the highest one identified so far, so the search starts where the tone should continue.
 * Judge then walks the played list up to the first highest block, groups out-of-order periods into
 * breaks, and adds a trailing break when fewer blocks played than must have.
 */
#include "tools/asiohost/DacChannel.h"

#include <algorithm>

namespace asiohost {

DacChannel::DacChannel(const ToneSignal& tone, unsigned channel, uint32_t block)
    : tone_(tone), channel_(channel), block_(block)
{
    pending_.reserve(block);
}

void DacChannel::Sample(int32_t sample)
{
    // Zeros count as lead silence only before the first block begins; a zero inside the tone is
    // kept as a sample.
    if (played_.empty() && pending_.empty() && sample == 0) {
        ++lead_;
        return;
    }
    pending_.push_back(sample);
    if (pending_.size() < block_) {
        return;
    }
    const int64_t block = Identify();
    played_.push_back(block);
    // due_ only moves forward, so an old block played again does not pull the expected position
    // back.
    if (block != kNotTone && static_cast<uint64_t>(block) >= due_) {
        due_ = static_cast<uint64_t>(block) + 1;
    }
    pending_.clear();
}

bool DacChannel::IsBlock(uint64_t block) const
{
    // Block n covers this channel's tone samples n*block_ through n*block_+block_-1; for example,
    // block 3 with 64-frame periods starts at sample 192.
    const uint64_t first = block * block_;
    for (uint32_t j = 0; j < block_; ++j) {
        if (pending_[j] != tone_.Sample(channel_, first + j)) {
            return false;
        }
    }
    return true;
}

// The block due first, then outwards: a break is most often a block or two away.
int64_t DacChannel::Identify() const
{
    if (IsBlock(due_)) {
        return static_cast<int64_t>(due_);
    }
    for (uint64_t distance = 1; distance <= kSearchBlocks; ++distance) {
        // The distance <= due_ guard stops the unsigned subtraction from wrapping below block 0.
        if (distance <= due_ && IsBlock(due_ - distance)) {
            return static_cast<int64_t>(due_ - distance);
        }
        if (IsBlock(due_ + distance)) {
            return static_cast<int64_t>(due_ + distance);
        }
    }
    return kNotTone;
}

DacChannel::Judgement DacChannel::Judge(uint64_t delivered, uint64_t queued) const
{
    Judgement judgement;
    const auto highest = std::max_element(played_.begin(), played_.end());
    judgement.startedWrong = !played_.empty() && played_.front() == kNotTone;
    uint64_t due = 0;
    Break open;
    const auto close = [&](uint64_t skipped) {
        open.skipped = skipped;
        if (open.old + open.foreign + open.skipped > 0) {
            judgement.breaks.push_back(open);
        }
        open = Break{};
    };
    if (highest != played_.end() && *highest != kNotTone) {
        // max_element gives the first of the highest: the tone's end.
        for (auto period = played_.begin(); period <= highest; ++period) {
            // An old or foreign period joins the open break, whose due is set by the first bad
            // period that opened it.
            if (*period == kNotTone || static_cast<uint64_t>(*period) < due) {
                open.due = open.old + open.foreign == 0 ? due : open.due;
                ++(*period == kNotTone ? open.foreign : open.old);
                continue;
            }
            const uint64_t block = static_cast<uint64_t>(*period);
            open.due = open.old + open.foreign == 0 ? due : open.due;
            // A block at or past due closes the break with the count of blocks jumped. For
            // example, due 5 and block 7 give 2 skipped; block 5 gives 0 and records nothing
            // unless bad periods came first.
            close(block - due);
            ++judgement.inOrder;
            due = block + 1;
        }
        judgement.last = *highest;
    }
    // Blocks still queued at stop are excused. For example, delivered 10 and queued 2 mean block 7
    // must have played, so a due of 6 adds an atEnd break of 2 skipped.
    const uint64_t mustHavePlayed = delivered > queued ? delivered - queued : 0;
    if (due < mustHavePlayed) {
        open = Break{};
        open.due = due;
        open.atEnd = true;
        close(mustHavePlayed - due);
    }
    for (const Break& lost : judgement.breaks) {
        judgement.old += lost.old;
        judgement.foreign += lost.foreign;
        judgement.skipped += lost.skipped;
        judgement.lost += lost.Periods();
    }
    return judgement;
}

} // namespace asiohost

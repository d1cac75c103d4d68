/*
 * Moves frames between bus memory and word spans as little-endian bytes, through pass and period
 * counters. Play and Record both go through Move. Move splits a frame at the end of the pass, so a
 * frame that wraps continues from the reloaded start address. Advance reloads the pass and counts
 * down the period. Register bytes map to address, length and period lanes. A running engine reads
 * back its counters, while writes always go to the registers.
 */
#include "sim/envy24ht/DmaEngine.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace sim {

namespace {
constexpr unsigned kWordBytes = 4;
constexpr unsigned kAddressBytes = 4;

uint32_t WordAt(const uint8_t* bytes)
{
    // Byte 0 is the least significant, whatever the host's byte order.
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

void PutWord(uint8_t* bytes, uint32_t word)
{
    for (unsigned i = 0; i < kWordBytes; ++i) {
        bytes[i] = static_cast<uint8_t>(word >> (8 * i));
    }
}
}  // namespace

void DmaEngine::Start()
{
    started_ = true;
    LoadPass();
    // A period register of 0 gives a period of one word.
    periodLeft_ = period_ + 1;
}

void DmaEngine::LoadPass()
{
    passAddress_ = address_;
    // The length register holds the word count minus 1: 0xFF means 256 words.
    passWords_ = length_ + 1;
    position_ = 0;
}

bool DmaEngine::Advance(uint32_t words)
{
    position_ += words;
    // Move never crosses the end of the pass, so position_ reaches passWords_ exactly, and the
    // reload takes the current registers.
    if (position_ == passWords_) {
        LoadPass();
    }
    bool ended = false;
    // A loop, because one piece can end several periods: with a period of one word, a 4-word piece
    // ends four periods and leaves periodLeft_ at 1.
    while (words >= periodLeft_) {
        words -= periodLeft_;
        periodLeft_ = period_ + 1;
        ended = true;
    }
    periodLeft_ -= words;
    return ended;
}

template <typename Access>
DmaTransfer DmaEngine::Move(size_t words, Access access)
{
    DmaTransfer transfer;
    size_t done = 0;
    while (done < words) {
        // Example: with 3 words left in the pass, an 8-word frame moves as 3 words, then 5 from
        // the buffer start.
        const auto piece = static_cast<uint32_t>(std::min<size_t>(words - done, WordsLeftInPass()));
        if (!access(NextAddress(), done * kWordBytes, piece * kWordBytes)) {
            // Pieces already moved have advanced the counters; the fault address is the first word
            // that failed.
            return {false, true, NextAddress()};
        }
        transfer.periodEnded |= Advance(piece);
        done += piece;
    }
    return transfer;
}

DmaTransfer DmaEngine::Play(BusMemory* memory, std::span<uint32_t> frame)
{
    assert(frame.size() <= kMaxFrameWords);
    // Zeroed so that, since a failed read transfers nothing, frame words from the failed piece on
    // come out 0.
    std::array<uint8_t, kMaxFrameWords * kWordBytes> bytes{};
    const DmaTransfer transfer = Move(frame.size(), [&](uint32_t address, size_t at, size_t count) {
        // A missing memory faults at the first address.
        return memory != nullptr && memory->Read(address, &bytes[at], count);
    });
    for (size_t i = 0; i < frame.size(); ++i) {
        frame[i] = WordAt(&bytes[i * kWordBytes]);
    }
    return transfer;
}

DmaTransfer DmaEngine::Record(BusMemory* memory, std::span<const uint32_t> frame)
{
    assert(frame.size() <= kMaxFrameWords);
    std::array<uint8_t, kMaxFrameWords * kWordBytes> bytes{};
    for (size_t i = 0; i < frame.size(); ++i) {
        PutWord(&bytes[i * kWordBytes], frame[i]);
    }
    return Move(frame.size(), [&](uint32_t address, size_t at, size_t count) {
        return memory != nullptr && memory->Write(address, &bytes[at], count);
    });
}

bool DmaEngine::LaneAt(Block block, uint32_t offset, Lane& lane) const
{
    if (block != Block::Multitrack) {
        return false;
    }
    const struct {
        Field field;
        uint32_t start;
        unsigned bytes;
    } fields[] = {
        {Field::Address, layout_.addressOffset, kAddressBytes},
        {Field::Length, layout_.lengthOffset, layout_.countBytes},
        {Field::Period, layout_.periodOffset, layout_.countBytes},
    };
    for (const auto& f : fields) {
        // The subtraction follows the >= check, so it cannot wrap: with countBytes 2, the length
        // lane covers lengthOffset and lengthOffset+1.
        if (offset >= f.start && offset - f.start < f.bytes) {
            lane = {f.field, offset - f.start};
            return true;
        }
    }
    return false;
}

bool DmaEngine::Claims(Block block, uint32_t offset) const
{
    Lane lane{};
    return LaneAt(block, offset, lane);
}

uint32_t DmaEngine::CurrentValue(Field field) const
{
    switch (field) {
    case Field::Address:
        return started_ ? NextAddress() : address_;
    case Field::Length:
        // WordsLeftInPass is at least 1, because the pass reloads at its end, so the minus 1 does
        // not wrap.
        return started_ ? WordsLeftInPass() - 1 : length_;
    case Field::Period:
        break;
    }
    return period_;
}

uint32_t& DmaEngine::Register(Field field)
{
    switch (field) {
    case Field::Address:
        return address_;
    case Field::Length:
        return length_;
    case Field::Period:
        break;
    }
    return period_;
}

uint8_t DmaEngine::Peek(Block block, uint32_t offset) const
{
    Lane lane{};
    // LaneAt's result is not checked; for an offset it rejects, lane keeps its zeroed value.
    LaneAt(block, offset, lane);
    return static_cast<uint8_t>(CurrentValue(lane.field) >> (8 * lane.byte));
}

void DmaEngine::Write(Block block, uint32_t offset, uint8_t value)
{
    Lane lane{};
    LaneAt(block, offset, lane);
    uint32_t& reg = Register(lane.field);
    const unsigned shift = 8 * lane.byte;
    // Replaces one byte only: writing 0x12 to byte 1 of 0xAABBCCDD gives 0xAABB12DD.
    reg = (reg & ~(uint32_t{0xFF} << shift)) | uint32_t{value} << shift;
}

}  // namespace sim

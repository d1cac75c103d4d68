/*
 * Copies what the board's DAC or S/PDIF output played into a 32-bit WAV file. The constructor
 * creates the file and Arm discards whatever the card host already held. Collect is called
 * repeatedly while a stream plays and appends one take at a time, up to spanFrames_. Finish drains
 * the rest, closes the file and checks that the whole span arrived. A failed take, dropped frames
 * or a writer error each end in a Failure.
 */
#include "tools/krv5play/OutputTap.h"

#include "tools/krv5play/Errors.h"

#include <algorithm>
#include <cstdio>

namespace krv5play {

namespace {

// These give channels_, and with 32-bit samples every frame written is channels_ * 4 bytes.
constexpr uint32_t kDacChannels = 8;
constexpr uint32_t kSpdifChannels = 2;

const char* Name(OutputTap::Output output) { return output == OutputTap::Output::Dac ? "DAC" : "S/PDIF output"; }

} // namespace

OutputTap::OutputTap(transport::ControlClient& board, unsigned card, Output output, const std::string& path,
                     uint32_t sampleRate, uint64_t spanFrames)
    : board_(board), card_(card), output_(output), path_(path), spanFrames_(spanFrames),
      channels_(output == Output::Dac ? kDacChannels : kSpdifChannels)
{
    WaveFormat format;
    format.channels = static_cast<uint16_t>(channels_);
    format.sampleRate = sampleRate;
    format.bitsPerSample = 32;
    // The DAC's hardware order is no speaker order a mask can name.
    format.channelMask = output == Output::Dac ? 0 : 0x3;
    std::string error;
    if (!writer_.Open(path, format, &error)) {
        throw Failure(error);
    }
}

bool OutputTap::Take(transport::CapturedBlock* block)
{
    // Both calls take from stream 0 of the chosen output.
    const transport::IoStatus status = output_ == Output::Dac ? board_.TakeDacOutput(card_, 0, block)
                                                              : board_.TakeSpdifOutput(card_, 0, block);
    if (!status.Succeeded()) {
        throw Failure(std::string("cannot take the ") + Name(output_) + "'s audio from the card host (" +
                      transport::FormatStatus(status.status) + ")");
    }
    // An empty block means the card host had nothing new, which ends the loops in Arm and Finish.
    return block->Frames() > 0;
}

void OutputTap::Arm()
{
    transport::CapturedBlock block;
    while (Take(&block)) {
    }
}

// One take a call: the board plays on while a take travels, so taking until
// nothing is left could keep the player from feeding the card for ever.
bool OutputTap::Collect()
{
    transport::CapturedBlock block;
    // Once spanFrames_ frames are written no further take is made, so audio played after the span
    // stays on the card host.
    if (writer_.Frames() >= spanFrames_ || !Take(&block)) {
        return false;
    }
    if (block.droppedFrames > 0) {
        throw Failure(std::string("the board dropped ") + std::to_string(block.droppedFrames) + " frames of the " +
                      Name(output_) + " (taken too late)");
    }
    // The last take is cut to what the span still lacks. With a span of 48000, 47000 already
    // written and a 4096-frame block, only 1000 frames are written, 1000 * channels_ * 4 bytes.
    const uint64_t frames = std::min<uint64_t>(block.Frames(), spanFrames_ - writer_.Frames());
    std::string error;
    if (!writer_.Append(reinterpret_cast<const uint8_t*>(block.samples.data()), frames * channels_ * 4, &error)) {
        throw Failure(error);
    }
    return true;
}

void OutputTap::Finish()
{
    while (Collect()) {
    }
    const uint64_t written = writer_.Frames();
    std::string error;
    if (!writer_.Finish(&error)) {
        throw Failure(error);
    }
    // An S/PDIF output that produced nothing only draws a warning, while a partly filled span
    // fails below.
    if (written == 0 && output_ == Output::Spdif) {
        std::fprintf(stderr, "krv5play: the S/PDIF output sent nothing (is it on? krv5ctl set spdif-config 0x10000); "
                             "%s is empty\n", path_.c_str());
        return;
    }
    if (written < spanFrames_) {
        throw Failure(std::string("the ") + Name(output_) + " played only " + std::to_string(written) + " of " +
                      std::to_string(spanFrames_) + " frames; " + path_ + " is short");
    }
}

} // namespace krv5play

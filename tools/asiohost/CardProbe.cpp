/*
 * Wraps a control-client connection to board 0 of the card host: the constructor connects, FeedAdc
 * sets the ADC input to the pattern, and the two DAC methods pull captured output blocks, either
 * discarding them or handing them to a DacCheck. Every transport status goes through Check, which
 * turns a failed call into a Failure naming what the host did not do. The destructor resets the
 * ADC input to a default signal.
 */
#include "tools/asiohost/CardProbe.h"

#include "tools/asiohost/Errors.h"

namespace asiohost {

namespace {

void Check(const transport::IoStatus& status, const std::string& what)
{
    if (!status.Succeeded()) {
        throw Failure("the card host did not " + what + " (" + transport::FormatStatus(status.status) + ")");
    }
}

} // namespace

CardProbe::CardProbe(const transport::CardAddress& address)
{
    std::string error;
    board_ = transport::ControlClient::Connect(address, &error);
    if (!board_) {
        throw Failure("--verify needs the simulated card: no card host at " + address.ToString() + " (" + error +
                      ")");
    }
}

CardProbe::~CardProbe()
{
    // The status is ignored because a destructor is noexcept by default, so throwing here would
    // call std::terminate.
    board_->SetAdcInput(kBoard, transport::InputSignal{});
}

void CardProbe::FeedAdc(const InputPattern& pattern)
{
    Check(board_->SetAdcInput(kBoard, transport::InputSignal::Frames(pattern.Interleaved(), true)),
          "feed the board's ADC");
}

void CardProbe::DropDacOutput()
{
    transport::CapturedBlock block;
    // Blocks are taken until one comes back empty, so the next TakeDacOutput sees only output
    // played after this call.
    do {
        Check(board_->TakeDacOutput(kBoard, 0, &block), "give what the DAC played");
    } while (block.Frames() > 0);
}

bool CardProbe::TakeDacOutput(DacCheck* check)
{
    transport::CapturedBlock block;
    Check(board_->TakeDacOutput(kBoard, 0, &block), "give what the DAC played");
    if (block.droppedFrames > 0) {
        throw Failure("the board dropped " + std::to_string(block.droppedFrames) +
                      " frames of the DAC's output before asiohost took them");
    }
    // Only blocks that carry frames must have kDacChannels channels; an empty block may report any
    // count.
    if (block.channels != DacCheck::kDacChannels && block.Frames() > 0) {
        throw Failure("the card host gave the DAC's output in " + std::to_string(block.channels) +
                      " channels, not " + std::to_string(DacCheck::kDacChannels));
    }
    check->Frames(block.samples.data(), block.Frames());
    return block.Frames() > 0;
}

} // namespace asiohost

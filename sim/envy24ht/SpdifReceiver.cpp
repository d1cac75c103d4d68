/*
 * Checks each finished serial transfer to the receiver for its length and chip address, adds any
 * fault the link already found, logs and drops a faulty transfer, and stores a good one in the
 * receiver's state.
 */
#include "sim/envy24ht/SpdifReceiver.h"

namespace sim {

std::string SpdifReceiver::FrameFault(const SerialTransfer& transfer)
{
    if (transfer.count != kFrameBits && transfer.count != kAddressOnlyBits) {
        return "a frame has " + std::to_string(kFrameBits) + " bits (" +
               std::to_string(kAddressOnlyBits) + " to set the register pointer only)";
    }
    // The first byte is the top eight of count bits: 24 bits 0x200141 give 0x20. The length check
    // above keeps the shift at 8 or 16.
    const auto first = static_cast<uint8_t>(transfer.bits >> (transfer.count - 8));
    if (first != kChipAddress) {
        return "first byte " + Hex(first, 2) + " is not the chip address " + Hex(kChipAddress, 2);
    }
    return {};
}

void SpdifReceiver::End(const SerialTransfer& transfer)
{
    std::string why = transfer.fault;
    const std::string frameFault = FrameFault(transfer);
    if (!frameFault.empty()) {
        AddReason(why, frameFault);
    }
    if (!why.empty()) {
        log_.Add(Name(), transfer.Describe() + ": " + why);
        return;
    }
    Store(transfer);
}

void SpdifReceiver::Store(const SerialTransfer& transfer)
{
    ++state_.framesReceived;
    // An address-only frame still counts in framesReceived, but it writes no register.
    if (transfer.count == kAddressOnlyBits) {
        ++state_.addressOnlyFrames;
        return;
    }
    // The register is the middle byte and the value the low byte; the casts drop the chip address,
    // so 0x200441 sets register 0x04 to 0x41.
    const auto reg = static_cast<uint8_t>(transfer.bits >> 8);
    state_.registers[reg] = static_cast<uint8_t>(transfer.bits);
    state_.written[reg] = true;
}

}  // namespace sim

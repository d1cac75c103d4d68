/*
 * Rebuilds AC'97 register writes from GPIO level changes. OnLevels handles the reset line first,
 * then counts data-byte changes, then latches the byte on each rising strobe, and writes on a
 * rising execute line. Pending holds the latched bytes, how often each was latched, and the fault
 * text gathered so far. Execute checks it through ExecuteFault and either stores the value in
 * state_ or logs why not. Both paths then clear Pending. dataChanges_ is shared by LatchByte and
 * Execute and restarts at every strobe edge.
 */
#include "sim/envy24ht/Ac97Codec.h"

namespace sim {

namespace {

constexpr const char* kDeviceName = "AC'97 codec";
constexpr const char* kLatchNames[] = {"register index", "low byte", "high byte"};
// Indexed by Latch, in the same order as kLatchNames: index, low byte, high byte.
constexpr unsigned kLatchLines[] = {line::kAc97LatchIndex, line::kAc97LatchLow,
                                    line::kAc97LatchHigh};
// A valid index is even and below 0x80: 0x7E passes, 0x7F and 0x80 do not.
constexpr unsigned kRegisterCount = 128;

}  // namespace

bool Ac97Codec::Pending::Empty() const
{
    // Only the latch counts are compared; the fault text is written only together with a latch.
    return latched == std::array<unsigned, kLatchCount>{};
}

std::string Ac97Codec::Pending::Describe() const
{
    std::string text;
    for (unsigned i = 0; i < kLatchCount; ++i) {
        if (latched[i] != 0) {
            AddReason(text, std::string(kLatchNames[i]) + " " + Hex(bytes[i], 2));
        }
    }
    return text.empty() ? "nothing latched" : text;
}

void Ac97Codec::OnLevels(const LineChange& change)
{
    // Reset comes first: if one change ends a pulse and raises a strobe, the latches are cleared
    // and then the new byte is latched.
    OnResetLine(change);
    // Counted before latching, so a byte that is put on the lines and strobed in the same access
    // counts as one change.
    if (change.Changed(kAc97DataLines)) {
        ++dataChanges_;
    }
    for (unsigned i = 0; i < kLatchCount; ++i) {
        // Several strobes can rise in one change, and each one latches the same data byte.
        if (change.Rose(kLatchLines[i])) {
            LatchByte(static_cast<Latch>(i), change.Ac97Data());
        }
    }
    // Execute follows the latches, so one change that raises a latch and execute writes with the
    // byte just latched.
    if (change.Rose(line::kAc97Execute)) {
        Execute();
    }
}

void Ac97Codec::OnResetLine(const LineChange& change)
{
    if (change.Fell(line::kAc97Reset)) {
        resetLineFell_ = true;
        return;
    }
    // A rise counts only after a fall has been seen; a line that was already low at construction
    // gives no pulse when it rises.
    if (!change.Rose(line::kAc97Reset) || !resetLineFell_) {
        return;
    }
    resetLineFell_ = false;
    ++state_.resetPulses;
    if (!pending_.Empty()) {
        log_.Add(kDeviceName, "interface reset with a write half latched (" + pending_.Describe() +
                                  "): the write is lost");
    }
    // dataChanges_ is left as it is; only the latched write is dropped.
    pending_ = Pending{};
}

void Ac97Codec::LatchByte(Latch which, uint8_t byte)
{
    // One change before a latch is expected; zero is fine too, e.g. a low byte that equals the
    // index byte already on the lines.
    if (dataChanges_ > 1) {
        AddReason(pending_.fault, "data byte changed " + std::to_string(dataChanges_) +
                                      " times before the " + kLatchNames[which] + " was latched");
    }
    pending_.bytes[which] = byte;
    // The latches are counted rather than flagged, so ExecuteFault can report a byte latched
    // twice.
    ++pending_.latched[which];
    dataChanges_ = 0;
}

std::string Ac97Codec::ExecuteFault() const
{
    std::string why = pending_.fault;
    for (unsigned i = 0; i < kLatchCount; ++i) {
        if (pending_.latched[i] == 0) {
            AddReason(why, std::string("no ") + kLatchNames[i] + " latched");
        } else if (pending_.latched[i] > 1) {
            AddReason(why, std::string(kLatchNames[i]) + " latched " +
                               std::to_string(pending_.latched[i]) + " times");
        }
    }
    const uint8_t index = pending_.bytes[kIndex];
    // The index is checked only once it has been latched; otherwise the message about no index
    // latched already covers it.
    if (pending_.latched[kIndex] != 0 && (index >= kRegisterCount || (index & 1) != 0)) {
        AddReason(why, "no register " + Hex(index, 2) + " (even numbers 0x00 to 0x7E)");
    }
    return why;
}

void Ac97Codec::Execute()
{
    // The execute edge also restarts the change count, so changes made before it are not held
    // against the next write's first latch.
    dataChanges_ = 0;
    const std::string why = ExecuteFault();
    if (!why.empty()) {
        log_.Add(kDeviceName, "write executed with " + pending_.Describe() + ": " + why);
    } else {
        const uint8_t index = pending_.bytes[kIndex];
        // The high byte goes over the low one: high 0x12 and low 0x34 store 0x1234.
        state_.registers[index] =
            static_cast<uint16_t>((pending_.bytes[kHigh] << 8) | pending_.bytes[kLow]);
        state_.written[index] = true;
        ++state_.writes;
    }
    // Cleared after a faulty write too, so the next write starts with no latches.
    pending_ = Pending{};
}

}  // namespace sim

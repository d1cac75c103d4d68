/*
 * Runs one sample clock of the multitrack engines per Step. Each Step takes the input frames, lets
 * every moving playback and record engine move its words through bus memory, builds the DAC and
 * S/PDIF output frames from the played words and the routing, feeds the peak meters, and raises
 * the unmasked period interrupts. A bus-memory fault aborts the engine and raises a FIFO error
 * instead of a period. While no engine moves, SkipIdle advances the inputs and meters in bulk, and
 * FramesToNextInterrupt with TimeFor gives the distance to the nearest unmasked period end.
 */
#include "sim/envy24ht/Multitrack.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace sim {

namespace {
constexpr Block M = Block::Multitrack;
constexpr uint32_t kMaskOffset = 0x03;
constexpr uint32_t kChannelCountOffset = 0x19;
constexpr uint32_t kSpdifConfigOffset = 0x07;  // controller block
constexpr uint8_t kSpdifOutputEnable = 0x80;

// Registers of the engines; only the multichannel engine's length and period have
// a high byte (M+0x16, M+0x1E).
constexpr DmaEngineLayout kMultichannel{0x01, 0x10, 0x14, 0x1C, 3};
constexpr DmaEngineLayout kRecord{0x02, 0x20, 0x24, 0x26, 2};
constexpr DmaEngineLayout kSpdifRecord{0x04, 0x30, 0x34, 0x36, 2};
constexpr DmaEngineLayout kSpdifPlayback{0x80, 0x40, 0x44, 0x46, 2};
}  // namespace

Multitrack::Multitrack()
    : multichannel_(kMultichannel),
      record_(kRecord),
      spdifRecord_(kSpdifRecord),
      spdifPlayback_(kSpdifPlayback),
      control_({&multichannel_, &record_, &spdifRecord_, &spdifPlayback_})
{
}

void Multitrack::AttachTo(RegisterBus& bus)
{
    bus.Attach(multichannel_);
    bus.Attach(record_);
    bus.Attach(spdifRecord_);
    bus.Attach(spdifPlayback_);
    bus.Attach(control_);
    bus.Attach(peaks_);
}

uint32_t Multitrack::SampleRate(const RegisterFile& registers) const
{
    return SampleClock::Rate(registers.Byte(M, SampleClock::kRateOffset), spdifInRate_);
}

uint64_t Multitrack::FramesIn(uint64_t nanoseconds, const RegisterFile& registers)
{
    return clock_.FramesIn(nanoseconds, SampleRate(registers));
}

void Multitrack::SetSpdifInputRate(uint32_t hz)
{
    // Zero is allowed and means no signal: Step then uses a zero S/PDIF input frame, and SkipIdle
    // leaves spdifIn_ where it is.
    if (hz > kMaxSpdifInputRate) {
        throw std::invalid_argument("S/PDIF input rate " + std::to_string(hz) + " Hz is above " +
                                    std::to_string(kMaxSpdifInputRate));
    }
    spdifInRate_ = hz;
}

void Multitrack::SetCaptureLimit(size_t frames)
{
    dac_.SetLimit(frames);
    spdifOut_.SetLimit(frames);
}

size_t Multitrack::MultichannelWords(const RegisterFile& registers)
{
    // 3, 2, 1, 0 give 2, 4, 6, 8 channels.
    return kDacChannels - 2 * (registers.Byte(M, kChannelCountOffset) & 0x03);
}

bool Multitrack::SpdifTransmitterOn(const RegisterFile& registers)
{
    return (registers.Byte(Block::Controller, kSpdifConfigOffset) & kSpdifOutputEnable) != 0;
}

void Multitrack::Step(const RegisterFile& registers, InterruptStatus& interrupts, BusMemory* memory)
{
    const uint32_t rate = SampleRate(registers);
    // The S/PDIF input source advances only while its rate is nonzero.
    const InputFrames inputs{adc_.Next(rate), spdifInRate_ != 0 ? spdifIn_.Next(rate) : StereoFrame{}};
    Cycle cycle{memory, interrupts};
    Played played;
    // Both playback engines move before the record engines, and all four share cycle, so their
    // period bits gather into one mask. The multichannel engine moves only the words that M+0x19
    // selects.
    played.dacFed = Play(multichannel_, std::span(played.dac).first(MultichannelWords(registers)), cycle);
    played.spdifFed = Play(spdifPlayback_, played.spdif, cycle);
    Record(record_, inputs.adc, cycle);
    Record(spdifRecord_, inputs.spdif, cycle);

    const OutputRouting routing = OutputRouting::Read(registers);
    const auto dac = DacFrame(routing, inputs, played);
    // The DAC capture grows only on clocks where the multichannel engine moved its words without a
    // fault.
    if (played.dacFed) {
        dac_.Append(dac);
    }
    // The S/PDIF output carries the S/PDIF playback words when that engine played, and otherwise
    // the DAC's first pair. It does so only while C+0x07 bit 0x80 is set; when it is not fed, the
    // meters see zeros for it.
    const bool spdifFed = SpdifTransmitterOn(registers) && (played.spdifFed || played.dacFed);
    const auto spdif = spdifFed ? SpdifFrame(routing, inputs, played) : std::array<uint32_t, kSpdifChannels>{};
    if (spdifFed) {
        spdifOut_.Append(spdif);
    }
    Meter(dac, spdif, inputs);
    // Masked period bits are dropped with cycle, so unmasking later raises nothing for a period
    // that has already ended. FIFO errors from faults were raised whatever M+0x03 holds.
    const uint8_t mask = registers.Byte(M, kMaskOffset);
    interrupts.RaiseDma(static_cast<uint8_t>(cycle.periods & ~mask));
}

uint64_t Multitrack::FramesToNextInterrupt(const RegisterFile& registers) const
{
    const uint8_t mask = registers.Byte(M, kMaskOffset);
    const std::pair<const DmaEngine*, size_t> engines[] = {{&multichannel_, MultichannelWords(registers)},
                                                          {&record_, 2},
                                                          {&spdifRecord_, 2},
                                                          {&spdifPlayback_, 2}};
    // 0 stands for none: no engine is moving with its bit clear in M+0x03.
    uint64_t nearest = 0;
    for (const auto& [engine, frameWords] : engines) {
        // The record and S/PDIF engines move 2 words per frame, as Play and Record give them a
        // stereo frame.
        if (!control_.Moving(*engine) || (mask & engine->Bit()) != 0) {
            continue;
        }
        // The period ends within the frame that moves its last word.
        const uint64_t frames = (engine->WordsToPeriodEnd() + frameWords - 1) / frameWords;
        if (nearest == 0 || frames < nearest) {
            nearest = frames;
        }
    }
    return nearest;
}

uint64_t Multitrack::TimeFor(uint64_t frames, const RegisterFile& registers) const
{
    return clock_.TimeFor(frames, SampleRate(registers));
}

bool Multitrack::Idle() const
{
    return !control_.Moving(multichannel_) && !control_.Moving(record_) && !control_.Moving(spdifRecord_) &&
           !control_.Moving(spdifPlayback_);
}

void Multitrack::SkipIdle(uint64_t frames, const RegisterFile& registers)
{
    const uint32_t rate = SampleRate(registers);
    // An S/PDIF input with no rate counts as silent.
    const bool spdifInSilent = spdifInRate_ == 0 || spdifIn_.Silent();
    // With both inputs silent the meters only decay, so every frame is skipped in one call per
    // part.
    if (adc_.Silent() && spdifInSilent) {
        adc_.Skip(frames, rate);
        if (spdifInRate_ != 0) {
            spdifIn_.Skip(frames, rate);
        }
        peaks_.Decay(frames);
        return;
    }
    // A live input still reaches the meters, directly and through any output it is
    // routed to; the registers cannot change while the board's lock is held.
    const OutputRouting routing = OutputRouting::Read(registers);
    const Played nothingPlayed;
    // Each live input frame is metered one at a time, so the cost grows with frames. The output
    // words come from DacFrame with nothing played, and the S/PDIF output words are zero.
    for (uint64_t frame = 0; frame < frames; ++frame) {
        const InputFrames inputs{adc_.Next(rate), spdifInRate_ != 0 ? spdifIn_.Next(rate) : StereoFrame{}};
        Meter(DacFrame(routing, inputs, nothingPlayed), {}, inputs);
    }
}

bool Multitrack::Play(DmaEngine& engine, std::span<uint32_t> frame, Cycle& cycle)
{
    // An engine that is not moving plays nothing and returns false. A faulted transfer also
    // returns false, so its words never reach the outputs.
    return control_.Moving(engine) && Account(engine, engine.Play(cycle.memory, frame), cycle);
}

void Multitrack::Record(DmaEngine& engine, const StereoFrame& frame, Cycle& cycle)
{
    if (control_.Moving(engine)) {
        const std::array words{frame.left, frame.right};
        Account(engine, engine.Record(cycle.memory, words), cycle);
    }
}

bool Multitrack::Account(DmaEngine& engine, const DmaTransfer& transfer, Cycle& cycle)
{
    // A fault returns before the period check, so a faulted transfer never counts as a period end.
    if (transfer.faulted) {
        Fault(engine, transfer.faultAddress, cycle.interrupts);
        return false;
    }
    if (transfer.periodEnded) {
        cycle.periods |= engine.Bit();
    }
    return true;
}

void Multitrack::Fault(DmaEngine& engine, uint32_t address, InterruptStatus& interrupts)
{
    // The engine is aborted through control_, and the FIFO error is raised under the engine's own
    // bit in M+0x1A.
    control_.Abort(engine);
    // The engine's FIFO runs dry (or over) behind the abort.
    interrupts.RaiseFifoError(engine.Bit());
    ++faultCount_;
    // Every fault is counted, but only the first kMaxFaultsKept are kept with their addresses.
    if (faults_.size() < kMaxFaultsKept) {
        faults_.push_back({engine.Bit(), address});
    }
}

std::array<uint32_t, Multitrack::kDacChannels> Multitrack::DacFrame(const OutputRouting& routing,
                                                                   const InputFrames& inputs, const Played& played)
{
    std::array<uint32_t, kDacChannels> dac{};
    // With no multichannel words this clock, the DAC frame is silent whatever the routing.
    // Otherwise only words 0 and 1 (front left and right) can be replaced by a routed input.
    if (played.dacFed) {
        dac = played.dac;
        dac[0] = OutputRouting::Sample(routing.frontLeft, dac[0], inputs);
        dac[1] = OutputRouting::Sample(routing.frontRight, dac[1], inputs);
    }
    return dac;
}

std::array<uint32_t, Multitrack::kSpdifChannels> Multitrack::SpdifFrame(const OutputRouting& routing,
                                                                       const InputFrames& inputs,
                                                                       const Played& played)
{
    // When the S/PDIF engine did not play, the DAC's first two words feed the S/PDIF routing. Step
    // calls this only when one of the two engines played.
    const uint32_t* pcm = played.spdifFed ? played.spdif.data() : played.dac.data();
    return {OutputRouting::Sample(routing.spdifLeft, pcm[0], inputs),
            OutputRouting::Sample(routing.spdifRight, pcm[1], inputs)};
}

void Multitrack::Meter(const std::array<uint32_t, kDacChannels>& dac,
                       const std::array<uint32_t, kSpdifChannels>& spdif, const InputFrames& inputs)
{
    // Places the DAC, S/PDIF output, ADC and S/PDIF input words at PeakMeters' fixed positions, so
    // the meters take a whole clock in one Measure call.
    PeakMeters::Frame words{};
    std::copy(dac.begin(), dac.end(), words.begin() + PeakMeters::kDacFirst);
    std::copy(spdif.begin(), spdif.end(), words.begin() + PeakMeters::kSpdifOutFirst);
    words[PeakMeters::kAdcFirst] = inputs.adc.left;
    words[PeakMeters::kAdcFirst + 1] = inputs.adc.right;
    words[PeakMeters::kSpdifInFirst] = inputs.spdif.left;
    words[PeakMeters::kSpdifInFirst + 1] = inputs.spdif.right;
    peaks_.Measure(words);
}

}  // namespace sim

// The controller's multitrack unit at work, one sample clock at a time: its four
// DMA engines with their start and pause bits, the inputs they record and the
// outputs they play.
//
// Per sample clock each moving engine moves one frame: the multichannel playback
// engine 2, 4, 6 or 8 words as M+0x19 says (3, 2, 1, 0), the others 2 words. An
// engine that ends a period raises its bit in M+0x00 (and the multitrack bit of
// C+0x02) unless M+0x03 masks it. An engine whose words lie outside bus memory
// stops, clears its start bit and raises a FIFO error with its bit.
//
// Outputs are captured while an engine feeds them. The DAC takes the multichannel
// engine's frame in hardware word order (front, rear, center/LFE, back-surround),
// zeros in the words beyond the channel count, its front pair routed as
// OutputRouting says. The S/PDIF transmitter (on while C+0x07 bit 0x80 is set)
// takes the S/PDIF playback engine's frame while that engine moves, otherwise the
// front pair the multichannel engine played, both routed as OutputRouting says.
//
// The peak meters follow the words the DAC and the S/PDIF transmitter take (zeros
// while nothing feeds them) and both inputs, every clock (PeakMeters.h).
//
// The ADC input and the S/PDIF input give one frame per clock. The S/PDIF input
// has a rate, or none (no signal: it gives zeros, and stops the clock while it is
// the clock master); when it is not the master, the internal clock takes one of
// its frames per clock.
#pragma once

#include "sim/envy24ht/AudioCapture.h"
#include "sim/envy24ht/BusMemory.h"
#include "sim/envy24ht/DmaControl.h"
#include "sim/envy24ht/DmaEngine.h"
#include "sim/envy24ht/InterruptStatus.h"
#include "sim/envy24ht/OutputRouting.h"
#include "sim/envy24ht/PeakMeters.h"
#include "sim/envy24ht/RegisterBus.h"
#include "sim/envy24ht/SampleClock.h"
#include "sim/envy24ht/SignalSource.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace sim {

// An engine stopped by an access outside bus memory.
struct DmaFault {
    uint8_t channel;   // the engine's bit
    uint32_t address;  // of the first word it could not move
};

class Multitrack {
public:
    static constexpr size_t kDacChannels = 8;
    static constexpr size_t kSpdifChannels = 2;
    static constexpr size_t kMaxFaultsKept = 1000;
    static constexpr uint32_t kMaxSpdifInputRate = 1'000'000;

    Multitrack();
    Multitrack(const Multitrack&) = delete;
    Multitrack& operator=(const Multitrack&) = delete;

    // The engines' registers, the start and pause bits and the peak meters join the bus; the
    // multitrack unit must outlive it.
    void AttachTo(RegisterBus& bus);

    // The rate of the sample clock now, 0 while there is none.
    uint32_t SampleRate(const RegisterFile& registers) const;
    // Whole sample clocks within the next nanoseconds at the rate of now.
    uint64_t FramesIn(uint64_t nanoseconds, const RegisterFile& registers);
    // One sample clock.
    void Step(const RegisterFile& registers, InterruptStatus& interrupts, BusMemory* memory);
    // Sample clocks until the next period interrupt that M+0x03 lets through (the
    // clock that raises it included); 0 when no moving engine will raise one.
    uint64_t FramesToNextInterrupt(const RegisterFile& registers) const;
    // Nanoseconds until that many sample clocks have passed at the rate of now.
    uint64_t TimeFor(uint64_t frames, const RegisterFile& registers) const;
    // No engine moves: a sample clock only moves the inputs on, and raises nothing.
    bool Idle() const;
    // That many sample clocks of an idle unit at once, as many Steps would run them.
    void SkipIdle(uint64_t frames, const RegisterFile& registers);

    void SetAdcInput(SignalSource source) { adc_ = std::move(source); }
    void SetSpdifInput(SignalSource source) { spdifIn_ = std::move(source); }
    // 0 for no signal; std::invalid_argument above kMaxSpdifInputRate.
    void SetSpdifInputRate(uint32_t hz);

    void SetCaptureLimit(size_t frames);
    CapturedAudio TakeDacOutput() { return dac_.Take(); }
    CapturedAudio TakeSpdifOutput() { return spdifOut_.Take(); }

    void SetPeakLevel(unsigned index, uint8_t level) { peaks_.SetLevel(index, level); }

    uint32_t DmaFaultCount() const { return faultCount_; }
    const std::vector<DmaFault>& DmaFaults() const { return faults_; }

private:
    // What one clock's engines did so far.
    struct Cycle {
        BusMemory* memory;
        InterruptStatus& interrupts;
        uint8_t periods = 0;
    };
    struct Played {
        std::array<uint32_t, kDacChannels> dac{};
        bool dacFed = false;
        std::array<uint32_t, kSpdifChannels> spdif{};
        bool spdifFed = false;
    };

    static size_t MultichannelWords(const RegisterFile& registers);
    static bool SpdifTransmitterOn(const RegisterFile& registers);

    bool Play(DmaEngine& engine, std::span<uint32_t> frame, Cycle& cycle);
    void Record(DmaEngine& engine, const StereoFrame& frame, Cycle& cycle);
    bool Account(DmaEngine& engine, const DmaTransfer& transfer, Cycle& cycle);
    void Fault(DmaEngine& engine, uint32_t address, InterruptStatus& interrupts);
    // The frames the outputs take at this clock, zeros while nothing feeds them.
    static std::array<uint32_t, kDacChannels> DacFrame(const OutputRouting& routing, const InputFrames& inputs,
                                                       const Played& played);
    static std::array<uint32_t, kSpdifChannels> SpdifFrame(const OutputRouting& routing, const InputFrames& inputs,
                                                           const Played& played);
    void Meter(const std::array<uint32_t, kDacChannels>& dac, const std::array<uint32_t, kSpdifChannels>& spdif,
               const InputFrames& inputs);

    DmaEngine multichannel_;
    DmaEngine record_;
    DmaEngine spdifRecord_;
    DmaEngine spdifPlayback_;
    DmaControl control_;
    SampleClock clock_;
    SignalSource adc_;
    SignalSource spdifIn_;
    uint32_t spdifInRate_ = 0;
    AudioCapture dac_{kDacChannels};
    AudioCapture spdifOut_{kSpdifChannels};
    PeakMeters peaks_;
    uint32_t faultCount_ = 0;
    std::vector<DmaFault> faults_;
};

}  // namespace sim

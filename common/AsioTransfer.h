// The ASIO block sizes and the shared transfer region through which ASIO audio
// crosses between AsioKRV5 and the driver. All sizes are in bytes unless named
// "samples"; N is the block size in samples, a sample is 32 bits (Int32LSB).
#pragma once

#include <stdint.h>

namespace krv5 {

// Block sizes in samples that the ASIO latency setting may take.
inline constexpr uint32_t kAsioLatencyList[] = {192,  256,  336,  512,  800,  1024,
                                                1344, 1450, 1600, 1800, 2048, 2688};
inline constexpr uint32_t kAsioLatencyCount = sizeof(kAsioLatencyList) / sizeof(kAsioLatencyList[0]);
inline constexpr uint32_t kAsioMinBlockSize = kAsioLatencyList[0];

constexpr bool IsAsioLatency(uint32_t samples)
{
    for (uint32_t entry : kAsioLatencyList) {
        if (entry == samples) {
            return true;
        }
    }
    return false;
}

inline constexpr uint32_t kAsioInputChannels = 2;
inline constexpr uint32_t kAsioOutputChannels = 8;
inline constexpr uint32_t kAsioSampleBytes = 4;

// Region layout. Each channel has two halves of N samples, side by side.
constexpr uint32_t AsioRegionBytes(uint32_t n) { return 160 * n; }
constexpr uint32_t AsioHalfBytes(uint32_t n) { return kAsioSampleBytes * n; }

constexpr uint32_t AsioInputHalfOffset(uint32_t n, uint32_t channel, uint32_t half)
{
    return 16 * n + 8 * n * channel + 4 * n * half;
}

constexpr uint32_t AsioOutputHalfOffset(uint32_t n, uint32_t channel, uint32_t half)
{
    return 80 * n + 8 * n * channel + 4 * n * half;
}

// ICEAPI_ASIO_TRANSFER carries the region's start with an input length of 16 N and
// an output length of 64 N; the driver finds the outputs 64 N after the first
// section, that is at input length + 64 N.
constexpr uint32_t AsioTransferInputLength(uint32_t n) { return 16 * n; }
constexpr uint32_t AsioTransferOutputLength(uint32_t n) { return 64 * n; }
constexpr uint32_t AsioOutputSectionOffset(uint32_t transferInputLength)
{
    return transferInputLength + 4 * transferInputLength;
}

static_assert(AsioOutputSectionOffset(AsioTransferInputLength(1)) == AsioOutputHalfOffset(1, 0, 0));
static_assert(AsioOutputHalfOffset(1, kAsioOutputChannels - 1, 1) + AsioHalfBytes(1) == 144);

} // namespace krv5

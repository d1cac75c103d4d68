/*
 * Decodes the route word into one 3-bit code per routed output channel, and turns a code into that
 * channel's sample: the engines' word, an input word, or 0 for any code not listed.
 */
#include "sim/envy24ht/OutputRouting.h"

namespace sim {

namespace {
enum RouteCode : uint8_t {
    kPlayed = 0,
    kAdcLeft = 2,
    kAdcRight = 3,
    kSpdifInLeft = 6,
    kSpdifInRight = 7,
};

uint8_t CodeAt(uint32_t routes, unsigned shift)
{
    return static_cast<uint8_t>((routes >> shift) & 0x07);
}
}  // namespace

OutputRouting OutputRouting::Read(const RegisterFile& registers)
{
    uint32_t routes = 0;
    // Byte i lands in bits 8i to 8i+7, so the four bytes from M+0x2C read as one little-endian
    // word.
    for (unsigned i = 0; i < 4; ++i) {
        routes |= uint32_t{registers.Byte(Block::Multitrack, kRouteOffset + i)} << (8 * i);
    }
    return {CodeAt(routes, 0), CodeAt(routes, 3), CodeAt(routes, 8), CodeAt(routes, 20)};
}

uint32_t OutputRouting::Sample(uint8_t code, uint32_t played, const InputFrames& inputs)
{
    switch (code) {
    case kPlayed:
        return played;
    case kAdcLeft:
        return inputs.adc.left;
    case kAdcRight:
        return inputs.adc.right;
    case kSpdifInLeft:
        return inputs.spdif.left;
    case kSpdifInRight:
        return inputs.spdif.right;
    default:
        return 0;
    }
}

}  // namespace sim

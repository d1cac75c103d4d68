// The rate the card's clock runs at, as the driver reports it. A stream's own rate
// is only a wish: while another stream runs, or the clock is locked or taken from
// the S/PDIF input, the card keeps its clock and the stream runs at that rate.
#pragma once

#include <cstdint>

namespace krv5play {

// Failure when the driver cannot be asked.
uint32_t CardClockRate(unsigned card);

} // namespace krv5play

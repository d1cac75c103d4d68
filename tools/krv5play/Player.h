// krv5play play: a WAV file through the card's render pin, with what the board's
// DAC and S/PDIF output played over exactly that span written beside.
#pragma once

#include "tools/krv5play/CommandLine.h"
#include "transport/CardAddress.h"

namespace krv5play {

void Play(const transport::CardAddress& address, unsigned card, const PlayOptions& options);

} // namespace krv5play

// krv5play feed: what the simulated board's S/PDIF input and ADC receive.
#pragma once

#include "tools/krv5play/CommandLine.h"
#include "transport/CardAddress.h"

namespace krv5play {

void Feed(const transport::CardAddress& address, unsigned card, const FeedOptions& options);

} // namespace krv5play

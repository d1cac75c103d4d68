// Finds a card's filters among the card host's KSCATEGORY_AUDIO interfaces: each
// card registers one "...\Wave" and one "...\Topology", in card order.
#pragma once

#include "transport/CardAddress.h"

#include <string>

namespace audioclient {

// The user path of card `card`'s filter with that subdevice name ("Wave",
// "Topology"). Failure when the card host cannot be reached or has no such card.
std::string FindFilter(const transport::CardAddress& address, unsigned card, const std::string& subdevice);

} // namespace audioclient

// The card host as krv5ctl meets it: where it listens, what to say when nothing
// answers there, and the simulator's own report of a board.
#pragma once

#include "transport/CardAddress.h"

#include <cstdint>
#include <string>

namespace krv5ctl {

// $KRV5_CARD or the default address. Throws CommandFailed for a malformed variable.
transport::CardAddress CardHostAddress();

// "no card host answers at ...: start one with ...".
std::string NoCardHostMessage(const transport::CardAddress& address);

// The board in the card host's slot `card`, as text or as JSON. Throws CommandFailed.
std::string QueryBoardReport(unsigned card, bool json);

} // namespace krv5ctl

// For tests that must not depend on how loaded the machine is: the card's time
// waits at each ASIO period for the host to come back (see AudioClock's hold).
#pragma once

namespace cardhost {

// True while the driver's ASIO service streams and no notification request of its
// client waits: the next period would find nobody to wake.
bool AsioAwaitsClient();

} // namespace cardhost

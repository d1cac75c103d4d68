// Where the card host listens: an IPv4 address and a TCP port, loopback by default.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace transport {

inline constexpr uint16_t kDefaultCardPort = 47150;
inline constexpr const char kCardAddressVariable[] = "KRV5_CARD";

struct CardAddress {
    uint32_t ipv4 = 0x7F000001;  // host byte order
    uint16_t port = kDefaultCardPort;

    std::string ToString() const;
    bool IsLoopback() const { return (ipv4 >> 24) == 127; }
};

// "HOST:PORT", ":PORT" or "PORT"; HOST is a dotted IPv4 address or "localhost".
// Port 0 ("any free port") only makes sense for listening, so it is refused unless
// anyPort is set.
std::optional<CardAddress> ParseCardAddress(const std::string& text, std::string* error = nullptr,
                                            bool anyPort = false);

// The address clients use: $KRV5_CARD when set, else the default. A malformed
// variable is reported in `error` and the default is returned.
CardAddress CardAddressFromEnvironment(std::string* error = nullptr);

} // namespace transport

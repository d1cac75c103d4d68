/*
 * Parses and prints the IPv4 address and TCP port that clients use to reach the card host,
 * including the value of $KRV5_CARD. ParseCardAddress splits the text at its last colon and hands
 * each side to the local parsers; an empty host keeps the struct's default address.
 */
#include "transport/CardAddress.h"

#include <cstdlib>

namespace transport {

namespace {

std::optional<uint32_t> ParseNumber(const std::string& text, uint32_t max)
{
    // Five digits at most keeps the value under 100000, so the accumulation below cannot overflow
    // before the max check.
    if (text.empty() || text.size() > 5) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value > max) {
        return std::nullopt;
    }
    return value;
}

std::optional<uint32_t> ParseIpv4(const std::string& text)
{
    if (text == "localhost") {
        return 0x7F000001;
    }
    uint32_t address = 0;
    size_t start = 0;
    // Exactly four parts: a dot must follow each of the first three and none the last, so "1.2.3"
    // and "1.2.3.4.5" both fail.
    for (int part = 0; part < 4; ++part) {
        const size_t dot = text.find('.', start);
        const bool last = part == 3;
        if (last != (dot == std::string::npos)) {
            return std::nullopt;
        }
        // Empty parts fail in ParseNumber; leading zeros are accepted, so "010" is 10.
        const auto byte = ParseNumber(text.substr(start, last ? std::string::npos : dot - start), 255);
        if (!byte) {
            return std::nullopt;
        }
        address = (address << 8) | *byte;
        start = dot + 1;
    }
    return address;
}

} // namespace

std::string CardAddress::ToString() const
{
    return std::to_string(ipv4 >> 24) + "." + std::to_string((ipv4 >> 16) & 0xFF) + "." +
           std::to_string((ipv4 >> 8) & 0xFF) + "." + std::to_string(ipv4 & 0xFF) + ":" +
           std::to_string(port);
}

std::optional<CardAddress> ParseCardAddress(const std::string& text, std::string* error, bool anyPort)
{
    CardAddress address;
    // "8080" has no colon, so the whole text is the port and the host is empty.
    const size_t colon = text.rfind(':');
    const std::string host = colon == std::string::npos ? "" : text.substr(0, colon);
    const std::string port = colon == std::string::npos ? text : text.substr(colon + 1);
    const auto portNumber = ParseNumber(port, 65535);
    // An empty host, as in ":8080", keeps the default loopback address.
    const auto hostAddress = host.empty() ? std::optional<uint32_t>(address.ipv4) : ParseIpv4(host);
    if (!portNumber || (*portNumber == 0 && !anyPort) || !hostAddress) {
        if (error != nullptr) {
            *error = "bad card address '" + text + "' (expected HOST:PORT, e.g. 127.0.0.1:" +
                     std::to_string(kDefaultCardPort) + ")";
        }
        return std::nullopt;
    }
    address.ipv4 = *hostAddress;
    address.port = static_cast<uint16_t>(*portNumber);
    return address;
}

CardAddress CardAddressFromEnvironment(std::string* error)
{
    const char* value = std::getenv(kCardAddressVariable);
    // An empty variable counts as unset.
    if (value == nullptr || *value == '\0') {
        return CardAddress{};
    }
    std::string parseError;
    if (auto address = ParseCardAddress(value, &parseError)) {
        return *address;
    }
    if (error != nullptr) {
        *error = std::string(kCardAddressVariable) + ": " + parseError;
    }
    return CardAddress{};
}

} // namespace transport

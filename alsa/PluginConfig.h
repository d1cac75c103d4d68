// The settings of one krv5 PCM: where the card host is and which of its cards.
// They come from the PCM's definition ("address", "card"), else from the
// environment the card host's tools share ($KRV5_CARD, $KRV5_CARD_TIMEOUT).
#pragma once

#include "transport/CardAddress.h"

#include <cstdint>
#include <optional>
#include <string>

namespace krv5alsa {

// How long a call waits for the card host when $KRV5_CARD_TIMEOUT does not say.
inline constexpr uint32_t kDefaultCallTimeoutMs = 5000;

struct PluginConfig {
    transport::CardAddress address;
    unsigned card = 0;
    uint32_t callTimeoutMs = kDefaultCallTimeoutMs;
};

// The fields as the definition gave them (absent: nullopt) and the environment's
// variables (null: unset). False with a reason in `error` for a malformed one.
bool ResolveConfig(const std::optional<std::string>& address, std::optional<long> card, const char* addressVariable,
                   const char* timeoutVariable, PluginConfig* config, std::string* error);

} // namespace krv5alsa

/*
 * Turns the definition's address and card fields, together with two environment variables, into
 * one PluginConfig. Each value present is checked: the address is parsed by the transport library,
 * the card must lie between 0 and kMaxCard, and the timeout must parse as seconds. An absent value
 * keeps the config's default, and the first malformed one stops the resolution with its reason.
 */
#include "alsa/PluginConfig.h"

#include "transport/CallTimeout.h"

namespace krv5alsa {

namespace {

// The card host powers at most four cards.
constexpr long kMaxCard = 3;

} // namespace

bool ResolveConfig(const std::optional<std::string>& address, std::optional<long> card, const char* addressVariable,
                   const char* timeoutVariable, PluginConfig* config, std::string* error)
{
    // The definition's address wins over the environment's.
    const char* source = address ? "the field 'address'" : "$KRV5_CARD";
    // A definition's address wins even when the variable is set; with neither, config->address
    // stays untouched.
    const std::optional<std::string> text = address ? address : addressVariable ? std::optional<std::string>(addressVariable)
                                                                                : std::nullopt;
    if (text) {
        std::string why;
        const std::optional<transport::CardAddress> parsed = transport::ParseCardAddress(*text, &why);
        if (!parsed) {
            *error = std::string(source) + " '" + *text + "' is no card host address: " + why;
            return false;
        }
        config->address = *parsed;
    }
    if (card) {
        // For example, card 4 fails with "takes 0 to 3, not 4".
        if (*card < 0 || *card > kMaxCard) {
            *error = "the field 'card' takes 0 to " + std::to_string(kMaxCard) + ", not " + std::to_string(*card);
            return false;
        }
        config->card = static_cast<unsigned>(*card);
    }
    if (timeoutVariable != nullptr) {
        uint32_t milliseconds = 0;
        if (!transport::ParseCallTimeout(timeoutVariable, &milliseconds)) {
            *error = std::string("$KRV5_CARD_TIMEOUT '") + timeoutVariable + "' is no number of seconds";
            return false;
        }
        config->callTimeoutMs = milliseconds;
    }
    return true;
}

} // namespace krv5alsa

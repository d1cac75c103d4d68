/*
 * Turns the status of a refused pin open into a sentence a user can act on, naming the format and
 * the rule or condition behind the refusal. Describe prints a format as channels/bits/rate. For an
 * invalid-parameter refusal, InvalidParameterRule names the one broken rule when the cause is
 * certain, and otherwise lists each rule the format could have broken. Every message ends with the
 * status in parentheses, as transport::FormatStatus writes it.
 */
#include "audioclient/PinRefusal.h"

#include "transport/ControlClient.h"

namespace audioclient {

namespace {

std::string Describe(const WaveFormat& f)
{
    return std::to_string(f.channels) + " channels/" + std::to_string(f.bitsPerSample) + " bits/" +
           std::to_string(f.sampleRate) + " Hz";
}

bool PlayableChannelCount(uint16_t channels)
{
    return channels == 1 || channels == 2 || channels == 4 || channels == 6 || channels == 8;
}

// The rules of the driver's format check that a format can break; the driver
// says only that one of them was broken.
std::string InvalidParameterRule(uint32_t pin, const WaveFormat& f)
{
    // Pin 0 is kRenderPin; an unplayable count there is a certain cause, so it is returned alone:
    // 3 channels gives "... not 3".
    if (pin == 0 && !PlayableChannelCount(f.channels)) {
        return "the card plays 1, 2, 4, 6 or 8 channels, not " + std::to_string(f.channels);
    }
    std::string rules =
        "the sample rate must equal the measured S/PDIF input rate while the clock comes from the S/PDIF "
        "input, and the locked rate while the rate is locked (krv5ctl get clock, get rate-lock, get rate)";
    if (pin == 0) {
        rules += "; the channel count must match the speaker configuration";
    }
    // Added only for a format that could break it; a non-extensible format, or one at 32000 Hz and
    // up, leaves this rule out.
    if (f.extensible && f.sampleRate < 32000) {
        rules += "; an extensible format below 32000 Hz is refused while the S/PDIF output is on";
    }
    return rules;
}

} // namespace

std::string ExplainPinRefusal(int32_t status, uint32_t pin, const WaveFormat& format)
{
    const std::string code = " (" + transport::FormatStatus(status) + ")";
    switch (status) {
    case kStatusNoMatch:
        return "the driver does not offer this format on pin " + std::to_string(pin) + " (" + Describe(format) +
               ")" + code;
    case kStatusInvalidParameter:
        return "the driver refused the format " + Describe(format) + ": " + InvalidParameterRule(pin, format) + code;
    case kStatusInsufficientResources:
        // Pin 2 is kCapturePin and reads "records"; any other pin reads "plays".
        return "pin " + std::to_string(pin) + " is busy: another client already " +
               (pin == 2 ? "records" : "plays") + " on this card" + code;
    case kStatusUnsuccessful:
        return "the driver opens no stream while the ASIO driver has the card" + code;
    default:
        // Any status not listed above gets this general message, still with its code.
        return "the driver did not open pin " + std::to_string(pin) + code;
    }
}

} // namespace audioclient

/*
 * Sets what the simulated board's S/PDIF input and ADC receive for one card. All option texts are
 * parsed and checked first. Then a single control connection to the card host applies them: the
 * S/PDIF content, then its rate, then the ADC signal. A refused connection or setting ends the run
 * with a Failure naming the setting and the card.
 */
#include "tools/krv5play/InputFeed.h"

#include "tools/krv5play/Errors.h"
#include "tools/wavefile/SignalSpec.h"
#include "transport/ControlClient.h"

#include <cstdlib>

namespace krv5play {

using wavefile::ParseSignal;
using wavefile::kToneHz;
using wavefile::kToneAmplitude;

namespace {

constexpr unsigned long kMaxSpdifRate = 1'000'000;

// "silence" is no signal at all; a rate brings a tone at that rate.
uint32_t ParseSpdifRate(const std::string& text)
{
    // "silence" maps to rate 0, which Feed reads as "send no tone".
    if (text == "silence") {
        return 0;
    }
    char* end = nullptr;
    const unsigned long rate = std::strtoul(text.c_str(), &end, 10);
    // strtoul would negate a leading minus rather than reject it, so the first character is
    // checked. A trailing character as in "48k" leaves end pointing at 'k'. Empty text parses as
    // 0.
    if (text.empty() || text[0] == '-' || *end != '\0' || rate == 0 || rate > kMaxSpdifRate) {
        throw UsageError("--spdif takes a rate in Hz (1 to 1000000) or 'silence', not '" + text + "'");
    }
    return static_cast<uint32_t>(rate);
}

void Check(const transport::IoStatus& status, const std::string& what, unsigned card)
{
    if (!status.Succeeded()) {
        throw Failure("the card host did not set " + what + " of card " + std::to_string(card) + " (" +
                      transport::FormatStatus(status.status) + ")");
    }
}

} // namespace

void Feed(const transport::CardAddress& address, unsigned card, const FeedOptions& options)
{
    // Everything is checked before anything changes.
    const uint32_t spdifRate = options.spdif ? ParseSpdifRate(*options.spdif) : 0;
    transport::InputSignal adc;
    std::string error;
    // Parsed before connecting, so a bad ADC spec or an unreadable file leaves the board
    // unchanged.
    if (options.adc && !ParseSignal(*options.adc, transport::MaxSignalFrames(), &adc, &error)) {
        throw Failure(error);
    }
    auto board = transport::ControlClient::Connect(address, &error);
    if (!board) {
        throw Failure(error);
    }
    // With "silence" the input gets an empty signal and rate 0; otherwise it gets the fixed tone
    // at the parsed rate.
    if (options.spdif) {
        const transport::InputSignal content =
            spdifRate == 0 ? transport::InputSignal{} : transport::InputSignal::Tone(kToneHz, kToneAmplitude);
        Check(board->SetSpdifInput(card, content), "the S/PDIF input", card);
        Check(board->SetSpdifInputRate(card, spdifRate), "the S/PDIF input rate", card);
    }
    if (options.adc) {
        Check(board->SetAdcInput(card, adc), "the ADC input", card);
    }
}

} // namespace krv5play

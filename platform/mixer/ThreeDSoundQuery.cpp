/*
 * Asks the control device for its card list, picks the card at the given index, then asks that
 * card's 3D-sound enable setting and reports it as a bool. Each failure returns false with an
 * error text that names the status.
 */
#include "platform/mixer/ThreeDSoundQuery.h"

#include "common/ControlProtocol.h"

#include <cstdio>

namespace krv5mixer {

namespace {

std::string StatusText(int32_t status)
{
    char text[32];
    std::snprintf(text, sizeof text, "status 0x%08X", static_cast<unsigned>(status));
    return text;
}

} // namespace

bool QueryThreeDSound(const ControlDeviceCall& call, size_t cardIndex, bool* on, std::string* error)
{
    ICEAPI_CARDLIST cards{};
    uint32_t returned = 0;
    int32_t status = call(ICEAPI_ENUM_CARDS, nullptr, 0, &cards, sizeof cards, &returned);
    if (status < 0 || returned < sizeof cards) {
        *error = "the control device gives no card list (" + StatusText(status) + ")";
        return false;
    }
    // The index is checked against both the reported count and the array's capacity, so a count
    // larger than the array cannot index past it.
    if (cardIndex >= cards.count || cardIndex >= ICEAPI_MAX_CARDS) {
        *error = "the control device lists no card " + std::to_string(cardIndex);
        return false;
    }
    ICEAPI_PARAM request{};
    request.card = cards.cards[cardIndex];
    request.set = 0;
    ICEAPI_PARAM reply{};
    status = call(ICEAPI_SENSAURA_ENABLE, &request, sizeof request, &reply, sizeof reply, &returned);
    if (status < 0 || returned < sizeof reply) {
        *error = "the card does not report its 3D-sound setting (" + StatusText(status) + ")";
        return false;
    }
    *on = reply.value != 0;
    return true;
}

} // namespace krv5mixer

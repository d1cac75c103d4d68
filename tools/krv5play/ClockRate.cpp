/*
 * Asks the driver API for a card's running sample rate. Throws Failure when the card is out of
 * range, is not valid, or the query fails.
 */
#include "tools/krv5play/ClockRate.h"

#include "api/KRV5Api.h"
#include "tools/krv5play/Errors.h"

#include <string>

namespace krv5play {

uint32_t CardClockRate(unsigned card)
{
    CKRv5Api api;
    api.InitializeDriver();
    // A card index at or past the driver's card count is treated like an invalid card.
    CSndHw* hardware = card < api.m_nCards ? api.m_pSndHw[card] : nullptr;
    unsigned long rate = 0;
    if (hardware == nullptr || !hardware->m_bValid || hardware->GetSetSampleRate(&rate, 0) != 0) {
        throw Failure("cannot read the sample rate of card " + std::to_string(card) + " from the driver");
    }
    return static_cast<uint32_t>(rate);
}

} // namespace krv5play

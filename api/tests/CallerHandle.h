// What a client that opens the control device itself does with its handle, checked
// alike in the Linux build and under Wine.
#pragma once

#include "api/KRV5Api.h"
#include "common/ControlProtocol.h"

#include <gtest/gtest.h>

namespace krv5test {

// Lists the cards on the handle, then checks that a card object the caller builds on
// it for the first card answers: its board id, and a sample rate set and read back
// (left at 48000 Hz).
inline void CheckFirstCardOnCallersHandle(void* device, unsigned short boardId)
{
    ICEAPI_CARDLIST list{};
    unsigned long returned = 0;
    CSndHw probe(device, 0);  // the card information request ignores the identifier
    ASSERT_EQ(probe.SendDriverMessage(ICEAPI_ENUM_CARDS, nullptr, 0, &list, sizeof list, &returned), 0u);
    ASSERT_GE(list.count, 1u);
    CSndHw card(device, list.cards[0]);
    EXPECT_EQ(card.m_bValid, 1);
    EXPECT_EQ(card.GetSSID(), boardId);
    for (const unsigned long wanted : {96000ul, 48000ul}) {
        unsigned long rate = wanted;
        EXPECT_EQ(card.GetSetSampleRate(&rate, 1), 0u);
        rate = 0;
        EXPECT_EQ(card.GetSetSampleRate(&rate, 0), 0u);
        EXPECT_EQ(rate, wanted);
    }
}

} // namespace krv5test

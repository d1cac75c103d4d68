// KRV5Api.dll under Wine against a Linux krv5-card: the ctest fixture starts the
// card host and names it in KRV5_CARD. Card71 tests expect a 7.1 board, Card51
// tests a 5.1 board.
#include "api/KRV5Api.h"

#include <gtest/gtest.h>

namespace {

constexpr unsigned short kBoardId71 = 0x1145;
constexpr unsigned short kBoardId51 = 0x1147;

TEST(Card71, InitializeDriverListsTheOneCard)
{
    CKRv5Api api;
    ASSERT_EQ(api.InitializeDriver(), 1);
    ASSERT_EQ(api.m_nCards, 1u);
    ASSERT_NE(api.m_pSndHw[0], nullptr);
    EXPECT_EQ(api.m_pSndHw[0]->GetSSID(), kBoardId71);
}

TEST(Card71, SampleRateSetsAndReadsBack)
{
    CKRv5Api api;
    ASSERT_EQ(api.InitializeDriver(), 1);
    CSndHw& card = *api.m_pSndHw[0];
    for (const unsigned long wanted : {96000ul, 48000ul}) {
        unsigned long rate = wanted;
        EXPECT_EQ(card.GetSetSampleRate(&rate, 1), 0u);
        rate = 0;
        EXPECT_EQ(card.GetSetSampleRate(&rate, 0), 0u);
        EXPECT_EQ(rate, wanted);
    }
}

TEST(Card51, ReportsBoardId0x1147)
{
    CKRv5Api api;
    ASSERT_EQ(api.InitializeDriver(), 1);
    EXPECT_EQ(api.m_pSndHw[0]->GetSSID(), kBoardId51);
}

} // namespace

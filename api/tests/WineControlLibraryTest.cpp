// KRV5Api.dll under Wine against a Linux krv5-card: the ctest fixture starts the
// card host and names it in KRV5_CARD. Card71 tests expect a 7.1 board, Card51
// tests a 5.1 board.
#include "api/KRV5Api.h"
#include "api/tests/CallerHandle.h"

#include <windows.h>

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

TEST(Card71, ACardObjectWorksOnAHandleTheCallerOpened)
{
    // Wine has no such device: the caller's own CreateFileA finds nothing, and a card
    // object on that handle refuses every call.
    HANDLE kernel = CreateFileA("\\\\.\\KRV5Cntrl", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_EQ(kernel, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CSndHw(kernel, 0).m_bValid, 0);

    // The library's own open reaches the card host instead.
    void* device = KRV5OpenControlDevice("\\\\.\\KRV5Cntrl");
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    ASSERT_NO_FATAL_FAILURE(krv5test::CheckFirstCardOnCallersHandle(device, kBoardId71));
    KRV5CloseControlDevice(device);
}

TEST(Card51, ReportsBoardId0x1147)
{
    CKRv5Api api;
    ASSERT_EQ(api.InitializeDriver(), 1);
    EXPECT_EQ(api.m_pSndHw[0]->GetSSID(), kBoardId51);
}

} // namespace

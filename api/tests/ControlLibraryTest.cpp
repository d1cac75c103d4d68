// KRV5Api end to end: the library in this process, the driver behind the card
// host's loopback socket, the simulated boards behind the driver.
#include "api/KRV5Api.h"
#include "api/tests/CallerHandle.h"
#include "api/tests/CardHostTest.h"
#include "common/ControlProtocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace krv5test {
namespace {

using namespace std::chrono_literals;

// How long a test waits for the card host to close a driver handle after the client lets go. The
// close follows the end of the client's connection, not the client's call, so WaitForOpenHandles
// has to poll up to this limit.
constexpr auto kHandleCloseTimeout = 5s;
// All bits set. InitializeDriver leaves m_hDevice at this value when it cannot reach a card host,
// and KRV5OpenControlDevice returns it when it fails.
const void* const kInvalidHandle = reinterpret_cast<void*>(~uintptr_t{0});

// One initialized root object with the first card checked.
class ControlLibraryTest : public CardHostTest {
protected:
    // A failed ASSERT inside StartCardHost only returns from that helper. ASSERT_NO_FATAL_FAILURE
    // turns it into a fatal failure of SetUp, so gtest skips the test body instead of running it
    // against a card host that never started.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartCardHost({sim::BoardConfig{kBoardId71}}));
        ASSERT_EQ(api_.InitializeDriver(), 1);
        ASSERT_NE(api_.m_pSndHw[0], nullptr);
        ASSERT_EQ(api_.m_pSndHw[0]->m_bValid, 1);
    }

    // Valid only after SetUp's asserts passed; it dereferences the first card object without
    // checking it.
    CSndHw& Card() { return *api_.m_pSndHw[0]; }

    CKRv5Api api_;
};

TEST_F(CardHostTest, InitializeDriverFindsTheOneCard)
{
    ASSERT_NO_FATAL_FAILURE(StartCardHost({sim::BoardConfig{kBoardId71}}));
    CKRv5Api api;
    EXPECT_EQ(api.InitializeDriver(), 1);
    ASSERT_EQ(api.m_nCards, 1u);
    ASSERT_NE(api.m_pSndHw[0], nullptr);
    EXPECT_EQ(api.m_pSndHw[0]->m_bValid, 1);
    EXPECT_EQ(api.m_pSndHw[0]->GetSSID(), kBoardId71);
}

// Boards are listed 5.1 first, then 7.1. Both card objects report the 5.1 id, because the card
// information request ignores the identifier. Their card identifiers must still differ.
TEST_F(CardHostTest, WithTwoCardsTheSecondReportsTheFirstCardsBoardId)
{
    ASSERT_NO_FATAL_FAILURE(StartCardHost({sim::BoardConfig{kBoardId51}, sim::BoardConfig{kBoardId71}}));
    CKRv5Api api;
    EXPECT_EQ(api.InitializeDriver(), 1);
    ASSERT_EQ(api.m_nCards, 2u);
    ASSERT_NE(api.m_pSndHw[1], nullptr);
    EXPECT_NE(api.m_pSndHw[0]->m_dwCardId, api.m_pSndHw[1]->m_dwCardId);
    EXPECT_EQ(api.m_pSndHw[0]->GetSSID(), kBoardId51);
    EXPECT_EQ(api.m_pSndHw[1]->GetSSID(), kBoardId51);
}

// An empty board list still gives a reachable card host. The handle opens, but InitializeDriver
// returns 0 because it counts no cards.
TEST_F(CardHostTest, WithoutACardInitializeDriverFindsNone)
{
    ASSERT_NO_FATAL_FAILURE(StartCardHost({}));
    CKRv5Api api;
    EXPECT_EQ(api.InitializeDriver(), 0);
    EXPECT_NE(api.m_hDevice, kInvalidHandle);
    EXPECT_EQ(api.m_nCards, 0u);
}

// The connection is refused, so the handle keeps the all-ones value. Every slot of the fixed
// m_pSndHw array must stay null, not just the first.
TEST_F(CardHostTest, WithoutACardHostInitializeDriverFailsAndMakesNoCardObjects)
{
    ASSERT_NO_FATAL_FAILURE(PointAtNoCardHost());
    CKRv5Api api;
    EXPECT_EQ(api.InitializeDriver(), 0);
    EXPECT_EQ(api.m_hDevice, kInvalidHandle);
    EXPECT_EQ(api.m_nCards, 0u);
    for (const CSndHw* card : api.m_pSndHw) {
        EXPECT_EQ(card, nullptr);
    }
}

// The rows run in order and depend on each other: 12345 fails, and the read-back is 44100 only
// because the row before set it.
TEST_F(ControlLibraryTest, SampleRateSetsAndReadsBack)
{
    const struct {
        unsigned long rate;
        unsigned long result;
        unsigned long readBack;
    } cases[] = {
        {96000, 0, 96000},
        {44100, 0, 44100},
        {12345, KRV5API_FAILED, 44100},  // no such rate: the previous one stays
        {192000, 0, 192000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        unsigned long rate = c.rate;
        EXPECT_EQ(Card().GetSetSampleRate(&rate, 1), c.result);
        // Zeroed before the read so that a get which wrote nothing shows up as 0 instead of the
        // value just set.
        rate = 0;
        EXPECT_EQ(Card().GetSetSampleRate(&rate, 0), 0u);
        EXPECT_EQ(rate, c.readBack);
    }
}

// ~id differs from the real card's identifier in every bit, so it can never name a card the driver
// handed out.
TEST_F(ControlLibraryTest, AFailedGetLeavesTheCallersValueUnchanged)
{
    // The driver knows only the identifiers it handed out; the card information
    // request ignores the identifier, so the stranger still counts as valid.
    CSndHw stranger(api_.m_hDevice, ~Card().m_dwCardId);
    ASSERT_EQ(stranger.m_bValid, 1);
    // std::function lets one loop cover getters with different signatures. GetSetParam takes an
    // extra code, while GetSetOutVolume uses unsigned short and is checked separately below.
    const std::function<unsigned long(CSndHw&, unsigned long*)> getters[] = {
        [](CSndHw& card, unsigned long* value) { return card.GetSetSampleRate(value, 0); },
        [](CSndHw& card, unsigned long* value) { return card.GetSetClockSource(value, 0); },
        [](CSndHw& card, unsigned long* value) { return card.GetSetFrontjack(value, 0); },
        [](CSndHw& card, unsigned long* value) { return card.GetSetSPDIFConfig(value, 0); },
        [](CSndHw& card, unsigned long* value) { return card.GetSetSRLocked(value, 0); },
        [](CSndHw& card, unsigned long* value) { return card.GetSetParam(ICEAPI_SAMPLE_RATE, value, 0); },
    };
    for (size_t i = 0; i < std::size(getters); ++i) {
        SCOPED_TRACE(i);
        // Sentinel value: a failed get must return KRV5API_FAILED and leave it untouched.
        unsigned long value = 0x5A5A;
        EXPECT_EQ(getters[i](stranger, &value), KRV5API_FAILED);
        EXPECT_EQ(value, 0x5A5Au);
    }
    unsigned short volume = 0x77;
    EXPECT_EQ(stranger.GetSetOutVolume(0, &volume, 0, 0), KRV5API_FAILED);
    EXPECT_EQ(volume, 0x77);
}

// Requests() counts every control request that reached the driver, so the difference before and
// after a call shows whether it was sent. A size of 0 is refused before sending; 100 is sent and
// refused by the driver.
TEST_F(ControlLibraryTest, AsioBlockSizeSetsOnlyListedSizesAndZeroSendsNothing)
{
    const struct {
        unsigned long samples;
        unsigned long result;
        bool sent;
    } cases[] = {
        {256, 0, true},
        {0, KRV5API_FAILED, false},
        {100, KRV5API_FAILED, true},  // not in the list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        const unsigned before = Backend().Requests();
        EXPECT_EQ(Card().SetAsioBufLatency(c.samples), c.result);
        EXPECT_EQ(Backend().Requests() - before, c.sent ? 1u : 0u);
    }
    // Still 256 from the first row, which shows that neither failed set changed the block size.
    EXPECT_EQ(Card().GetAsioBufLatency(), 256u);
}

// GetAsioBufLatency has no status to return, so after the card host stops its failure shows only
// as 0.
TEST_F(ControlLibraryTest, CallsFailOnceTheCardHostIsGone)
{
    StopServing();
    EXPECT_EQ(Card().GetAsioBufLatency(), 0u);
    unsigned long rate = 0x5A5A;
    EXPECT_EQ(Card().GetSetSampleRate(&rate, 0), KRV5API_FAILED);
    EXPECT_EQ(rate, 0x5A5Au);
}

// Each row maps a raw meter level to decibels, e.g. 128 gives -5, and 254 and 255 both give 0.
// Meters without a row read -144, the same as level 0.
TEST_F(ControlLibraryTest, PeakLevelsComeBackInDecibels)
{
    const struct {
        uint8_t level;
        int decibels;
    } cases[] = {{0, -144}, {1, -48}, {2, -42}, {128, -5}, {254, 0}, {255, 0}};
    for (unsigned i = 0; i < std::size(cases); ++i) {
        Board().SetPeakLevel(i, cases[i].level);
    }
    int levels[ICEAPI_PEAK_METER_COUNT];
    // Filled with 1, which no row expects, so a meter the call did not overwrite fails the check.
    std::fill(std::begin(levels), std::end(levels), 1);
    // The size is passed in bytes, not in meters.
    ASSERT_EQ(Card().GetPeakMeters(levels, sizeof levels), 0u);
    for (unsigned i = 0; i < ICEAPI_PEAK_METER_COUNT; ++i) {
        EXPECT_EQ(levels[i], i < std::size(cases) ? cases[i].decibels : -144) << "meter " << i;
    }
}

TEST_F(ControlLibraryTest, FrontjackWithSetFlag256Reads)
{
    unsigned long on = 1;
    ASSERT_EQ(Card().GetSetFrontjack(&on, 1), 0u);
    unsigned long value = 0;
    // 256 & 0xFF is 0, so the call reads rather than sets.
    EXPECT_EQ(Card().GetSetFrontjack(&value, 256), 0u);  // only the low 8 bits of the flag count
    EXPECT_EQ(value, 1u);
}

// Side 2 sets both sides, as the reads of sides 0 and 1 confirm. Each output pair has its own two
// codec registers: front 0/1, rear 2/3, back surround 6/7.
TEST_F(ControlLibraryTest, OutVolumeSetOnBothSidesReachesBothDacRegisters)
{
    constexpr unsigned short kLevel = 40;
    constexpr uint16_t kAudibleWord = 0x180;  // the DAC word of an audible side: level + 0x180
    const struct {
        unsigned long channel;
        unsigned leftRegister;
        unsigned rightRegister;
    } cases[] = {{ICEAPI_OUT_FRONT, 0, 1}, {ICEAPI_OUT_REAR, 2, 3}, {ICEAPI_OUT_BACK_SURROUND, 6, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        unsigned short level = kLevel;
        ASSERT_EQ(Card().GetSetOutVolume(c.channel, &level, 2, 1), 0u);
        for (const unsigned long side : {0ul, 1ul}) {
            level = 0;
            EXPECT_EQ(Card().GetSetOutVolume(c.channel, &level, side, 0), 0u);
            EXPECT_EQ(level, kLevel) << "side " << side;
        }
        // Copied after all writes for this channel, so both registers of the pair are checked in
        // one snapshot.
        const sim::DacAdcCodecState codec = Board().DacAdcCodec();
        // With kLevel 40, each register must hold 40 + 0x180 = 0x1A8.
        EXPECT_EQ(codec.registers[c.leftRegister], kLevel + kAudibleWord);
        EXPECT_EQ(codec.registers[c.rightRegister], kLevel + kAudibleWord);
    }
    // Checked once after all channels, so a malformed codec transfer in any row fails the test.
    EXPECT_EQ(Board().MalformedTransfers(), 0u);
}

// The caller opens the device with its Windows-style path, as a Windows client would.
TEST_F(CardHostTest, ACardObjectWorksOnAHandleTheCallerOpened)
{
    ASSERT_NO_FATAL_FAILURE(StartCardHost({sim::BoardConfig{kBoardId51}}));
    void* device = KRV5OpenControlDevice("\\\\.\\KRV5Cntrl");
    ASSERT_NE(device, kInvalidHandle);
    ASSERT_NO_FATAL_FAILURE(CheckFirstCardOnCallersHandle(device, kBoardId51));
    // Built while the handle is still open. Only its call after the close is under test.
    CSndHw card(device, 0);

    KRV5CloseControlDevice(device);
    // The card host closes the handle only after it sees the connection end. Waiting for zero open
    // handles keeps the failing call below from racing that close.
    EXPECT_TRUE(Backend().WaitForOpenHandles(0, kHandleCloseTimeout));
    unsigned long rate = 0;
    EXPECT_EQ(card.GetSetSampleRate(&rate, 0), KRV5API_FAILED);
}

TEST_F(CardHostTest, ACardObjectOnAHandleNobodyOpenedIsNotValid)
{
    ASSERT_NO_FATAL_FAILURE(StartCardHost({sim::BoardConfig{kBoardId71}}));
    for (void* handle : {const_cast<void*>(kInvalidHandle), reinterpret_cast<void*>(uintptr_t{0x1234})}) {
        SCOPED_TRACE(handle);
        CSndHw card(handle, 0);
        EXPECT_EQ(card.m_bValid, 0);
        unsigned long rate = 0;
        EXPECT_EQ(card.GetSetSampleRate(&rate, 0), KRV5API_FAILED);
    }
    EXPECT_EQ(Backend().Requests(), 0u);
    EXPECT_EQ(KRV5OpenControlDevice(nullptr), kInvalidHandle);
}

// Copies and assignment share the handle and the card objects; the pointers are equal. Destroying
// a copy must not close the handle while another copy still holds it.
TEST_F(CardHostTest, CopiesShareTheHandleAndTheLastOneClosesIt)
{
    ASSERT_NO_FATAL_FAILURE(StartCardHost({sim::BoardConfig{kBoardId71}}));
    auto original = std::make_unique<CKRv5Api>();
    ASSERT_EQ(original->InitializeDriver(), 1);
    auto copy = std::make_unique<CKRv5Api>(*original);
    EXPECT_EQ(copy->m_hDevice, original->m_hDevice);
    EXPECT_EQ(copy->m_pSndHw[0], original->m_pSndHw[0]);
    {
        CKRv5Api assigned;
        // The assigned object goes out of scope at the closing brace, and the original's copy must
        // still work afterwards.
        assigned = *copy;
        EXPECT_EQ(assigned.m_hDevice, copy->m_hDevice);
    }

    original.reset();
    unsigned long rate = 0;
    EXPECT_EQ(copy->m_pSndHw[0]->GetSetSampleRate(&rate, 0), 0u);
    EXPECT_NE(rate, 0u);
    // One handle is still open after the original is gone, because the copy holds it.
    EXPECT_EQ(Backend().OpenHandles(), 1u);

    copy.reset();
    EXPECT_TRUE(Backend().WaitForOpenHandles(0, kHandleCloseTimeout));
}

} // namespace
} // namespace krv5test

/*
 * Checks the built control protocol against a literal copy of the published request table, and
 * checks the ASIO transfer layout. Each kPublished row must match its built code, decode to the
 * expected device type, function, method and access, and have a limits entry with its input and
 * output minimums. Further tests fix the little-endian byte image of the shared records and check
 * that the ASIO channel halves fill their sections without overlapping.
 */
#include "common/AsioTransfer.h"
#include "common/ControlProtocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

// One row per request: the code as published and as built, what it must decode to, and the byte
// minimums that FindRequestLimits must report for it.
struct PublishedRequest {
    uint32_t code;       // as published to clients
    uint32_t built;      // as this tree builds it
    uint32_t function;
    uint32_t minInput;
    uint32_t minOutput;
};

// The published request table, literal, so that a slip in a function number, the
// method or the access bits shows up as a mismatch with the built code.
const PublishedRequest kPublished[] = {
    {0x81CD6008, ICEAPI_ENUM_CARDS, 0x802, 0, 20},
    {0x81CD600C, ICEAPI_GET_CARD_INFO, 0x803, 20, 20},
    {0x81CD6010, ICEAPI_OUT_VOLUME, 0x804, 20, 20},
    {0x81CD601C, ICEAPI_FRONTJACK, 0x807, 20, 20},
    {0x81CD6020, ICEAPI_SPDIF_CONFIG, 0x808, 20, 20},
    {0x81CD6024, ICEAPI_SPDIF_SOURCE, 0x809, 20, 20},
    {0x81CD6028, ICEAPI_DIGIN_SOURCE, 0x80A, 20, 20},
    {0x81CD602C, ICEAPI_CLOCK_SOURCE, 0x80B, 20, 20},
    {0x81CD6030, ICEAPI_PEAK_METERS, 0x80C, 20, 80},
    {0x81CD6034, ICEAPI_SAMPLE_RATE, 0x80D, 20, 20},
    {0x81CD6038, ICEAPI_EXT_SAMPLE_RATE, 0x80E, 20, 20},
    {0x81CD603C, ICEAPI_OUT0_SOURCE, 0x80F, 20, 20},
    {0x81CD6040, ICEAPI_SR_LOCKED, 0x810, 20, 20},
    {0x81CD6054, ICEAPI_CODEC_WRITE, 0x815, 4, 0},
    {0x81CD6068, ICEAPI_ASIO_GET_LATENCY_LIST, 0x81A, 0, 0},
    {0x81CD606C, ICEAPI_ASIO_SET_LATENCY, 0x81B, 20, 0},
    {0x81CD6070, ICEAPI_ASIO_GET_LATENCY, 0x81C, 0, 4},
    {0x81CD6080, ICEAPI_ASIO_GET_MAX_BLOCKSIZE, 0x820, 0, 4},
    {0x81CD6084, ICEAPI_ASIO_OPEN, 0x821, 20, 4},
    {0x81CD6088, ICEAPI_ASIO_PREPARE, 0x822, 0, 4},
    {0x81CD6090, ICEAPI_ASIO_SET_BUFFER_INDEX, 0x824, 20, 4},
    {0x81CD6094, ICEAPI_ASIO_START, 0x825, 20, 4},
    {0x81CD609C, ICEAPI_ASIO_STOP, 0x827, 0, 4},
    {0x81CD60A0, ICEAPI_ASIO_CAN_SAMPLERATE, 0x828, 20, 4},
    {0x81CD60A4, ICEAPI_ASIO_GET_SAMPLERATE, 0x829, 0, 4},
    {0x81CD60A8, ICEAPI_ASIO_SETBLOCKSIZE, 0x82A, 20, 4},
    {0x81CD60AC, ICEAPI_ASIO_INIT_INPUTBUF, 0x82B, 20, 4},
    {0x81CD60B0, ICEAPI_ASIO_INIT_OUTPUTBUF, 0x82C, 20, 4},
    {0x81CD60B4, ICEAPI_ASIO_CLEAR_BUFFERS, 0x82D, 0, 4},
    {0x81CD60B8, ICEAPI_ASIO_SET_SAMPLERATE, 0x82E, 20, 4},
    {0x81CD60BC, ICEAPI_ASIO_RESET_CLOCK, 0x82F, 0, 4},
    {0x81CD60C0, ICEAPI_ASIO_CLOSE, 0x830, 0, 4},
    {0x81CD60D0, ICEAPI_ASIO_WAIT_NOTIFY, 0x834, 0, 0},
    {0x81CD60D4, ICEAPI_ASIO_GET_MIN_BLOCKSIZE, 0x835, 0, 4},
    {0x81CD6100, ICEAPI_SENSAURA_ENABLE, 0x840, 20, 20},
    {0x81CD20DB, ICEAPI_ASIO_TRANSFER, 0x836, 0, 0},
};

// The codes follow the Windows device-control layout: device type in bits 31..16, access in
// 15..14, function in 13..2 and method in 1..0. For example, 0x81CD6008 gives type 0x81CD, access
// 1, function (0x6008 >> 2) & 0xFFF = 0x802 and method 0.
TEST(ControlProtocol, EveryCodeFollowsTheDeviceControlRuleAndThePublishedValue)
{
    for (const PublishedRequest& r : kPublished) {
        SCOPED_TRACE(testing::Message() << std::hex << r.code);
        EXPECT_EQ(r.built, r.code);
        EXPECT_EQ(krv5::ControlCodeDeviceType(r.code), 0x81CDu);
        EXPECT_EQ(krv5::ControlCodeFunction(r.code), r.function);
        // The test expects the transfer to be the only exception: 0x81CD20DB has access 0 and
        // method 0x20DB & 3 = 3 (METHOD_NEITHER), while every other row expects method 0 with
        // access 1.
        const bool transfer = r.code == 0x81CD20DB;
        EXPECT_EQ(krv5::ControlCodeMethod(r.code), transfer ? 3u : 0u);
        EXPECT_EQ(krv5::ControlCodeAccess(r.code), transfer ? 0u : 1u);
    }
}

TEST(ControlProtocol, LimitsTableCoversExactlyThePublishedRequests)
{
    // The sizes are equal, every published code is found and no code is listed twice, so the
    // limits table holds exactly these codes and no others.
    EXPECT_EQ(std::size(krv5::kRequestLimits), std::size(kPublished));
    std::set<uint32_t> seen;
    for (const PublishedRequest& r : kPublished) {
        SCOPED_TRACE(testing::Message() << std::hex << r.code);
        const krv5::RequestLimits* limits = krv5::FindRequestLimits(r.code);
        ASSERT_NE(limits, nullptr);
        EXPECT_EQ(limits->minInput, r.minInput);
        EXPECT_EQ(limits->minOutput, r.minOutput);
        EXPECT_TRUE(seen.insert(r.code).second) << "listed twice";
    }
}

TEST(ControlProtocol, UnservedCodesHaveNoLimits)
{
    // Near misses of served codes: 0x81CD6009 is the card-enumeration code with method 1, and
    // 0x81CD2008 is the same code with access 0. 0x81CD60D8 is the transfer's function 0x836 with
    // method 0 and access 1. 0x81CD6000, 6004 and 6014 carry functions 0x800, 0x801 and 0x805,
    // which are not listed.
    for (uint32_t code : {0u, 0x81CD6000u, 0x81CD6004u, 0x81CD6014u, 0x81CD6009u, 0x81CD2008u,
                          0x81CD60D8u, 0x002260DBu, 0xFFFFFFFFu}) {
        EXPECT_EQ(krv5::FindRequestLimits(code), nullptr) << std::hex << code;
    }
}

TEST(ControlProtocol, RecordsHaveTheirLittleEndianByteImage)
{
    // Each field gets a distinct byte pattern, so the expected image shows both the field offsets
    // 0, 4, 8, 12 and 16 and the low byte first within each field: card 0x04030201 becomes 1, 2,
    // 3, 4.
    ICEAPI_PARAM param{};
    param.card = 0x04030201;
    param.set = 1;
    param.index = 0x0C0B0A09;
    param.mode = 0x100F0E0D;
    param.value = 0x14131211;
    std::array<uint8_t, 20> bytes{};
    std::memcpy(bytes.data(), &param, sizeof param);
    const std::array<uint8_t, 20> expected = {1, 2, 3, 4, 1, 0, 0, 0, 9, 10,
                                              11, 12, 13, 14, 15, 16, 0x11, 0x12, 0x13, 0x14};
    EXPECT_EQ(bytes, expected);

    // The card list keeps its count at offset 0 and its cards from offset 4, four bytes each, so
    // cards[1] starts at byte 8.
    ICEAPI_CARDLIST list{};
    list.count = 2;
    list.cards[0] = 0xA1;
    list.cards[1] = 0xB2;
    std::array<uint8_t, 20> listBytes{};
    std::memcpy(listBytes.data(), &list, sizeof list);
    EXPECT_EQ(listBytes[0], 2);
    EXPECT_EQ(listBytes[4], 0xA1);
    EXPECT_EQ(listBytes[8], 0xB2);
}

TEST(AsioTransfer, LatencyListIsAscendingAndStartsAtTheMinimumBlock)
{
    EXPECT_EQ(krv5::kAsioLatencyCount, 12u);
    EXPECT_EQ(krv5::kAsioMinBlockSize, 192u);
    EXPECT_EQ(krv5::kAsioLatencyList[11], 2688u);
    for (uint32_t i = 1; i < krv5::kAsioLatencyCount; ++i) {
        EXPECT_LT(krv5::kAsioLatencyList[i - 1], krv5::kAsioLatencyList[i]);
    }
    // 1450 is in the list while 1000 and 0 are not, so only listed values are accepted, not any
    // value within the range.
    EXPECT_TRUE(krv5::IsAsioLatency(1450));
    EXPECT_FALSE(krv5::IsAsioLatency(1000));
    EXPECT_FALSE(krv5::IsAsioLatency(0));
}

TEST(AsioTransfer, ChannelHalvesTileTheirSectionsWithoutOverlap)
{
    for (uint32_t n : {192u, 768u, 2688u}) {
        SCOPED_TRACE(n);
        std::vector<std::pair<uint32_t, uint32_t>> halves;  // [begin, end)
        for (uint32_t half = 0; half < 2; ++half) {
            for (uint32_t k = 0; k < krv5::kAsioInputChannels; ++k) {
                const uint32_t at = krv5::AsioInputHalfOffset(n, k, half);
                halves.push_back({at, at + krv5::AsioHalfBytes(n)});
                // Inputs must stay within bytes 16n to 32n and outputs within 80n to 144n; for n =
                // 192 these are 3072 to 6144 and 15360 to 27648.
                EXPECT_GE(at, 16 * n);
                EXPECT_LE(at + krv5::AsioHalfBytes(n), 32 * n);
            }
            for (uint32_t k = 0; k < krv5::kAsioOutputChannels; ++k) {
                const uint32_t at = krv5::AsioOutputHalfOffset(n, k, half);
                halves.push_back({at, at + krv5::AsioHalfBytes(n)});
                EXPECT_GE(at, 80 * n);
                EXPECT_LE(at + krv5::AsioHalfBytes(n), 144 * n);
            }
        }
        // After sorting by start, each half must end at or before the next one starts, which rules
        // out any overlap among the 20 halves.
        std::sort(halves.begin(), halves.end());
        for (size_t i = 1; i < halves.size(); ++i) {
            EXPECT_LE(halves[i - 1].second, halves[i].first);
        }
        EXPECT_EQ(halves.size(), 20u);
        EXPECT_EQ(krv5::AsioRegionBytes(n), 160 * n);
        // The driver locates the outputs from the transfer's input length alone.
        EXPECT_EQ(krv5::AsioOutputSectionOffset(krv5::AsioTransferInputLength(n)),
                  krv5::AsioOutputHalfOffset(n, 0, 0));
        // The output transfer length, 64n, equals the width of the output section, 144n - 80n.
        EXPECT_EQ(krv5::AsioTransferOutputLength(n), 64 * n);
    }
}

} // namespace

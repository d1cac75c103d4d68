// The control device as its clients see it: the status, reply length and reply
// bytes of every request, and what the boards saw when a request changes them.
#include "driver/tests/CardFixture.h"
#include "driver/tests/AsyncRequest.h"

#include "common/AsioTransfer.h"
#include "common/ControlProtocol.h"
#include "platform/kernel/host/Clock.h"
#include "platform/kernel/host/IoManager.h"
#include "platform/kernel/host/Registry.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace krv5test {
namespace {

// One system-thread cycle; running virtual time by it lets the thread save changed settings to the
// registry.
constexpr ULONGLONG THREAD_CYCLE = 250 * kernel::kTicksPerMillisecond;
// Send fills each output buffer with this byte first, so Untouched and Replied can tell written
// bytes from untouched ones.
constexpr uint8_t UNTOUCHED = 0xCD; // output bytes the driver did not reply
// Both the input length of every record request and the default output length.
constexpr ULONG RECORD_BYTES = sizeof(ICEAPI_PARAM);
// The GPIO line the front-jack switch drives.
constexpr ULONG FRONTJACK_LINE = 1u << 14;
// The latency list entries a card's 0xC000-byte DMA buffers can serve (768 frames
// at most), and the largest of them, which the default setting of 1024 comes down to.
constexpr ULONG CARD_LATENCY_ENTRIES = 4;
constexpr ULONG CARD_LATENCY = 512;

// Builds a zeroed record, so the reserved fields are 0 unless a test sets them; set is 1 on the
// set path and 0 on the get path.
ICEAPI_PARAM MakeRecord(ULONG card, UCHAR set, ULONG value, ULONG index = 0, ULONG mode = 0)
{
    ICEAPI_PARAM record = {};
    record.card = card;
    record.set = set;
    record.index = index;
    record.mode = mode;
    record.value = value;
    return record;
}

std::vector<uint8_t> BytesOf(const ICEAPI_PARAM& record)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(bytes, bytes + sizeof record);
}

struct Reply {
    NTSTATUS status;
    ULONG_PTR length;
    std::vector<uint8_t> bytes; // the whole output buffer

    // Only the bytes the driver reports as replied, capped at the buffer's size.
    std::vector<uint8_t> Replied() const { return {bytes.begin(), bytes.begin() + std::min(length, bytes.size())}; }
    ULONG Word(size_t index = 0) const
    {
        ULONG word = 0;
        // Reads the index'th 32-bit word of the output buffer; index must stay within the buffer.
        std::memcpy(&word, bytes.data() + index * sizeof word, sizeof word);
        return word;
    }
    // The record's value field, located by its offset in ICEAPI_PARAM.
    ULONG Value() const { return Word(offsetof(ICEAPI_PARAM, value) / sizeof(ULONG)); }
    bool Untouched() const
    {
        // True only when not one byte was written, including the bytes past the reply length.
        return std::all_of(bytes.begin(), bytes.end(), [](uint8_t byte) { return byte == UNTOUCHED; });
    }
};

class ControlDeviceTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        // Every test opens one control-device handle before plugging any card; tests that plug no
        // card use it as it is.
        ASSERT_EQ(kernel::OpenDevice("\\\\.\\KRV5Cntrl", &file_), STATUS_SUCCESS);
    }

    void TearDown() override
    {
        // Guarded because SetUp may stop before the open succeeded.
        if (file_ != nullptr) {
            EXPECT_EQ(kernel::CloseDevice(file_), STATUS_SUCCESS);
        }
    }

    Reply Send(ULONG code, const void* input, ULONG inLength, ULONG outLength)
    {
        Reply reply{};
        // Pre-filled, so a reply that writes less, or nothing, leaves UNTOUCHED bytes behind.
        reply.bytes.assign(outLength, UNTOUCHED);
        const kernel::IoResult result =
            kernel::DeviceIoControl(file_, code, input, inLength, reply.bytes.data(), outLength);
        reply.status = result.status;
        // information carries the reply length the driver reported.
        reply.length = result.information;
        return reply;
    }

    Reply SendRecord(ULONG code, const ICEAPI_PARAM& record, ULONG outLength = RECORD_BYTES)
    {
        // The input is a whole record each time; only the output length varies.
        return Send(code, &record, RECORD_BYTES, outLength);
    }

    std::vector<ULONG> ListedCards()
    {
        const Reply reply = Send(ICEAPI_ENUM_CARDS, nullptr, 0, sizeof(ICEAPI_CARDLIST));
        EXPECT_EQ(reply.status, STATUS_SUCCESS);
        EXPECT_EQ(reply.length, sizeof(ICEAPI_CARDLIST));
        std::vector<ULONG> cards;
        // The list is a count word followed by up to ICEAPI_MAX_CARDS identifiers; capping the
        // loop keeps a wrong count from reading past the reply.
        for (ULONG i = 0; i < std::min<ULONG>(reply.Word(0), ICEAPI_MAX_CARDS); ++i) {
            cards.push_back(reply.Word(1 + i));
        }
        // A count above the cap shows up here as a mismatch.
        EXPECT_EQ(cards.size(), reply.Word(0));
        return cards;
    }

    // The get path's value; the request must succeed.
    ULONG Get(ULONG code, ULONG card, ULONG index = 0, ULONG mode = 0)
    {
        const Reply reply = SendRecord(code, MakeRecord(card, 0, 0, index, mode));
        EXPECT_EQ(reply.status, STATUS_SUCCESS) << std::hex << code;
        EXPECT_EQ(reply.length, RECORD_BYTES) << std::hex << code;
        return reply.Value();
    }

    // The set path: it must succeed and reply the record as sent.
    void Set(ULONG code, ULONG card, ULONG value, ULONG index = 0, ULONG mode = 0)
    {
        const ICEAPI_PARAM record = MakeRecord(card, 1, value, index, mode);
        const Reply reply = SendRecord(code, record);
        EXPECT_EQ(reply.status, STATUS_SUCCESS) << std::hex << code;
        // A successful set echoes the whole record back, byte for byte, within the reply length.
        EXPECT_EQ(reply.Replied(), BytesOf(record)) << std::hex << code;
    }

    // An ASIO request with a reply word.
    Reply Asio(ULONG code, ULONG value = 0)
    {
        // The ASIO group does not look at `card`.
        return SendRecord(code, MakeRecord(0xDEADBEEF, 1, value), 8);
    }

    std::optional<ULONG> Saved(size_t card, std::u16string_view name)
    {
        // Empty when the card's settings key holds no DWORD of that name.
        return kernel::Registry::QueryDword(Card(card).SettingsKeyPath(), name);
    }

    // Stops or removes a card. Either waits for the card's system thread, which
    // ends at the end of its cycle, so virtual time runs until the request is done
    // (however late the thread that sends it gets to run).
    NTSTATUS Withdraw(size_t card, bool remove = false) { return StopCard(Card(card), remove); }

    // Opened in SetUp and closed in TearDown.
    PFILE_OBJECT file_ = nullptr;
};

// ---- Lengths and codes ------------------------------------------------------------------

struct Lengths {
    const char* name;
    ULONG code;
    ULONG minInput;
    ULONG minOutput;
    ULONG value; // a value the request would act on
};

// Stringizes the code so that SCOPED_TRACE can name the request.
#define REQUEST(code, in, out, value) {#code, code, in, out, value}
// For each request, the least input and output lengths the driver accepts, and a value that would
// change something if the request went through.
constexpr Lengths LIMITS[] = {
    REQUEST(ICEAPI_ENUM_CARDS, 0, 20, 0),
    REQUEST(ICEAPI_GET_CARD_INFO, 20, 20, 0),
    REQUEST(ICEAPI_OUT_VOLUME, 20, 20, 40),
    REQUEST(ICEAPI_FRONTJACK, 20, 20, 1),
    REQUEST(ICEAPI_SPDIF_CONFIG, 20, 20, 0x10000),
    REQUEST(ICEAPI_SPDIF_SOURCE, 20, 20, 1),
    REQUEST(ICEAPI_DIGIN_SOURCE, 20, 20, 1),
    REQUEST(ICEAPI_CLOCK_SOURCE, 20, 20, 1),
    REQUEST(ICEAPI_PEAK_METERS, 20, 80, 0),
    REQUEST(ICEAPI_SAMPLE_RATE, 20, 20, 48000),
    REQUEST(ICEAPI_EXT_SAMPLE_RATE, 20, 20, 48000),
    REQUEST(ICEAPI_OUT0_SOURCE, 20, 20, 1),
    REQUEST(ICEAPI_SR_LOCKED, 20, 20, 1),
    REQUEST(ICEAPI_CODEC_WRITE, 4, 0, 0),
    REQUEST(ICEAPI_ASIO_SET_LATENCY, 20, 0, 192),
    REQUEST(ICEAPI_ASIO_GET_LATENCY, 0, 4, 0),
    REQUEST(ICEAPI_ASIO_GET_MAX_BLOCKSIZE, 0, 4, 0),
    REQUEST(ICEAPI_ASIO_OPEN, 20, 4, 1),
    REQUEST(ICEAPI_ASIO_PREPARE, 0, 4, 0),
    REQUEST(ICEAPI_ASIO_SET_BUFFER_INDEX, 20, 4, 1),
    REQUEST(ICEAPI_ASIO_START, 20, 4, 0),
    REQUEST(ICEAPI_ASIO_STOP, 0, 4, 0),
    REQUEST(ICEAPI_ASIO_CAN_SAMPLERATE, 20, 4, 48000),
    REQUEST(ICEAPI_ASIO_GET_SAMPLERATE, 0, 4, 0),
    REQUEST(ICEAPI_ASIO_SETBLOCKSIZE, 20, 4, 192),
    REQUEST(ICEAPI_ASIO_INIT_INPUTBUF, 20, 4, 0),
    REQUEST(ICEAPI_ASIO_INIT_OUTPUTBUF, 20, 4, 0),
    REQUEST(ICEAPI_ASIO_CLEAR_BUFFERS, 0, 4, 0),
    REQUEST(ICEAPI_ASIO_SET_SAMPLERATE, 20, 4, 48000),
    REQUEST(ICEAPI_ASIO_RESET_CLOCK, 0, 4, 0),
    REQUEST(ICEAPI_ASIO_CLOSE, 0, 4, 0),
    REQUEST(ICEAPI_ASIO_GET_MIN_BLOCKSIZE, 0, 4, 0),
    REQUEST(ICEAPI_SENSAURA_ENABLE, 20, 20, 1),
};
#undef REQUEST

TEST_F(ControlDeviceTest, ShortBuffersAreRefusedWithoutEffect)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    const ULONG card = ListedCards().at(0);
    Set(ICEAPI_CLOCK_SOURCE, card, 1); // RESET_CLOCK would clear it
    // Lets the system threads settle before recording starts, so their accesses are not counted
    // against the requests.
    ASSERT_TRUE(kernel::WaitForSystemThreadsBlocked());
    Board().RecordAccesses(true);

    for (const Lengths& request : LIMITS) {
        SCOPED_TRACE(request.name);
        // Index OUT_FRONT with mode STEREO_SET_BOTH turns the output-volume request into a real
        // change.
        const ICEAPI_PARAM record = MakeRecord(card, 1, request.value, OUT_FRONT, STEREO_SET_BOTH);
        // A codec write's input is one word: register 0x02, value 0.
        const ULONG word = 0x00020000;
        const void* input = request.code == ICEAPI_CODEC_WRITE ? static_cast<const void*>(&word) : &record;
        struct {
            ULONG in;
            ULONG out;
        } shortBuffers[2];
        size_t count = 0;
        if (request.minInput > 0) {
            // The input is one byte short while the output is large enough for any request: 80
            // bytes, the peak meters' minimum.
            shortBuffers[count++] = {request.minInput - 1, std::max<ULONG>(request.minOutput, 80)};
        }
        if (request.minOutput > 0) {
            // The output is one byte short with the input at its minimum; requests that need no
            // output get only the short-input case.
            shortBuffers[count++] = {request.minInput, request.minOutput - 1};
        }
        for (size_t i = 0; i < count; ++i) {
            const Reply reply = Send(request.code, input, shortBuffers[i].in, shortBuffers[i].out);
            // A refusal has no reply length, writes no byte and makes no board access.
            EXPECT_EQ(reply.status, STATUS_BUFFER_TOO_SMALL) << shortBuffers[i].in << "/" << shortBuffers[i].out;
            EXPECT_EQ(reply.length, 0u);
            EXPECT_TRUE(reply.Untouched());
            EXPECT_TRUE(Board().TakeAccessLog().empty()) << "the board was accessed";
        }
    }

    // 40 bytes is half of the 80 the peak meters need, so a full record input alone does not
    // satisfy the request.
    const Reply peaks = SendRecord(ICEAPI_PEAK_METERS, MakeRecord(card, 0, 0), 40);
    EXPECT_EQ(peaks.status, STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(peaks.length, 0u);
    EXPECT_TRUE(Board().TakeAccessLog().empty());

    // Nothing that the requests would have set was set.
    Board().RecordAccesses(false);
    // Each value still matches start-up or the earlier set: clock source 1, the front output at
    // level 127, and the latency at CARD_LATENCY.
    EXPECT_EQ(Get(ICEAPI_CLOCK_SOURCE, card), 1u);
    EXPECT_EQ(Get(ICEAPI_SR_LOCKED, card), 0u);
    EXPECT_EQ(Get(ICEAPI_SENSAURA_ENABLE, card), 0u);
    EXPECT_EQ(Get(ICEAPI_FRONTJACK, card), 0u);
    EXPECT_EQ(Get(ICEAPI_SPDIF_CONFIG, card), 0u);
    EXPECT_EQ(Get(ICEAPI_OUT_VOLUME, card, OUT_FRONT, STEREO_LEFT_SIDE), 127u);
    EXPECT_EQ(Asio(ICEAPI_ASIO_GET_LATENCY).Word(), CARD_LATENCY);

    // The minimum lengths themselves are enough.
    for (const Lengths& request : LIMITS) {
        // A get record, so the minimum-length pass reads state instead of changing it; only the
        // status is checked, and it must not be a short-buffer refusal.
        const ICEAPI_PARAM record = MakeRecord(card, 0, request.value);
        const ULONG word = 0x00020000;
        const void* input = request.code == ICEAPI_CODEC_WRITE ? static_cast<const void*>(&word) : &record;
        const Reply reply = Send(request.code, input, request.minInput, request.minOutput);
        EXPECT_NE(reply.status, STATUS_BUFFER_TOO_SMALL) << request.name;
    }
}

TEST_F(ControlDeviceTest, UnknownCodesAreUnsuccessful)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    const ULONG card = ListedCards().at(0);
    // Unassigned functions of the group, known functions whose code differs in access, method or
    // device type, and 0; each must fail with no reply.
    const ULONG codes[] = {
        krv5::IceApiCode(0x800), krv5::IceApiCode(0x805), krv5::IceApiCode(0x806), krv5::IceApiCode(0x811),
        krv5::IceApiCode(0x816), krv5::IceApiCode(0x836), krv5::IceApiCode(0x841), krv5::IceApiCode(0xFFF),
        // Known functions with another access or method.
        krv5::MakeControlCode(0x81CD, 0x802, krv5::kMethodBuffered, krv5::kAccessAny),
        krv5::MakeControlCode(0x81CD, 0x80B, krv5::kMethodBuffered, 3),
        krv5::MakeControlCode(0x81CD, 0x80B, krv5::kMethodNeither, krv5::kAccessRead),
        krv5::MakeControlCode(0x81CD, 0x836, krv5::kMethodBuffered, krv5::kAccessAny),
        // Another device type.
        krv5::MakeControlCode(0x0022, 0x802, krv5::kMethodBuffered, krv5::kAccessRead),
        0,
    };
    for (const ULONG code : codes) {
        const Reply reply = SendRecord(code, MakeRecord(card, 1, 1), 80);
        EXPECT_EQ(reply.status, STATUS_UNSUCCESSFUL) << std::hex << code;
        EXPECT_EQ(reply.length, 0u) << std::hex << code;
        EXPECT_TRUE(reply.Untouched()) << std::hex << code;
    }
}

// ---- Card list and card information -----------------------------------------------------

TEST_F(ControlDeviceTest, TheCardListIsEmptyWithoutCards)
{
    // Without a card the reply is still a full ICEAPI_CARDLIST with count 0, though 24 bytes were
    // offered.
    const Reply reply = Send(ICEAPI_ENUM_CARDS, nullptr, 0, 24);
    EXPECT_EQ(reply.status, STATUS_SUCCESS);
    EXPECT_EQ(reply.length, sizeof(ICEAPI_CARDLIST));
    EXPECT_EQ(reply.Word(0), 0u);
}

TEST_F(ControlDeviceTest, TheCardListNamesFourCardsInStartOrder)
{
    // Five cards start, but the list holds only four.
    for (int card = 0; card < 5; ++card) {
        ASSERT_EQ(PlugCard(), STATUS_SUCCESS) << "card " << card;
    }
    const std::vector<ULONG> cards = ListedCards();
    ASSERT_EQ(cards.size(), 4u);
    for (size_t i = 0; i < cards.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            EXPECT_NE(cards[i], cards[j]) << i << " and " << j;
        }
    }
    // Entry i names the i-th card that started; the fifth is not reachable.
    for (size_t i = 0; i < cards.size(); ++i) {
        // After the front jack is set for entry i, boards 0 to i have the line high and the rest
        // low, so entry i is board i; board 4 never goes high.
        Set(ICEAPI_FRONTJACK, cards[i], 1);
        for (size_t board = 0; board < 5; ++board) {
            EXPECT_EQ((Board(board).GpioLevels() & FRONTJACK_LINE) != 0, board <= i) << "entry " << i << " board " << board;
        }
    }
}

TEST_F(ControlDeviceTest, CardInformationIsTheFirstCardsBoardIdForAnyCardValue)
{
    // The first card gets SSID_51_MODEL, the second SSID_71_MODEL.
    ASSERT_EQ(PlugCard({.boardId = SSID_51_MODEL}), STATUS_SUCCESS);
    ASSERT_EQ(PlugCard({.boardId = SSID_71_MODEL}), STATUS_SUCCESS);
    const std::vector<ULONG> cards = ListedCards();
    ASSERT_EQ(cards.size(), 2u);

    // Listed identifiers, 0, all ones and one past the second card each get the same reply.
    const ULONG values[] = {cards[0], cards[1], 0, 0xFFFFFFFF, cards[1] + 1};
    for (const ULONG card : values) {
        ICEAPI_PARAM record = MakeRecord(card, 1, 0xABCD5555, 7, 9);
        // A reserved byte of 0x42 must come back unchanged.
        record.reserved[1] = 0x42;
        const Reply reply = SendRecord(ICEAPI_GET_CARD_INFO, record, 24);
        EXPECT_EQ(reply.status, STATUS_SUCCESS) << std::hex << card;
        // The echoed record keeps the value's high 16 bits and carries the first card's board id
        // in the low 16: 0xABCD5555 becomes 0xABCD0000 | SSID_51_MODEL.
        record.value = 0xABCD0000 | SSID_51_MODEL;
        EXPECT_EQ(reply.Replied(), BytesOf(record)) << std::hex << card;
    }
}

TEST_F(ControlDeviceTest, RequestsForTheFirstCardFailWithoutCards)
{
    const ULONG codes[] = {
        ICEAPI_GET_CARD_INFO,          ICEAPI_CODEC_WRITE,           ICEAPI_ASIO_GET_LATENCY_LIST,
        ICEAPI_ASIO_SET_LATENCY,       ICEAPI_ASIO_GET_LATENCY,      ICEAPI_ASIO_GET_MAX_BLOCKSIZE,
        ICEAPI_ASIO_OPEN,              ICEAPI_ASIO_PREPARE,          ICEAPI_ASIO_SET_BUFFER_INDEX,
        ICEAPI_ASIO_START,             ICEAPI_ASIO_STOP,             ICEAPI_ASIO_CAN_SAMPLERATE,
        ICEAPI_ASIO_GET_SAMPLERATE,    ICEAPI_ASIO_SETBLOCKSIZE,     ICEAPI_ASIO_INIT_INPUTBUF,
        ICEAPI_ASIO_INIT_OUTPUTBUF,    ICEAPI_ASIO_CLEAR_BUFFERS,    ICEAPI_ASIO_SET_SAMPLERATE,
        ICEAPI_ASIO_RESET_CLOCK,       ICEAPI_ASIO_CLOSE,            ICEAPI_ASIO_GET_MIN_BLOCKSIZE,
        ICEAPI_ASIO_TRANSFER,
    };
    for (const ULONG code : codes) {
        // Card 0 with no card plugged: each request fails with no reply.
        const Reply reply = SendRecord(code, MakeRecord(0, 1, 192), 80);
        EXPECT_EQ(reply.status, STATUS_UNSUCCESSFUL) << std::hex << code;
        EXPECT_EQ(reply.length, 0u) << std::hex << code;
    }

    // Without a card, a notification request completes at once instead of waiting.
    const AsyncRequest wait(file_, ICEAPI_ASIO_WAIT_NOTIFY);
    ASSERT_TRUE(wait.Done()) << "a notification request waited without a card";
    EXPECT_EQ(wait.Result().status, STATUS_UNSUCCESSFUL);
}

// ---- Card identifiers ---------------------------------------------------------------------

constexpr ULONG CARD_REQUESTS[] = {
    ICEAPI_OUT_VOLUME,  ICEAPI_FRONTJACK,       ICEAPI_SPDIF_CONFIG, ICEAPI_SPDIF_SOURCE,
    ICEAPI_DIGIN_SOURCE, ICEAPI_CLOCK_SOURCE,   ICEAPI_PEAK_METERS,  ICEAPI_SAMPLE_RATE,
    ICEAPI_EXT_SAMPLE_RATE, ICEAPI_OUT0_SOURCE, ICEAPI_SR_LOCKED,    ICEAPI_SENSAURA_ENABLE,
};

TEST_F(ControlDeviceTest, IdentifiersNotHandedOutAreRefused)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    const std::vector<ULONG> cards = ListedCards();
    ASSERT_EQ(cards.size(), 2u);
    ASSERT_TRUE(kernel::WaitForSystemThreadsBlocked());
    Board(0).RecordAccesses(true);
    Board(1).RecordAccesses(true);

    // 0, all ones, the neighbours of the two issued identifiers and the first one with its top bit
    // flipped; each is checked not to equal a real identifier.
    const ULONG unknown[] = {0, 0xFFFFFFFF, cards[0] - 1, cards[1] + 1, cards[0] ^ 0x80000000};
    for (const ULONG card : unknown) {
        ASSERT_NE(card, cards[0]);
        ASSERT_NE(card, cards[1]);
        for (const ULONG code : CARD_REQUESTS) {
            // Both the get and the set path must fail with invalid parameter, no reply and no
            // board access.
            for (const UCHAR set : {0, 1}) {
                const Reply reply = SendRecord(code, MakeRecord(card, set, 1, OUT_FRONT, STEREO_SET_BOTH), 80);
                EXPECT_EQ(reply.status, STATUS_INVALID_PARAMETER) << std::hex << code << " card " << card;
                EXPECT_EQ(reply.length, 0u);
                EXPECT_TRUE(reply.Untouched());
            }
        }
    }
    EXPECT_TRUE(Board(0).TakeAccessLog().empty());
    EXPECT_TRUE(Board(1).TakeAccessLog().empty());
    // The Sensaura set must not have reached the registry either.
    EXPECT_FALSE(Saved(0, u"SensauraEnable").has_value());
    EXPECT_FALSE(Saved(1, u"SensauraEnable").has_value());
}

TEST_F(ControlDeviceTest, ARequestReachesTheCardItNames)
{
    ASSERT_EQ(PlugCard({.boardId = SSID_71_MODEL}), STATUS_SUCCESS);
    ASSERT_EQ(PlugCard({.boardId = SSID_51_MODEL}), STATUS_SUCCESS);
    const std::vector<ULONG> cards = ListedCards();
    ASSERT_EQ(cards.size(), 2u);

    // Set on the second card only; the first must keep clock source 0.
    Set(ICEAPI_CLOCK_SOURCE, cards[1], 1);

    EXPECT_EQ(Get(ICEAPI_CLOCK_SOURCE, cards[1]), 1u);
    EXPECT_EQ(Get(ICEAPI_CLOCK_SOURCE, cards[0]), 0u);
    EXPECT_EQ(MultitrackByte(Board(1), MT_RATE) & MT_RATE_SPDIF_MASTER, MT_RATE_SPDIF_MASTER);
    EXPECT_EQ(MultitrackByte(Board(0), MT_RATE) & MT_RATE_SPDIF_MASTER, 0);
    // Card information ignores the named card and reports the first card's board even for
    // cards[1].
    const Reply info = SendRecord(ICEAPI_GET_CARD_INFO, MakeRecord(cards[1], 0, 0));
    EXPECT_EQ(info.Value(), SSID_71_MODEL) << "card information names the first card";
}

TEST_F(ControlDeviceTest, RateLockMarksTheNamedCardsSettingsForSaving)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    const std::vector<ULONG> cards = ListedCards();
    ASSERT_EQ(cards.size(), 2u);
    // Start-up's own changes are saved first; then both keys are emptied.
    ASSERT_TRUE(kernel::RunVirtualTime(THREAD_CYCLE));
    kernel::Registry::DeleteTree(Card(0).SettingsKeyPath());
    kernel::Registry::DeleteTree(Card(1).SettingsKeyPath());

    // 0x301 is stored as 0x01.
    Set(ICEAPI_SR_LOCKED, cards[1], 0x301);
    EXPECT_EQ(Get(ICEAPI_SR_LOCKED, cards[1]), 1u) << "only the low 8 bits are kept";
    EXPECT_EQ(Get(ICEAPI_SR_LOCKED, cards[0]), 0u);
    // The next cycle saves the second card's settings, and the first card's key must stay absent.
    ASSERT_TRUE(kernel::RunVirtualTime(THREAD_CYCLE));

    EXPECT_EQ(Saved(1, u"SamplerateLocked"), 1u);
    EXPECT_FALSE(kernel::Registry::KeyExists(Card(0).SettingsKeyPath())) << "the first card was saved too";
}

// ---- Card requests ----------------------------------------------------------------------------

TEST_F(ControlDeviceTest, SensauraEnableIsTheCardsPersistedValue)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    const std::vector<ULONG> cards = ListedCards();
    ASSERT_EQ(cards.size(), 2u);
    const std::u16string key = Card(0).SettingsKeyPath();

    // Each get carries 0xFFFFFFFF, so a reply that kept the sent value would show it.
    const auto getSent = [&](ULONG card) {
        // The reply's value does not keep what the get request carried.
        const Reply reply = SendRecord(ICEAPI_SENSAURA_ENABLE, MakeRecord(card, 0, 0xFFFFFFFF));
        EXPECT_EQ(reply.status, STATUS_SUCCESS);
        EXPECT_EQ(reply.length, RECORD_BYTES);
        return reply.Value();
    };
    EXPECT_EQ(getSent(cards[0]), 0u) << "no value";
    const ULONGLONG eightBytes = 5;
    // An eight-byte REG_BINARY value reads as 0, like a missing one; only a DWORD counts.
    kernel::Registry::SetValue(key, u"SensauraEnable", REG_BINARY, &eightBytes, sizeof eightBytes);
    EXPECT_EQ(getSent(cards[0]), 0u) << "not a 32-bit value";
    kernel::Registry::SetDword(key, u"SensauraEnable", 7);
    EXPECT_EQ(getSent(cards[0]), 7u);

    // The set reaches the second card's key at once, without a thread cycle.
    Set(ICEAPI_SENSAURA_ENABLE, cards[1], 1);
    EXPECT_EQ(Saved(1, u"SensauraEnable"), 1u);
    EXPECT_EQ(getSent(cards[1]), 1u);
    // The first card's value stays 7, so each card has a key of its own.
    EXPECT_EQ(getSent(cards[0]), 7u);
}

TEST_F(ControlDeviceTest, TheMeasuredRateHasNoSetPath)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    const ULONG card = ListedCards().at(0);
    // Set directly on the hardware object in place of a measured rate.
    Hardware().externalRate = 32000; // as the input measurement would find it
    ASSERT_TRUE(kernel::WaitForSystemThreadsBlocked());
    Board().RecordAccesses(true);

    // The set and get paths reply alike: the measured 32000 replaces the sent 96000, and the rest
    // of the record comes back as sent.
    for (const UCHAR set : {1, 0}) {
        ICEAPI_PARAM record = MakeRecord(card, set, 96000, 3, 4);
        const Reply reply = SendRecord(ICEAPI_EXT_SAMPLE_RATE, record);
        EXPECT_EQ(reply.status, STATUS_SUCCESS);
        record.value = 32000;
        EXPECT_EQ(reply.Replied(), BytesOf(record)) << "set " << int(set);
    }
    // Neither path writes to the board, and the current rate stays 44100.
    EXPECT_TRUE(Writes(Board().TakeAccessLog()).empty());
    EXPECT_EQ(Get(ICEAPI_SAMPLE_RATE, card), 44100u);
}

TEST_F(ControlDeviceTest, OutputVolumeSetsAndReadsTheChannelsBytes)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    const ULONG card = ListedCards().at(0);
    const sim::Envy24htBoard& board = Board();

    const struct {
        ULONG index;
        unsigned left;
        int right; // -1: one register for the channel
    } channels[] = {{OUT_FRONT, 0, 1}, {OUT_REAR, 2, 3}, {OUT_CENTER, 4, -1},
                    {OUT_LFE, 5, -1},  {OUT_BACK_SURROUND, 6, 7}, {OUT_MASTER, 8, -1}};
    for (const auto& channel : channels) {
        SCOPED_TRACE(channel.index);
        // STEREO_SET_BOTH sets both sides; get mode 0 reads one side and mode 1 the other.
        Set(ICEAPI_OUT_VOLUME, card, 40, channel.index, STEREO_SET_BOTH);
        EXPECT_EQ(Get(ICEAPI_OUT_VOLUME, card, channel.index, 0), 40u);
        EXPECT_EQ(Get(ICEAPI_OUT_VOLUME, card, channel.index, 1), 40u);
        // The left register gets the DAC word for level 40, and so does the right register where
        // the channel has one.
        EXPECT_EQ(DacRegister(board, channel.left), DacLevel(40));
        if (channel.right >= 0) {
            EXPECT_EQ(DacRegister(board, channel.right), DacLevel(40));
        }
    }

    // Mode 0 sets the high byte (right), any other mode but 2 the low byte (left).
    Set(ICEAPI_OUT_VOLUME, card, 10, OUT_FRONT, 0);
    Set(ICEAPI_OUT_VOLUME, card, 20, OUT_REAR, 1);
    // Mode 7 acts like mode 1 and sets the left side only.
    Set(ICEAPI_OUT_VOLUME, card, 30, OUT_BACK_SURROUND, 7);
    const struct {
        ULONG index;
        ULONG high;
        ULONG low;
        unsigned leftRegister;
    } bytes[] = {{OUT_FRONT, 10, 40, 0}, {OUT_REAR, 40, 20, 2}, {OUT_BACK_SURROUND, 40, 30, 6}};
    for (const auto& channel : bytes) {
        SCOPED_TRACE(channel.index);
        // Get mode 5 reads the low byte like mode 1: front is now 10 right and 40 left, rear 40
        // right and 20 left.
        EXPECT_EQ(Get(ICEAPI_OUT_VOLUME, card, channel.index, 0), channel.high);
        EXPECT_EQ(Get(ICEAPI_OUT_VOLUME, card, channel.index, 5), channel.low);
        EXPECT_EQ(DacRegister(board, channel.leftRegister), DacLevel(channel.low));
        // For these channels the right register is the one after the left.
        EXPECT_EQ(DacRegister(board, channel.leftRegister + 1), DacLevel(channel.high));
    }

    // The level is the value's low byte: the other side keeps its level.
    Set(ICEAPI_OUT_VOLUME, card, 0x1234, OUT_FRONT, 1);
    // 0x1234 gives the left side only 0x34, and the right side keeps 10.
    EXPECT_EQ(Get(ICEAPI_OUT_VOLUME, card, OUT_FRONT, 1), 0x34u);
    EXPECT_EQ(Get(ICEAPI_OUT_VOLUME, card, OUT_FRONT, 0), 10u);
    // Mode 2 sets both sides from the low byte, so 0x0150 gives 0x50 to each.
    Set(ICEAPI_OUT_VOLUME, card, 0x0150, OUT_REAR, 2);
    EXPECT_EQ(Get(ICEAPI_OUT_VOLUME, card, OUT_REAR, 0), 0x50u);
    EXPECT_EQ(Get(ICEAPI_OUT_VOLUME, card, OUT_REAR, 1), 0x50u);

    // A get keeps the high 16 bits of the value it carried.
    const Reply reply = SendRecord(ICEAPI_OUT_VOLUME, MakeRecord(card, 0, 0xABCD0000, OUT_CENTER, 1));
    // The center level is 40 (0x28), and the get keeps the sent 0xABCD in the high half:
    // 0xABCD0028.
    EXPECT_EQ(reply.Value(), 0xABCD0028u);
    EXPECT_EQ(board.MalformedTransfers(), 0u);
}

TEST_F(ControlDeviceTest, OutputVolumeRefusesUnknownChannels)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    const ULONG card = ListedCards().at(0);
    // Both sides of every channel, read through the control device.
    const auto levels = [&] {
        std::vector<ULONG> bytes;
        for (ULONG index = 0; index < OUT_CHANNEL_COUNT; ++index) {
            bytes.push_back(Get(ICEAPI_OUT_VOLUME, card, index, 0));
            bytes.push_back(Get(ICEAPI_OUT_VOLUME, card, index, 1));
        }
        return bytes;
    };
    const std::vector<ULONG> before = levels();
    ASSERT_TRUE(kernel::WaitForSystemThreadsBlocked());
    Board().RecordAccesses(true);

    // 6 is one past the last channel; 0x100 and all ones lie far outside the range.
    for (const ULONG index : {6u, 0x100u, 0xFFFFFFFFu}) {
        for (const UCHAR set : {1, 0}) {
            const Reply reply = SendRecord(ICEAPI_OUT_VOLUME, MakeRecord(card, set, 40, index, STEREO_SET_BOTH));
            EXPECT_EQ(reply.status, STATUS_INVALID_PARAMETER) << index;
            EXPECT_EQ(reply.length, 0u);
            EXPECT_TRUE(reply.Untouched());
        }
    }
    EXPECT_TRUE(Writes(Board().TakeAccessLog()).empty());
    // The refused requests changed no level.
    EXPECT_EQ(levels(), before);
}

TEST_F(ControlDeviceTest, SampleRateChangesTheDefaultRateOnlyWhenTheRateChanges)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    const ULONG card = ListedCards().at(0);

    Set(ICEAPI_SAMPLE_RATE, card, 48000);
    // A successful rate set also sets defaultRate.
    EXPECT_EQ(Hardware().defaultRate, 48000u);
    EXPECT_EQ(Get(ICEAPI_SAMPLE_RATE, card), 48000u);
    EXPECT_EQ(MultitrackByte(Board(), MT_RATE), 0) << "rate code of 48000 Hz";

    const struct {
        const char* name;
        ULONG rate;
        ULONG condition; // a request set to 1 before and to 0 after, or 0
        NTSTATUS status;
    } refusals[] = {
        {"unsupported rate", 12345, 0, STATUS_INVALID_PARAMETER},
        {"rate locked", 96000, ICEAPI_SR_LOCKED, STATUS_UNSUCCESSFUL},
        {"clock from the S/PDIF input", 96000, ICEAPI_CLOCK_SOURCE, STATUS_UNSUCCESSFUL},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        if (refusal.condition != 0) {
            Set(refusal.condition, card, 1);
        }
        const ICEAPI_PARAM record = MakeRecord(card, 1, refusal.rate, 5, 6);
        // A refused rate set still echoes the whole record, alongside its refusal status.
        const Reply reply = SendRecord(ICEAPI_SAMPLE_RATE, record, 24);
        EXPECT_EQ(reply.status, refusal.status);
        EXPECT_EQ(reply.Replied(), BytesOf(record));
        // Both defaultRate and the current rate stay at 48000 through every refusal.
        EXPECT_EQ(Hardware().defaultRate, 48000u);
        EXPECT_EQ(Get(ICEAPI_SAMPLE_RATE, card), 48000u);
        if (refusal.condition != 0) {
            Set(refusal.condition, card, 0);
        }
    }
    // The S/PDIF master bit is masked off, so only the rate code, 0 for 48000 Hz, is compared.
    EXPECT_EQ(MultitrackByte(Board(), MT_RATE) & ~MT_RATE_SPDIF_MASTER, 0);
}

TEST_F(ControlDeviceTest, CodecWriteReachesTheFirstCardsAc97Codec)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    const uint16_t secondBefore = Ac97Register(Board(1), 0x18);

    // The input word is the register shifted left by 16, ORed with the value: register 0x18, value
    // 0x0A0B.
    const ULONG word = 0x00180A0B;
    Reply reply = Send(ICEAPI_CODEC_WRITE, &word, sizeof word, 0);
    EXPECT_EQ(reply.status, STATUS_SUCCESS);
    EXPECT_EQ(reply.length, 0u);
    EXPECT_EQ(Ac97Register(Board(0), 0x18), 0x0A0B);
    EXPECT_EQ(Ac97Register(Board(1), 0x18), secondBefore);

    // Longer buffers: only the first input word counts, nothing is replied.
    const ULONG longer[5] = {0x001C1234, 0x00180000, 0, 0, 0};
    // Only the first word, register 0x1C with value 0x1234, is written; the second would have
    // cleared register 0x18.
    reply = Send(ICEAPI_CODEC_WRITE, longer, sizeof longer, 20);
    EXPECT_EQ(reply.status, STATUS_SUCCESS);
    EXPECT_EQ(reply.length, 0u);
    EXPECT_EQ(Ac97Register(Board(0), 0x1C), 0x1234);
    EXPECT_EQ(Ac97Register(Board(0), 0x18), 0x0A0B);
    EXPECT_EQ(Board(0).MalformedTransfers(), 0u);
}

TEST_F(ControlDeviceTest, CodecWriteRefusesRegistersTheCodecDoesNotHave)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    ASSERT_TRUE(kernel::WaitForSystemThreadsBlocked());
    Board().RecordAccesses(true);

    // Odd numbers, numbers past 0x7E, and numbers whose low byte names a register.
    for (const ULONG reg : {0x19u, 0x7Fu, 0x80u, 0xFEu, 0x102u, 0xFFFFu}) {
        // For example, 0x19 gives the word 0x00191234.
        const ULONG word = reg << 16 | 0x1234;
        const Reply reply = Send(ICEAPI_CODEC_WRITE, &word, sizeof word, 0);
        EXPECT_EQ(reply.status, STATUS_INVALID_PARAMETER) << std::hex << reg;
        EXPECT_EQ(reply.length, 0u);
    }
    // A refused register never reaches the board.
    EXPECT_TRUE(Board().TakeAccessLog().empty());
    EXPECT_EQ(Board().MalformedTransfers(), 0u);
}

TEST_F(ControlDeviceTest, PeakMetersReplyTheBoardsLevels)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    const std::vector<ULONG> cards = ListedCards();
    ASSERT_EQ(cards.size(), 2u);
    std::vector<uint8_t> levels;
    for (unsigned i = 0; i < ICEAPI_PEAK_METER_COUNT; ++i) {
        // Levels 3, 14, 25 and so on, with meter 7 at 255, all on the second board only.
        levels.push_back(static_cast<uint8_t>(i == 7 ? 255 : i * 11 + 3));
        Board(1).SetPeakLevel(i, levels.back());
    }

    const Reply reply = SendRecord(ICEAPI_PEAK_METERS, MakeRecord(cards[1], 0, 0), 100);
    EXPECT_EQ(reply.status, STATUS_SUCCESS);
    // The reply is one 32-bit word per meter.
    EXPECT_EQ(reply.length, ICEAPI_PEAK_METER_COUNT * 4);
    for (unsigned i = 0; i < ICEAPI_PEAK_METER_COUNT; ++i) {
        EXPECT_EQ(reply.Word(i), levels[i]) << "meter " << i;
    }
    // The first board's meters were left at 0.
    EXPECT_EQ(SendRecord(ICEAPI_PEAK_METERS, MakeRecord(cards[0], 0, 0), 80).Word(7), 0u) << "the first card's";
}

// ---- ASIO group on a service that is not open ------------------------------------------------

TEST_F(ControlDeviceTest, AsioRequestsOnAClosedService)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    ASSERT_TRUE(kernel::WaitForSystemThreadsBlocked());
    Board().RecordAccesses(true);

    // Without an open service, the requests that would act report not-open or a refused buffer in
    // their reply word, while the queries still answer: the rate check, the current rate of 44100,
    // a minimum block size of 192, and the latency; RESET_CLOCK replies 1.
    const struct {
        const char* name;
        ULONG code;
        ULONG value;
        NTSTATUS status;
        ULONG reply;
    } requests[] = {
        {"CLOSE", ICEAPI_ASIO_CLOSE, 0, STATUS_SUCCESS, ICEAPI_REPLY_NOT_OPEN_OR_FAILED},
        {"PREPARE", ICEAPI_ASIO_PREPARE, 0, STATUS_SUCCESS, ICEAPI_REPLY_NOT_OPEN_OR_FAILED},
        {"SET_BUFFER_INDEX", ICEAPI_ASIO_SET_BUFFER_INDEX, 0, STATUS_SUCCESS, ICEAPI_REPLY_NOT_OPEN_OR_FAILED},
        {"START", ICEAPI_ASIO_START, 0, STATUS_SUCCESS, ICEAPI_REPLY_NOT_OPEN_OR_FAILED},
        {"STOP", ICEAPI_ASIO_STOP, 0, STATUS_SUCCESS, ICEAPI_REPLY_NOT_OPEN_OR_FAILED},
        {"SET_SAMPLERATE", ICEAPI_ASIO_SET_SAMPLERATE, 48000, STATUS_SUCCESS, ICEAPI_REPLY_NOT_OPEN_OR_FAILED},
        {"INIT_INPUTBUF", ICEAPI_ASIO_INIT_INPUTBUF, 0, STATUS_SUCCESS, ICEAPI_REPLY_BUFFER_REFUSED},
        {"INIT_OUTPUTBUF", ICEAPI_ASIO_INIT_OUTPUTBUF, 0, STATUS_SUCCESS, ICEAPI_REPLY_BUFFER_REFUSED},
        {"CLEAR_BUFFERS", ICEAPI_ASIO_CLEAR_BUFFERS, 0, STATUS_SUCCESS, ICEAPI_REPLY_BUFFER_REFUSED},
        {"CAN_SAMPLERATE 48000", ICEAPI_ASIO_CAN_SAMPLERATE, 48000, STATUS_SUCCESS, ICEAPI_REPLY_OK},
        {"CAN_SAMPLERATE 64000", ICEAPI_ASIO_CAN_SAMPLERATE, 64000, STATUS_INVALID_PARAMETER,
         ICEAPI_REPLY_RATE_REFUSED},
        {"GET_SAMPLERATE", ICEAPI_ASIO_GET_SAMPLERATE, 0, STATUS_SUCCESS, 44100},
        {"GET_MIN_BLOCKSIZE", ICEAPI_ASIO_GET_MIN_BLOCKSIZE, 0, STATUS_SUCCESS, 192},
        {"GET_LATENCY", ICEAPI_ASIO_GET_LATENCY, 0, STATUS_SUCCESS, CARD_LATENCY},
        {"RESET_CLOCK", ICEAPI_ASIO_RESET_CLOCK, 0, STATUS_SUCCESS, 1},
    };
    for (const auto& request : requests) {
        SCOPED_TRACE(request.name);
        const Reply reply = Asio(request.code, request.value);
        EXPECT_EQ(reply.status, request.status);
        // Each of these replies exactly one 4-byte word, even on a closed service.
        EXPECT_EQ(reply.length, 4u);
        EXPECT_EQ(reply.Word(), request.reply);
    }
    // None of them wrote to the board, and the rate stays 44100.
    EXPECT_TRUE(Writes(Board().TakeAccessLog()).empty()) << "a closed service changed the board";
    EXPECT_EQ(Hardware().currentRate, 44100u);
}

TEST_F(ControlDeviceTest, ResetClockForgetsTheClockChoiceOnly)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    const ULONG card = ListedCards().at(0);
    // While the S/PDIF input is the clock, 48000 is refused.
    Set(ICEAPI_CLOCK_SOURCE, card, 1);
    // The S/PDIF input is the clock: only its measured rate is possible.
    EXPECT_EQ(Asio(ICEAPI_ASIO_CAN_SAMPLERATE, 48000).Word(), ICEAPI_REPLY_RATE_REFUSED);

    const Reply reply = Asio(ICEAPI_ASIO_RESET_CLOCK);
    EXPECT_EQ(reply.status, STATUS_SUCCESS);
    EXPECT_EQ(reply.Word(), 1u);
    EXPECT_EQ(Get(ICEAPI_CLOCK_SOURCE, card), 0u);
    // The master bit stays in the rate register; only the driver's clock choice is cleared, after
    // which 48000 is accepted again.
    EXPECT_EQ(MultitrackByte(Board(), MT_RATE) & MT_RATE_SPDIF_MASTER, MT_RATE_SPDIF_MASTER);
    EXPECT_EQ(Asio(ICEAPI_ASIO_CAN_SAMPLERATE, 48000).Word(), ICEAPI_REPLY_OK);
}

TEST_F(ControlDeviceTest, LatencySettingTakesListEntriesOnly)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    EXPECT_EQ(Asio(ICEAPI_ASIO_GET_LATENCY).Word(), CARD_LATENCY);

    // 1024 is in the list, but not among the sizes the card's buffers allow.
    for (const ULONG value : {0u, 1000u, 193u, 1024u, 0xFFFFFFFFu}) {
        // 0 and all ones, the non-entries 1000 and 193, and the list entry 1024 that exceeds the
        // card's buffers are each refused, with no reply and the latency unchanged.
        const Reply reply = Asio(ICEAPI_ASIO_SET_LATENCY, value);
        EXPECT_EQ(reply.status, STATUS_UNSUCCESSFUL) << value;
        EXPECT_EQ(reply.length, 0u);
        EXPECT_EQ(Asio(ICEAPI_ASIO_GET_LATENCY).Word(), CARD_LATENCY) << value;
    }

    // 256 is one of the card's entries; it is saved after the next thread cycle.
    const Reply reply = Asio(ICEAPI_ASIO_SET_LATENCY, 256);
    EXPECT_EQ(reply.status, STATUS_SUCCESS);
    EXPECT_EQ(reply.length, 0u);
    EXPECT_EQ(Asio(ICEAPI_ASIO_GET_LATENCY).Word(), 256u);
    ASSERT_TRUE(kernel::RunVirtualTime(THREAD_CYCLE));
    EXPECT_EQ(Saved(0, u"ASIOBufferLatency"), 256u);
}

TEST_F(ControlDeviceTest, LatencyListRepliesTheEntriesAskedFor)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    // Its contents are not read; some cases send no input at all.
    const ICEAPI_PARAM unused = MakeRecord(0, 0, 0);

    const struct {
        ULONG inLength;
        ULONG outLength;
        ULONG_PTR length;
    } cases[] = {{20, 16, 16}, {20, 64, 64}, {0, 64, 64}, {20, 18, 16}, {20, 0, 0}, {0, 0, 0}};
    // The reply length is the output length rounded down to whole 4-byte entries, so 18 bytes give
    // 16 and 0 gives 0; the input length makes no difference.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inLength << "/" << c.outLength);
        const Reply reply = Send(ICEAPI_ASIO_GET_LATENCY_LIST, &unused, c.inLength, c.outLength);
        EXPECT_EQ(reply.status, STATUS_SUCCESS);
        ASSERT_EQ(reply.length, c.length);
        for (ULONG i = 0; i < c.length / 4; ++i) {
            // Entries past the card's four come back as 0.
            EXPECT_EQ(reply.Word(i), i < CARD_LATENCY_ENTRIES ? krv5::kAsioLatencyList[i] : 0u) << "entry " << i;
        }
    }
}

TEST_F(ControlDeviceTest, TransferOnAClosedServiceCopiesNothing)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    constexpr ULONG N = 192;
    // The region, filled with 0x5A, is the input; a closed service must leave it untouched and
    // reply nothing.
    std::vector<uint8_t> region(krv5::AsioRegionBytes(N), 0x5A);
    const std::vector<uint8_t> before = region;

    const kernel::IoResult result =
        kernel::DeviceIoControl(file_, ICEAPI_ASIO_TRANSFER, region.data(), krv5::AsioTransferInputLength(N),
                                nullptr, krv5::AsioTransferOutputLength(N));
    EXPECT_EQ(result.status, STATUS_SUCCESS);
    EXPECT_EQ(result.information, 0u);
    EXPECT_EQ(region, before);
}

// ---- Notification requests ------------------------------------------------------------------------

TEST_F(ControlDeviceTest, ANotificationRequestWaitsUntilCancelled)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    // The request stays pending, and AsyncRequest keeps its completion until it is looked at.
    const AsyncRequest wait(file_, ICEAPI_ASIO_WAIT_NOTIFY);
    EXPECT_FALSE(wait.Done());
    EXPECT_EQ(kernel::OutstandingRequests(file_), 1u);

    // Cancelling the handle's I/O ends the request with STATUS_CANCELLED and no reply.
    kernel::CancelIo(file_);
    ASSERT_TRUE(wait.Done());
    EXPECT_EQ(wait.Result().status, STATUS_CANCELLED);
    EXPECT_EQ(wait.Result().information, 0u);
    EXPECT_EQ(kernel::OutstandingRequests(file_), 0u);
}

TEST_F(ControlDeviceTest, ANotificationRequestEndsWhenItsHandleCloses)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    PFILE_OBJECT notifications = nullptr;
    // A second handle carries the request, so the fixture's handle stays open.
    ASSERT_EQ(kernel::OpenDevice("\\\\.\\KRV5Cntrl", &notifications), STATUS_SUCCESS);
    const AsyncRequest wait(notifications, ICEAPI_ASIO_WAIT_NOTIFY);
    EXPECT_FALSE(wait.Done());

    // Closing the handle cancels the request still pending on it.
    EXPECT_EQ(kernel::CloseDevice(notifications), STATUS_SUCCESS);
    ASSERT_TRUE(wait.Done());
    EXPECT_EQ(wait.Result().status, STATUS_CANCELLED);
    EXPECT_EQ(Asio(ICEAPI_ASIO_GET_LATENCY).Word(), CARD_LATENCY) << "the other handle still works";
}

TEST_F(ControlDeviceTest, ASecondNotificationRequestEndsBoth)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    const AsyncRequest first(file_, ICEAPI_ASIO_WAIT_NOTIFY);
    EXPECT_FALSE(first.Done());
    // A second request arriving while one waits cancels both.
    const AsyncRequest second(file_, ICEAPI_ASIO_WAIT_NOTIFY);

    ASSERT_TRUE(first.Done());
    ASSERT_TRUE(second.Done());
    EXPECT_EQ(first.Result().status, STATUS_CANCELLED);
    EXPECT_EQ(second.Result().status, STATUS_CANCELLED);
    EXPECT_EQ(kernel::OutstandingRequests(file_), 0u);

    // The slot was left empty: the next request waits again.
    const AsyncRequest third(file_, ICEAPI_ASIO_WAIT_NOTIFY);
    EXPECT_FALSE(third.Done());
    kernel::CancelIo(file_);
    ASSERT_TRUE(third.Done());
    EXPECT_EQ(third.Result().status, STATUS_CANCELLED);
}

TEST_F(ControlDeviceTest, ANotificationRequestEndsWhenItsCardStops)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    const AsyncRequest wait(file_, ICEAPI_ASIO_WAIT_NOTIFY);
    EXPECT_FALSE(wait.Done());

    // Stopping the only card ends the waiting request with STATUS_CANCELLED.
    ASSERT_EQ(Withdraw(0), STATUS_SUCCESS);
    ASSERT_TRUE(wait.Done());
    EXPECT_EQ(wait.Result().status, STATUS_CANCELLED);
}

// Cancels that arrive while the driver takes a request in: each request still
// ends exactly once, and none is left behind in the driver.
TEST_F(ControlDeviceTest, NotificationRequestsRacingCancelsEndOnce)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    // Many requests raise the odds that a cancel lands while the driver is taking one in.
    constexpr int REQUESTS = 20000;
    std::atomic<int> cancelled = 0;
    std::atomic<bool> sending = true;
    // Cancels run in a tight loop while the requests are sent; each request must end cancelled
    // exactly once.
    std::thread canceller([&] {
        while (sending) {
            kernel::CancelIo(file_);
        }
    });
    for (int i = 0; i < REQUESTS; ++i) {
        kernel::DeviceIoControlAsync(file_, ICEAPI_ASIO_WAIT_NOTIFY, nullptr, 0, nullptr, 0,
                                     [&cancelled](const kernel::IoResult& result) {
                                         // Counts only cancellations, so a request completed any
                                         // other way leaves the count short.
                                         cancelled += result.status == STATUS_CANCELLED ? 1 : 0;
                                     });
    }
    sending = false;
    canceller.join();
    // A final cancel ends any request sent after the canceller's last pass.
    kernel::CancelIo(file_);
    EXPECT_EQ(cancelled, REQUESTS);
    EXPECT_EQ(kernel::OutstandingRequests(file_), 0u);
    // A request that stayed behind in the driver would meet the next one.
    const AsyncRequest last(file_, ICEAPI_ASIO_WAIT_NOTIFY);
    EXPECT_FALSE(last.Done());
}

// ---- Card withdrawal and handles ------------------------------------------------------------------

struct Withdrawal {
    size_t card;
    bool remove; // else stop
};

// Names the parameter in gtest's output.
void PrintTo(const Withdrawal& withdrawal, std::ostream* out)
{
    *out << "card " << withdrawal.card << (withdrawal.remove ? " removed" : " stopped");
}

// Runs once for each of the two cards, stopped or removed.
class ControlDeviceWithdrawalTest : public ControlDeviceTest, public testing::WithParamInterface<Withdrawal> {};

TEST_P(ControlDeviceWithdrawalTest, AWithdrawnCardIsNoLongerReachable)
{
    ASSERT_EQ(PlugCard({.boardId = SSID_71_MODEL}), STATUS_SUCCESS);
    ASSERT_EQ(PlugCard({.boardId = SSID_51_MODEL}), STATUS_SUCCESS);
    const std::vector<ULONG> cards = ListedCards();
    ASSERT_EQ(cards.size(), 2u);
    const size_t gone = GetParam().card;
    // The other one of the two cards.
    const size_t kept = 1 - gone;

    ASSERT_EQ(Withdraw(gone, GetParam().remove), STATUS_SUCCESS);

    for (const ULONG code : CARD_REQUESTS) {
        // The withdrawn card's identifier is refused just like one never handed out.
        const Reply reply = SendRecord(code, MakeRecord(cards[gone], 0, 0), 80);
        EXPECT_EQ(reply.status, STATUS_INVALID_PARAMETER) << std::hex << code;
        EXPECT_EQ(reply.length, 0u);
    }
    EXPECT_EQ(ListedCards(), std::vector<ULONG>{cards[kept]});

    // The kept card still works through the control device.
    Set(ICEAPI_FRONTJACK, cards[kept], 1);
    EXPECT_EQ(Get(ICEAPI_FRONTJACK, cards[kept]), 1u);
    EXPECT_NE(Board(kept).GpioLevels() & FRONTJACK_LINE, 0u);
    const Reply info = SendRecord(ICEAPI_GET_CARD_INFO, MakeRecord(cards[gone], 0, 0));
    EXPECT_EQ(info.status, STATUS_SUCCESS);
    // Card information follows the first card still listed, so with card 0 gone it names the
    // second board.
    EXPECT_EQ(info.Value(), kept == 0 ? SSID_71_MODEL : SSID_51_MODEL) << "the first card still listed";
    // ASIO requests still reach a card.
    EXPECT_EQ(Asio(ICEAPI_ASIO_GET_LATENCY).Word(), CARD_LATENCY);
}

INSTANTIATE_TEST_SUITE_P(Cards, ControlDeviceWithdrawalTest,
                         testing::Values(Withdrawal{0, false}, Withdrawal{0, true}, Withdrawal{1, false},
                                         Withdrawal{1, true}),
                         [](const testing::TestParamInfo<Withdrawal>& info) {
                             // Builds test names such as FirstRemoved or SecondStopped.
                             return std::string(info.param.card == 0 ? "First" : "Second") +
                                    (info.param.remove ? "Removed" : "Stopped");
                         });

TEST_F(ControlDeviceTest, CreateAndCloseAlwaysSucceed)
{
    // Three handles are open at once, then all closed.
    const auto openAndClose = [] {
        PFILE_OBJECT files[3] = {};
        for (PFILE_OBJECT& file : files) {
            EXPECT_EQ(kernel::OpenDevice("\\\\.\\KRV5Cntrl", &file), STATUS_SUCCESS);
        }
        for (PFILE_OBJECT file : files) {
            if (file != nullptr) {
                EXPECT_EQ(kernel::CloseDevice(file), STATUS_SUCCESS);
            }
        }
    };
    // Runs before any card, with one card started, and after that card is stopped.
    openAndClose();
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    openAndClose();
    ASSERT_EQ(Withdraw(0), STATUS_SUCCESS);
    openAndClose();
}

} // namespace
} // namespace krv5test

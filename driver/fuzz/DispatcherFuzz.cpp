// Arbitrary sequences of control-device requests, sent through the I/O manager to
// the driver loaded over two simulated boards. Whatever arrives, every request must
// complete within the protocol's rules (statuses, reply lengths, the length rule),
// no request may stay behind in the driver once its handle's requests are
// cancelled, and no converter may receive a garbled transfer.
//
// The ASIO service is open for the whole input (with a block size laid out), so
// its requests meet an open service: bad lengths, short or foreign regions,
// channel numbers and block sizes out of range must get their refusals and change
// nothing. START finds no clock (the boards do not run) and must give up.
//
// Input: a sequence of requests, each
//   selector  1 byte: below 200 a known code, then a random code (4 more bytes),
//                     a notification request, a cancel, a notification request
//                     on a second handle that is then closed, or a transfer with a
//                     region of its own (2 more bytes: its length in words, and
//                     whether it is the caller's writable memory)
//   in, out   1 byte each: bit 7 set means the request's minimum length, else the
//                     low 7 bits are the length
//   card      1 byte: 0 and 1 the listed identifiers, 2 one never handed out, 4 a
//                     random one (4 more bytes); the identifier replaces the input's
//                     first word; other values leave the input as it is
//   input     `in` bytes (zeros once the data runs out)
#include "common/BoardModels.h"
#include "common/ControlProtocol.h"
#include "driver/adapter/Driver.h"
#include "cardhost/SimulatedCard.h"
#include "platform/kernel/host/Clock.h"
#include "platform/kernel/host/IoManager.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr ULONG MAX_REQUESTS = 64;
constexpr ULONG MAX_LENGTH = 0x7F;
constexpr uint8_t KNOWN_CODE_SELECTORS = 200;
constexpr uint8_t RANDOM_CODE_SELECTORS = 230;
constexpr uint8_t WAIT_SELECTORS = 240;
constexpr uint8_t CANCEL_SELECTORS = 246;
constexpr uint8_t SECOND_HANDLE_SELECTORS = 252;
constexpr ULONG FUZZ_BLOCK = 192; // the smallest block keeps the regions small
constexpr ULONG MAX_BLOCK = 768;  // of the boards' 0xC000-byte buffers
constexpr ULONGLONG START_POLL = 10'000; // the driver's START poll, 1 ms
constexpr uint8_t MIN_LENGTH_FLAG = 0x80;
constexpr uint8_t RANDOM_CARD = 4;
constexpr size_t BOARD_COUNT = 2;

[[noreturn]] void Fail(const char* what, ULONG code, NTSTATUS status, ULONG_PTR information)
{
    std::fprintf(stderr, "control dispatcher: %s (code 0x%08X, status 0x%08X, reply %lu)\n", what,
                 static_cast<unsigned>(code), static_cast<unsigned>(status), static_cast<unsigned long>(information));
    std::abort();
}

struct Rig {
    std::vector<std::unique_ptr<cardhost::SimulatedCard>> cards;
    PFILE_OBJECT file = nullptr;
    std::vector<ULONG> ids; // as the card list hands them out
};

// The driver is loaded once per process, over two boards of different models.
Rig& TheRig()
{
    static Rig* const rig = [] {
        // Stalls then cost no time; the system threads run only when stalls add up.
        kernel::SetClockMode(kernel::ClockMode::Virtual);
        auto* loaded = new Rig;
        NTSTATUS status = STATUS_UNSUCCESSFUL;
        const PDRIVER_OBJECT driver = kernel::LoadDriver(DriverEntry, u"krv5", &status);
        if (driver == nullptr) {
            Fail("driver entry failed", 0, status, 0);
        }
        const USHORT boardIds[BOARD_COUNT] = {krv5::kHarbor71.boardId, krv5::kTundra51.boardId};
        for (ULONG slot = 0; slot < BOARD_COUNT; ++slot) {
            sim::BoardConfig config;
            config.boardId = boardIds[slot];
            loaded->cards.push_back(std::make_unique<cardhost::SimulatedCard>(slot, config));
            const cardhost::SimulatedCard& card = *loaded->cards.back();
            status = kernel::AddDevice(driver, card.PhysicalDevice());
            if (NT_SUCCESS(status)) {
                status = kernel::StartDevice(card.PhysicalDevice(), card.Resources());
            }
            if (!NT_SUCCESS(status)) {
                Fail("a card did not start", 0, status, 0);
            }
        }
        status = kernel::OpenDevice("\\\\.\\KRV5Cntrl", &loaded->file);
        if (!NT_SUCCESS(status)) {
            Fail("the control device did not open", 0, status, 0);
        }
        ICEAPI_CARDLIST list = {};
        const kernel::IoResult result =
            kernel::DeviceIoControl(loaded->file, ICEAPI_ENUM_CARDS, nullptr, 0, &list, sizeof list);
        if (result.status != STATUS_SUCCESS || list.count != BOARD_COUNT) {
            Fail("the card list does not name both cards", ICEAPI_ENUM_CARDS, result.status, result.information);
        }
        loaded->ids.assign(list.cards, list.cards + list.count);
        return loaded;
    }();
    return *rig;
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return at_ >= size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    ULONG Word()
    {
        ULONG word = 0;
        for (int i = 0; i < 4; ++i) {
            word |= static_cast<ULONG>(Byte()) << (8 * i);
        }
        return word;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Notification requests of one input; each must end exactly once.
struct Waits {
    std::shared_ptr<std::atomic<ULONG>> ended = std::make_shared<std::atomic<ULONG>>(0);
    ULONG sent = 0;

    void Send(PFILE_OBJECT file)
    {
        ++sent;
        kernel::DeviceIoControlAsync(file, ICEAPI_ASIO_WAIT_NOTIFY, nullptr, 0, nullptr, 0,
                                     [ended = ended](const kernel::IoResult& result) {
                                         // Nothing streams: a request ends cancelled, or by a STOP.
                                         if ((result.status != STATUS_CANCELLED && result.status != STATUS_SUCCESS) ||
                                             result.information != 0) {
                                             Fail("a notification request ended otherwise than cancelled or stopped",
                                                  ICEAPI_ASIO_WAIT_NOTIFY, result.status, result.information);
                                         }
                                         ++*ended;
                                     });
    }
};

bool IsListed(const Rig& rig, ULONG card)
{
    for (const ULONG id : rig.ids) {
        if (id == card) {
            return true;
        }
    }
    return false;
}

ULONG Length(uint8_t encoded, ULONG minimum)
{
    return (encoded & MIN_LENGTH_FLAG) != 0 ? minimum : encoded & MAX_LENGTH;
}

// What the protocol allows for one completed request.
void CheckReply(const Rig& rig, ULONG code, const std::vector<uint8_t>& input, ULONG outLength,
                const std::vector<uint8_t>& output, const kernel::IoResult& result)
{
    const NTSTATUS status = result.status;
    const ULONG_PTR replied = result.information;
    const ULONG method = krv5::ControlCodeMethod(code);
    if (method == METHOD_IN_DIRECT || method == METHOD_OUT_DIRECT) {
        return; // refused by the I/O manager before the driver sees it
    }
    const bool asioRefusal = krv5::IsAsioRequest(code) &&
                             (status == STATUS_ACCESS_VIOLATION || status == STATUS_DATATYPE_MISALIGNMENT ||
                              status == STATUS_INVALID_DEVICE_STATE || status == STATUS_IO_TIMEOUT);
    if (status != STATUS_SUCCESS && status != STATUS_UNSUCCESSFUL && status != STATUS_INVALID_PARAMETER &&
        status != STATUS_BUFFER_TOO_SMALL && !asioRefusal) {
        Fail("a status outside the protocol", code, status, replied);
    }
    if (replied > outLength && method == METHOD_BUFFERED) {
        Fail("more reply bytes than output", code, status, replied);
    }
    const krv5::RequestLimits* limits = krv5::FindRequestLimits(code);
    if (limits == nullptr) {
        if (status != STATUS_UNSUCCESSFUL || replied != 0) {
            Fail("an unknown code was not refused", code, status, replied);
        }
        return;
    }
    const bool tooShort = input.size() < limits->minInput || outLength < limits->minOutput;
    if (tooShort != (status == STATUS_BUFFER_TOO_SMALL)) {
        Fail("the length rule was not kept", code, status, replied);
    }
    if (tooShort) {
        if (replied != 0) {
            Fail("a short request replied", code, status, replied);
        }
        return;
    }

    // The records as sent and as replied, zeros where the buffers end.
    ICEAPI_PARAM record = {};
    std::copy_n(input.begin(), std::min(input.size(), sizeof record), reinterpret_cast<uint8_t*>(&record));
    ICEAPI_PARAM reply = {};
    std::copy_n(output.begin(), std::min({static_cast<size_t>(replied), output.size(), sizeof reply}),
                reinterpret_cast<uint8_t*>(&reply));
    const ULONG word = reply.card; // an ASIO reply word is the record's first word
    if (code == ICEAPI_ASIO_INIT_INPUTBUF || code == ICEAPI_ASIO_INIT_OUTPUTBUF) {
        const ULONG channels = code == ICEAPI_ASIO_INIT_INPUTBUF ? 2 : 8;
        const bool refused = record.value >= channels;
        // A closed service refuses every channel, with STATUS_SUCCESS.
        const bool judgedWrongly = status == STATUS_INVALID_PARAMETER
                                       ? !refused || word != ICEAPI_REPLY_BUFFER_REFUSED
                                       : status != STATUS_SUCCESS || (refused && word != ICEAPI_REPLY_BUFFER_REFUSED) ||
                                             (word != ICEAPI_REPLY_OK && word != ICEAPI_REPLY_BUFFER_REFUSED);
        if (judgedWrongly) {
            Fail("a channel number was judged wrongly", code, status, replied);
        }
    } else if (code == ICEAPI_ASIO_SETBLOCKSIZE && (record.value == 0 || record.value > MAX_BLOCK)) {
        if (status != STATUS_INVALID_PARAMETER || word != ICEAPI_REPLY_BLOCKSIZE_REFUSED) {
            Fail("a block size out of range was not refused", code, status, replied);
        }
    } else if (code == ICEAPI_ASIO_GET_MAX_BLOCKSIZE && word != MAX_BLOCK) {
        Fail("the maximum block size changed", code, status, replied);
    } else if (code == ICEAPI_ASIO_TRANSFER && status != STATUS_SUCCESS && status != STATUS_ACCESS_VIOLATION &&
               status != STATUS_DATATYPE_MISALIGNMENT && status != STATUS_INVALID_DEVICE_STATE) {
        Fail("a transfer failed otherwise than by its region", code, status, replied);
    }
    if (code == ICEAPI_ENUM_CARDS) {
        ICEAPI_CARDLIST list = {};
        std::memcpy(&list, output.data(), sizeof list);
        if (status != STATUS_SUCCESS || replied != sizeof list || list.count != rig.ids.size() ||
            !std::equal(rig.ids.begin(), rig.ids.end(), list.cards)) {
            Fail("the card list changed", code, status, replied);
        }
    } else if (code == ICEAPI_GET_CARD_INFO) {
        if (status != STATUS_SUCCESS || replied != sizeof reply || (reply.value & 0xFFFF) != krv5::kHarbor71.boardId ||
            (reply.value >> 16) != (record.value >> 16)) {
            Fail("card information is not the first card's", code, status, replied);
        }
    } else if (krv5::IsCardRequest(code)) {
        const bool listed = IsListed(rig, record.card);
        const bool badChannel = code == ICEAPI_OUT_VOLUME && record.index > ICEAPI_OUT_MASTER;
        const ULONG replyBytes = code == ICEAPI_PEAK_METERS ? ICEAPI_PEAK_METER_COUNT * 4 : sizeof(ICEAPI_PARAM);
        if (!listed || badChannel) {
            if (status != STATUS_INVALID_PARAMETER || replied != 0) {
                Fail("an unknown card or channel was not refused", code, status, replied);
            }
        } else if (replied != replyBytes) {
            Fail("a card request replied the wrong length", code, status, replied);
        } else if (status != STATUS_SUCCESS && !(code == ICEAPI_SAMPLE_RATE && record.set != 0)) {
            Fail("a card request failed", code, status, replied);
        } else if (code != ICEAPI_PEAK_METERS && (reply.card != record.card || reply.set != record.set ||
                                                 reply.index != record.index || reply.mode != record.mode)) {
            Fail("a card request changed the record's other fields", code, status, replied);
        }
    }
}

void CheckBoards(const Rig& rig)
{
    for (const auto& card : rig.cards) {
        if (card->Board().MalformedTransfers() != 0) {
            for (const std::string& entry : card->Board().MalformedTransferLog()) {
                std::fprintf(stderr, "%s\n", entry.c_str());
            }
            Fail("a converter received a garbled transfer", 0, 0, 0);
        }
    }
}

// START waits for the record engine, which no board moves here: the clock runs
// until it gives up.
kernel::IoResult SendStart(PFILE_OBJECT file, const std::vector<uint8_t>& input, std::vector<uint8_t>& output)
{
    std::atomic<bool> done{false};
    kernel::IoResult result{};
    // The dispatch runs on the sending thread, which START holds.
    std::thread sender([&] {
        result = kernel::DeviceIoControl(file, ICEAPI_ASIO_START, input.data(), ULONG(input.size()), output.data(),
                                         ULONG(output.size()));
        done = true;
    });
    while (!done) {
        kernel::AdvanceVirtualClock(START_POLL);
        std::this_thread::yield();
    }
    sender.join();
    return result;
}

// A transfer whose region is fuzzed: any length, the caller's or not.
void SendTransfer(const Rig& rig, Reader& reader)
{
    const ULONG words = reader.Byte() * 128;
    const bool callers = (reader.Byte() & 1) != 0;
    std::vector<ULONG> region(words, 0x5A5A5A5A);
    const std::vector<ULONG> before = region;
    std::vector<kernel::UserRange> memory;
    if (callers) {
        memory.push_back({region.data(), region.size() * sizeof(ULONG), true});
    }
    const kernel::IoResult result =
        kernel::DeviceIoControl(rig.file, ICEAPI_ASIO_TRANSFER, region.data(), 16 * FUZZ_BLOCK, nullptr,
                                64 * FUZZ_BLOCK, std::move(memory));
    // A closed service copies nothing and succeeds; one without halves refuses. The
    // input may have changed the block size: a region for the largest always fits.
    const bool fits = callers && region.size() * sizeof(ULONG) >= 144 * MAX_BLOCK;
    const NTSTATUS status = result.status;
    if ((fits && status == STATUS_ACCESS_VIOLATION) ||
        (status != STATUS_SUCCESS && status != STATUS_ACCESS_VIOLATION && status != STATUS_INVALID_DEVICE_STATE) ||
        result.information != 0) {
        Fail("a transfer region was judged wrongly", ICEAPI_ASIO_TRANSFER, result.status, result.information);
    }
    // A region shorter than the largest block's may still fit the block size the
    // input set, so only a refusal or a foreign region must leave it untouched; a
    // write past a short region is the address sanitizer's to catch.
    if ((!callers || status != STATUS_SUCCESS) && region != before) {
        Fail("a refused transfer wrote to the region", ICEAPI_ASIO_TRANSFER, result.status, 0);
    }
}

ULONG AsioWord(const Rig& rig, ULONG code, ULONG value)
{
    ICEAPI_PARAM record = {};
    record.value = value;
    ULONG word = 0;
    kernel::DeviceIoControl(rig.file, code, &record, sizeof record, &word, sizeof word);
    return word;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Rig& rig = TheRig();
    Reader reader(data, size);
    Waits waits;
    if (AsioWord(rig, ICEAPI_ASIO_OPEN, 1) != ICEAPI_REPLY_OK ||
        AsioWord(rig, ICEAPI_ASIO_SETBLOCKSIZE, FUZZ_BLOCK) != ICEAPI_REPLY_OK) {
        Fail("the ASIO service did not open", ICEAPI_ASIO_OPEN, 0, 0);
    }

    for (ULONG request = 0; request < MAX_REQUESTS && !reader.Empty(); ++request) {
        const uint8_t selector = reader.Byte();
        ULONG code;
        if (selector < KNOWN_CODE_SELECTORS) {
            code = krv5::kRequestLimits[selector % std::size(krv5::kRequestLimits)].code;
        } else if (selector < RANDOM_CODE_SELECTORS) {
            code = reader.Word();
            if (selector % 2 == 0) {
                code = (code & 0xFFFF) | krv5::kIceApiDeviceType << 16;
            }
        } else if (selector < WAIT_SELECTORS) {
            code = ICEAPI_ASIO_WAIT_NOTIFY;
        } else if (selector < CANCEL_SELECTORS) {
            kernel::CancelIo(rig.file);
            continue;
        } else if (selector >= SECOND_HANDLE_SELECTORS) {
            SendTransfer(rig, reader);
            CheckBoards(rig);
            continue;
        } else {
            // A second handle whose waiting request ends when it closes.
            PFILE_OBJECT other = nullptr;
            if (!NT_SUCCESS(kernel::OpenDevice("\\\\.\\KRV5Cntrl", &other))) {
                Fail("a second handle did not open", 0, 0, 0);
            }
            waits.Send(other);
            if (kernel::CloseDevice(other) != STATUS_SUCCESS) {
                Fail("a close failed", 0, 0, 0);
            }
            continue;
        }
        if (code == ICEAPI_ASIO_WAIT_NOTIFY) {
            waits.Send(rig.file);
            continue;
        }

        const krv5::RequestLimits* limits = krv5::FindRequestLimits(code);
        const ULONG inLength = Length(reader.Byte(), limits != nullptr ? limits->minInput : sizeof(ICEAPI_PARAM));
        const ULONG outLength = Length(reader.Byte(), limits != nullptr ? limits->minOutput : sizeof(ICEAPI_PARAM));
        const uint8_t cardSelector = reader.Byte();
        ULONG card = 0;
        bool setCard = true;
        if (cardSelector < rig.ids.size() + 1) {
            card = cardSelector < rig.ids.size() ? rig.ids[cardSelector] : rig.ids.back() + 1;
        } else if (cardSelector == RANDOM_CARD) {
            card = reader.Word();
        } else {
            setCard = false;
        }
        std::vector<uint8_t> input(inLength);
        for (uint8_t& byte : input) {
            byte = reader.Byte();
        }
        if (setCard && inLength >= sizeof card) {
            std::memcpy(input.data(), &card, sizeof card);
        }
        std::vector<uint8_t> output(outLength, 0xCD);

        const kernel::IoResult result =
            code == ICEAPI_ASIO_START && inLength >= sizeof(ICEAPI_PARAM) && outLength >= sizeof(ULONG)
                ? SendStart(rig.file, input, output)
                : kernel::DeviceIoControl(rig.file, code, input.data(), inLength, output.data(), outLength);
        CheckReply(rig, code, input, outLength, output, result);
        CheckBoards(rig);
    }

    // The next input starts from a closed service (CLOSE stops the engines).
    AsioWord(rig, ICEAPI_ASIO_CLOSE, 0);
    kernel::CancelIo(rig.file);
    if (*waits.ended != waits.sent || kernel::OutstandingRequests(rig.file) != 0) {
        Fail("a notification request stayed behind", ICEAPI_ASIO_WAIT_NOTIFY, 0, waits.sent - *waits.ended);
    }
    CheckBoards(rig);
    return 0;
}

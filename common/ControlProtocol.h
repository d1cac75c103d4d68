// The control device's wire contract, shared by the driver, KRV5Api and AsioKRV5:
// device names, request codes, the request record, the card list, reply words and
// the minimum buffer lengths of every request.
//
// Freestanding on purpose: the kernel-mode driver includes it too.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "The control protocol's records are little-endian layouts of the host's integers"
#endif

namespace krv5 {

// The single control device for all cards.
inline constexpr const char kControlDeviceName[] = "KRV5Cntrl";
inline constexpr const char kControlDeviceKernelPath[] = "\\Device\\KRV5Cntrl";
inline constexpr const char kControlDeviceLinkPath[] = "\\DosDevices\\KRV5Cntrl";
inline constexpr const char kControlDeviceUserPathFormat[] = "\\\\.\\%s";

// Windows' device-control code rule (CTL_CODE).
inline constexpr uint32_t kIceApiDeviceType = 0x81CD;
inline constexpr uint32_t kMethodBuffered = 0;
inline constexpr uint32_t kMethodNeither = 3;
inline constexpr uint32_t kAccessAny = 0;
inline constexpr uint32_t kAccessRead = 1;

constexpr uint32_t MakeControlCode(uint32_t deviceType, uint32_t function, uint32_t method,
                                   uint32_t access)
{
    return (deviceType << 16) | (access << 14) | (function << 2) | method;
}

constexpr uint32_t ControlCodeFunction(uint32_t code) { return (code >> 2) & 0xFFF; }
constexpr uint32_t ControlCodeMethod(uint32_t code) { return code & 3; }
constexpr uint32_t ControlCodeAccess(uint32_t code) { return (code >> 14) & 3; }
constexpr uint32_t ControlCodeDeviceType(uint32_t code) { return code >> 16; }

constexpr uint32_t IceApiCode(uint32_t function)
{
    return MakeControlCode(kIceApiDeviceType, function, kMethodBuffered, kAccessRead);
}

} // namespace krv5

// Request codes. Every request is buffered with read access except the ASIO
// transfer, which hands the driver the caller's own region (method neither).
inline constexpr uint32_t ICEAPI_ENUM_CARDS = krv5::IceApiCode(0x802);
inline constexpr uint32_t ICEAPI_GET_CARD_INFO = krv5::IceApiCode(0x803);
inline constexpr uint32_t ICEAPI_OUT_VOLUME = krv5::IceApiCode(0x804);
inline constexpr uint32_t ICEAPI_FRONTJACK = krv5::IceApiCode(0x807);
inline constexpr uint32_t ICEAPI_SPDIF_CONFIG = krv5::IceApiCode(0x808);
inline constexpr uint32_t ICEAPI_SPDIF_SOURCE = krv5::IceApiCode(0x809);
inline constexpr uint32_t ICEAPI_DIGIN_SOURCE = krv5::IceApiCode(0x80A);
inline constexpr uint32_t ICEAPI_CLOCK_SOURCE = krv5::IceApiCode(0x80B);
inline constexpr uint32_t ICEAPI_PEAK_METERS = krv5::IceApiCode(0x80C);
inline constexpr uint32_t ICEAPI_SAMPLE_RATE = krv5::IceApiCode(0x80D);
inline constexpr uint32_t ICEAPI_EXT_SAMPLE_RATE = krv5::IceApiCode(0x80E);
inline constexpr uint32_t ICEAPI_OUT0_SOURCE = krv5::IceApiCode(0x80F);
inline constexpr uint32_t ICEAPI_SR_LOCKED = krv5::IceApiCode(0x810);
inline constexpr uint32_t ICEAPI_CODEC_WRITE = krv5::IceApiCode(0x815);
inline constexpr uint32_t ICEAPI_ASIO_GET_LATENCY_LIST = krv5::IceApiCode(0x81A);
inline constexpr uint32_t ICEAPI_ASIO_SET_LATENCY = krv5::IceApiCode(0x81B);
inline constexpr uint32_t ICEAPI_ASIO_GET_LATENCY = krv5::IceApiCode(0x81C);
inline constexpr uint32_t ICEAPI_ASIO_GET_MAX_BLOCKSIZE = krv5::IceApiCode(0x820);
inline constexpr uint32_t ICEAPI_ASIO_OPEN = krv5::IceApiCode(0x821);
inline constexpr uint32_t ICEAPI_ASIO_PREPARE = krv5::IceApiCode(0x822);
inline constexpr uint32_t ICEAPI_ASIO_SET_BUFFER_INDEX = krv5::IceApiCode(0x824);
inline constexpr uint32_t ICEAPI_ASIO_START = krv5::IceApiCode(0x825);
inline constexpr uint32_t ICEAPI_ASIO_STOP = krv5::IceApiCode(0x827);
inline constexpr uint32_t ICEAPI_ASIO_CAN_SAMPLERATE = krv5::IceApiCode(0x828);
inline constexpr uint32_t ICEAPI_ASIO_GET_SAMPLERATE = krv5::IceApiCode(0x829);
inline constexpr uint32_t ICEAPI_ASIO_SETBLOCKSIZE = krv5::IceApiCode(0x82A);
inline constexpr uint32_t ICEAPI_ASIO_INIT_INPUTBUF = krv5::IceApiCode(0x82B);
inline constexpr uint32_t ICEAPI_ASIO_INIT_OUTPUTBUF = krv5::IceApiCode(0x82C);
inline constexpr uint32_t ICEAPI_ASIO_CLEAR_BUFFERS = krv5::IceApiCode(0x82D);
inline constexpr uint32_t ICEAPI_ASIO_SET_SAMPLERATE = krv5::IceApiCode(0x82E);
inline constexpr uint32_t ICEAPI_ASIO_RESET_CLOCK = krv5::IceApiCode(0x82F);
inline constexpr uint32_t ICEAPI_ASIO_CLOSE = krv5::IceApiCode(0x830);
inline constexpr uint32_t ICEAPI_ASIO_WAIT_NOTIFY = krv5::IceApiCode(0x834);
inline constexpr uint32_t ICEAPI_ASIO_GET_MIN_BLOCKSIZE = krv5::IceApiCode(0x835);
inline constexpr uint32_t ICEAPI_SENSAURA_ENABLE = krv5::IceApiCode(0x840);
inline constexpr uint32_t ICEAPI_ASIO_TRANSFER =
    krv5::MakeControlCode(krv5::kIceApiDeviceType, 0x836, krv5::kMethodNeither, krv5::kAccessAny);

// The request record: input and reply of every card request, input of the ASIO
// requests that carry a value. Fields a request does not use are unspecified.
struct ICEAPI_PARAM {
    uint32_t card;        // card identifier from the card list
    uint8_t set;          // nonzero: set `value`; zero: read it
    uint8_t reserved[3];
    uint32_t index;       // output channel (output-volume request only)
    uint32_t mode;        // byte selector (output-volume request only)
    uint32_t value;
};

inline constexpr uint32_t ICEAPI_MAX_CARDS = 4;

// Reply of ICEAPI_ENUM_CARDS.
struct ICEAPI_CARDLIST {
    uint32_t count;
    uint32_t cards[ICEAPI_MAX_CARDS];
};

static_assert(sizeof(ICEAPI_PARAM) == 20, "request record is 20 bytes");
static_assert(offsetof(ICEAPI_PARAM, card) == 0);
static_assert(offsetof(ICEAPI_PARAM, set) == 4);
static_assert(offsetof(ICEAPI_PARAM, index) == 8);
static_assert(offsetof(ICEAPI_PARAM, mode) == 12);
static_assert(offsetof(ICEAPI_PARAM, value) == 16);
static_assert(sizeof(ICEAPI_CARDLIST) == 20, "card list is 20 bytes");
static_assert(offsetof(ICEAPI_CARDLIST, cards) == 4);

// Reply words of the ASIO service requests (0 = success).
inline constexpr uint32_t ICEAPI_REPLY_OK = 0;
inline constexpr uint32_t ICEAPI_REPLY_BLOCKSIZE_REFUSED = 0xE0000001;
inline constexpr uint32_t ICEAPI_REPLY_BUFFER_REFUSED = 0xE000000C;
inline constexpr uint32_t ICEAPI_REPLY_NOT_OPEN_OR_FAILED = 0xE000000D;
inline constexpr uint32_t ICEAPI_REPLY_RATE_REFUSED = 0xE000000E;

// Peak-meter reply: the controller's whole bank.
inline constexpr uint32_t ICEAPI_PEAK_METER_COUNT = 20;

// Output channels of ICEAPI_OUT_VOLUME's `index`.
enum IceApiOutChannel : uint32_t {
    ICEAPI_OUT_FRONT = 0,
    ICEAPI_OUT_REAR = 1,
    ICEAPI_OUT_CENTER = 2,
    ICEAPI_OUT_LFE = 3,
    ICEAPI_OUT_BACK_SURROUND = 4,
    ICEAPI_OUT_MASTER = 5,
};

namespace krv5 {

// Minimum buffer lengths of one request; shorter buffers fail with
// STATUS_BUFFER_TOO_SMALL and change nothing.
struct RequestLimits {
    uint32_t code;
    uint32_t minInput;
    uint32_t minOutput;
};

inline constexpr uint32_t kRecordBytes = sizeof(ICEAPI_PARAM);
inline constexpr uint32_t kReplyWordBytes = 4;

inline constexpr RequestLimits kRequestLimits[] = {
    {ICEAPI_ENUM_CARDS, 0, sizeof(ICEAPI_CARDLIST)},
    {ICEAPI_GET_CARD_INFO, kRecordBytes, kRecordBytes},
    {ICEAPI_OUT_VOLUME, kRecordBytes, kRecordBytes},
    {ICEAPI_FRONTJACK, kRecordBytes, kRecordBytes},
    {ICEAPI_SPDIF_CONFIG, kRecordBytes, kRecordBytes},
    {ICEAPI_SPDIF_SOURCE, kRecordBytes, kRecordBytes},
    {ICEAPI_DIGIN_SOURCE, kRecordBytes, kRecordBytes},
    {ICEAPI_CLOCK_SOURCE, kRecordBytes, kRecordBytes},
    {ICEAPI_PEAK_METERS, kRecordBytes, ICEAPI_PEAK_METER_COUNT * 4},
    {ICEAPI_SAMPLE_RATE, kRecordBytes, kRecordBytes},
    {ICEAPI_EXT_SAMPLE_RATE, kRecordBytes, kRecordBytes},
    {ICEAPI_OUT0_SOURCE, kRecordBytes, kRecordBytes},
    {ICEAPI_SR_LOCKED, kRecordBytes, kRecordBytes},
    {ICEAPI_CODEC_WRITE, 4, 0},
    {ICEAPI_ASIO_GET_LATENCY_LIST, 0, 0},
    {ICEAPI_ASIO_SET_LATENCY, kRecordBytes, 0},
    {ICEAPI_ASIO_GET_LATENCY, 0, kReplyWordBytes},
    {ICEAPI_ASIO_GET_MAX_BLOCKSIZE, 0, kReplyWordBytes},
    {ICEAPI_ASIO_OPEN, kRecordBytes, kReplyWordBytes},
    {ICEAPI_ASIO_PREPARE, 0, kReplyWordBytes},
    {ICEAPI_ASIO_SET_BUFFER_INDEX, kRecordBytes, kReplyWordBytes},
    {ICEAPI_ASIO_START, kRecordBytes, kReplyWordBytes},
    {ICEAPI_ASIO_STOP, 0, kReplyWordBytes},
    {ICEAPI_ASIO_CAN_SAMPLERATE, kRecordBytes, kReplyWordBytes},
    {ICEAPI_ASIO_GET_SAMPLERATE, 0, kReplyWordBytes},
    {ICEAPI_ASIO_SETBLOCKSIZE, kRecordBytes, kReplyWordBytes},
    {ICEAPI_ASIO_INIT_INPUTBUF, kRecordBytes, kReplyWordBytes},
    {ICEAPI_ASIO_INIT_OUTPUTBUF, kRecordBytes, kReplyWordBytes},
    {ICEAPI_ASIO_CLEAR_BUFFERS, 0, kReplyWordBytes},
    {ICEAPI_ASIO_SET_SAMPLERATE, kRecordBytes, kReplyWordBytes},
    {ICEAPI_ASIO_RESET_CLOCK, 0, kReplyWordBytes},
    {ICEAPI_ASIO_CLOSE, 0, kReplyWordBytes},
    {ICEAPI_ASIO_WAIT_NOTIFY, 0, 0},
    {ICEAPI_ASIO_GET_MIN_BLOCKSIZE, 0, kReplyWordBytes},
    {ICEAPI_SENSAURA_ENABLE, kRecordBytes, kRecordBytes},
    // The transfer's input is the region's first section (16 N bytes); its length
    // depends on the block size, so the ASIO service checks it, not this table.
    {ICEAPI_ASIO_TRANSFER, 0, 0},
};

// The limits of a known request, or null for a code the control device does not serve.
constexpr const RequestLimits* FindRequestLimits(uint32_t code)
{
    for (const RequestLimits& limits : kRequestLimits) {
        if (limits.code == code) {
            return &limits;
        }
    }
    return nullptr;
}

// Requests about one card, named by the record's identifier.
constexpr bool IsCardRequest(uint32_t code)
{
    switch (code) {
    case ICEAPI_OUT_VOLUME:
    case ICEAPI_FRONTJACK:
    case ICEAPI_SPDIF_CONFIG:
    case ICEAPI_SPDIF_SOURCE:
    case ICEAPI_DIGIN_SOURCE:
    case ICEAPI_CLOCK_SOURCE:
    case ICEAPI_PEAK_METERS:
    case ICEAPI_SAMPLE_RATE:
    case ICEAPI_EXT_SAMPLE_RATE:
    case ICEAPI_OUT0_SOURCE:
    case ICEAPI_SR_LOCKED:
    case ICEAPI_SENSAURA_ENABLE:
        return true;
    default:
        return false;
    }
}

// Requests the ASIO service of the first card carries out.
constexpr bool IsAsioRequest(uint32_t code)
{
    switch (code) {
    case ICEAPI_ASIO_GET_LATENCY_LIST:
    case ICEAPI_ASIO_SET_LATENCY:
    case ICEAPI_ASIO_GET_LATENCY:
    case ICEAPI_ASIO_GET_MAX_BLOCKSIZE:
    case ICEAPI_ASIO_OPEN:
    case ICEAPI_ASIO_PREPARE:
    case ICEAPI_ASIO_SET_BUFFER_INDEX:
    case ICEAPI_ASIO_START:
    case ICEAPI_ASIO_STOP:
    case ICEAPI_ASIO_CAN_SAMPLERATE:
    case ICEAPI_ASIO_GET_SAMPLERATE:
    case ICEAPI_ASIO_SETBLOCKSIZE:
    case ICEAPI_ASIO_INIT_INPUTBUF:
    case ICEAPI_ASIO_INIT_OUTPUTBUF:
    case ICEAPI_ASIO_CLEAR_BUFFERS:
    case ICEAPI_ASIO_SET_SAMPLERATE:
    case ICEAPI_ASIO_RESET_CLOCK:
    case ICEAPI_ASIO_CLOSE:
    case ICEAPI_ASIO_WAIT_NOTIFY:
    case ICEAPI_ASIO_GET_MIN_BLOCKSIZE:
    case ICEAPI_ASIO_TRANSFER:
        return true;
    default:
        return false;
    }
}

} // namespace krv5

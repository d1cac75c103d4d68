/*
 * Dispatches the control device's I/O control requests. DispatchControlDeviceIoControl checks each
 * code's minimum buffer sizes, then sends per-card codes to CardRequest, three driver-wide codes
 * to their own handlers, and the ASIO group to the first card's CAsioService. Each handler
 * completes the IRP itself, except that ASIO_WAIT_NOTIFY leaves the IRP to the service. A card is
 * held through CCardHold for the length of one request. On cleanup, the closing file object is
 * passed to the service, so an ASIO session opened by that handle ends with it.
 */
#include "driver/control/ControlDispatcher.h"

#include "common/AsioTransfer.h"
#include "common/ControlProtocol.h"
#include "driver/adapter/AdapterTable.h"
#include "driver/control/AsioService.h"

namespace {

// Byte count reported for a peak-meter reply: one ULONG per meter.
constexpr ULONG PEAK_METER_REPLY_BYTES = ICEAPI_PEAK_METER_COUNT * sizeof(ULONG);
// Name of the adapter setting that holds the Sensaura flag; it is read on get and written on set,
// and the hardware is never asked.
constexpr WCHAR SENSAURA_ENABLE[] = WIDE("SensauraEnable");
constexpr ULONG AC97_LAST_REGISTER = 0x7E;

// One request's parameters, read once from the stack location. Input and reply share buffer, so
// any reply write overwrites the input.
struct REQUEST {
    PIRP irp;
    ULONG code;
    ULONG inputLength;
    ULONG outputLength;
    PUCHAR buffer; // system buffer: input in, reply out
};

// After IoCompleteRequest the IRP must not be touched again, so callers return this status
// straight away.
NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR replyBytes)
{
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = replyBytes;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

// Copies the record out of the shared buffer, so writing the reply cannot change the values still
// being worked on. The input must hold at least one full record.
ICEAPI_PARAM ReadRecord(const REQUEST& request)
{
    ICEAPI_PARAM record;
    RtlCopyMemory(&record, request.buffer, sizeof record);
    return record;
}

// Echoes the whole record back as the reply (sizeof record bytes), so clients get their own fields
// back with only value updated.
NTSTATUS CompleteWithRecord(const REQUEST& request, NTSTATUS status, const ICEAPI_PARAM& record)
{
    RtlCopyMemory(request.buffer, &record, sizeof record);
    return Complete(request.irp, status, sizeof record);
}

// One-ULONG reply, used by the ASIO operations.
NTSTATUS CompleteWithWord(const REQUEST& request, NTSTATUS status, ULONG word)
{
    RtlCopyMemory(request.buffer, &word, sizeof word);
    return Complete(request.irp, status, sizeof word);
}

// Holds a card for the length of one request.
class CCardHold
{
public:
    // Takes over a reference from AcquireCard or AcquireFirstCard. A null card is held as nothing
    // and its release is skipped. Copying is deleted so each reference is released exactly once.
    explicit CCardHold(PADAPTERCOMMON card) : adapter(card) {}
    ~CCardHold()
    {
        if (adapter != nullptr) {
            ReleaseCard(adapter);
        }
    }
    CCardHold(const CCardHold&) = delete;
    CCardHold& operator=(const CCardHold&) = delete;

    PADAPTERCOMMON Adapter() const { return adapter; }

private:
    PADAPTERCOMMON adapter;
};

// ---- Card requests ------------------------------------------------------------------

// The get path's value of a simple state request, or false for other codes.
bool ReadState(const CHardware& hardware, ULONG code, ULONG* value)
{
    // The caller fills *value first, so a code not listed here leaves the client's value as sent.
    switch (code) {
    case ICEAPI_FRONTJACK: *value = hardware.frontjack; return true;
    case ICEAPI_SPDIF_CONFIG: *value = hardware.spdifConfig; return true;
    case ICEAPI_SPDIF_SOURCE: *value = hardware.spdifSource; return true;
    case ICEAPI_DIGIN_SOURCE: *value = hardware.digInSource; return true;
    case ICEAPI_CLOCK_SOURCE: *value = hardware.clockSource; return true;
    case ICEAPI_SAMPLE_RATE: *value = hardware.currentRate; return true;
    case ICEAPI_EXT_SAMPLE_RATE: *value = hardware.externalRate; return true;
    case ICEAPI_OUT0_SOURCE: *value = hardware.out0Source; return true;
    case ICEAPI_SR_LOCKED: *value = hardware.rateLocked; return true;
    default: return false;
    }
}

// The set path; returns the request's status.
NTSTATUS WriteState(PADAPTERCOMMON adapter, CHardware& hardware, ULONG code, ULONG value)
{
    // Codes without a case report success with nothing written. Only the sample rate passes back
    // the hardware's own status.
    switch (code) {
    case ICEAPI_FRONTJACK: hardware.SetFrontjack(value); break;
    case ICEAPI_SPDIF_CONFIG: hardware.SetSpdifConfig(value); break;
    case ICEAPI_SPDIF_SOURCE: hardware.SetSpdifSource(value); break;
    case ICEAPI_DIGIN_SOURCE: hardware.SetDigInSource(value); break;
    case ICEAPI_CLOCK_SOURCE: hardware.SetClockSource(value); break;
    case ICEAPI_OUT0_SOURCE: hardware.SetOut0Source(value); break;
    case ICEAPI_SAMPLE_RATE: {
        const NTSTATUS status = hardware.SetSampleRate(value);
        // defaultRate follows only a rate the hardware accepted; a refused rate leaves defaultRate
        // unchanged.
        if (NT_SUCCESS(status)) {
            hardware.defaultRate = value;
        }
        return status;
    }
    case ICEAPI_SR_LOCKED:
        // Only the low byte counts: 0x100 stores FALSE, 0x101 stores TRUE.
        hardware.rateLocked = static_cast<BOOLEAN>(value & 0xFF);
        adapter->MarkSettingsDirty();
        break;
    case ICEAPI_SENSAURA_ENABLE: adapter->WriteSetting(SENSAURA_ENABLE, value); break;
    }
    return STATUS_SUCCESS;
}

NTSTATUS OutVolume(const REQUEST& request, PADAPTERCOMMON adapter, CHardware& hardware, ICEAPI_PARAM record)
{
    // Indexes 0 through ICEAPI_OUT_MASTER inclusive are accepted.
    if (record.index > ICEAPI_OUT_MASTER) {
        return Complete(request.irp, STATUS_INVALID_PARAMETER, 0);
    }
    if (record.set != 0) {
        // The level is one byte: wider values would spill into the other side's byte.
        hardware.SetOutVolume(record.index, record.value & 0xFF, record.mode);
        // Mixer clients hear of it before the caller does.
        adapter->ReportNodeChanges();
    } else {
        // The get keeps the client's upper 16 bits and puts the level in the lower 16: value
        // 0xABCD0000 with level 0x40 replies 0xABCD0040.
        const ULONG level = hardware.GetOutVolume(record.index, record.mode);
        record.value = (record.value & 0xFFFF0000) | (level & 0xFFFF);
    }
    return CompleteWithRecord(request, STATUS_SUCCESS, record);
}

NTSTATUS PeakMeters(const REQUEST& request, CHardware& hardware)
{
    ULONG levels[ICEAPI_PEAK_METER_COUNT];
    hardware.GetPeakMeters(levels);
    RtlCopyMemory(request.buffer, levels, sizeof levels);
    return Complete(request.irp, STATUS_SUCCESS, PEAK_METER_REPLY_BYTES);
}

NTSTATUS CardRequest(const REQUEST& request)
{
    ICEAPI_PARAM record = ReadRecord(request);
    // The hold releases the card when the function returns, after the IRP has been completed.
    const CCardHold card(AcquireCard(record.card));
    if (card.Adapter() == nullptr) {
        return Complete(request.irp, STATUS_INVALID_PARAMETER, 0);
    }
    CHardware* hardware = card.Adapter()->GetHardware();
    // A card without hardware answers success with zero reply bytes, not an error.
    if (hardware == nullptr) {
        return Complete(request.irp, STATUS_SUCCESS, 0);
    }
    if (request.code == ICEAPI_OUT_VOLUME) {
        return OutVolume(request, card.Adapter(), *hardware, record);
    }
    if (request.code == ICEAPI_PEAK_METERS) {
        return PeakMeters(request, *hardware);
    }
    if (request.code == ICEAPI_SENSAURA_ENABLE && record.set == 0) {
        // The value starts at 0, which is what the reply carries if ReadSetting leaves it
        // unwritten.
        ULONG value = 0;
        card.Adapter()->ReadSetting(SENSAURA_ENABLE, &value);
        record.value = value;
        return CompleteWithRecord(request, STATUS_SUCCESS, record);
    }
    // The measured rate has no set path.
    if (record.set != 0 && request.code != ICEAPI_EXT_SAMPLE_RATE) {
        // The record goes back whether or not the write succeeded; only the status tells the
        // client.
        const NTSTATUS status = WriteState(card.Adapter(), *hardware, request.code, record.value);
        // Cheap, and finds out rather than assumes which nodes a request moves.
        card.Adapter()->ReportNodeChanges();
        return CompleteWithRecord(request, status, record);
    }
    // Starts from the client's value, so the reply echoes it for codes ReadState does not know;
    // ReadState's result is ignored.
    ULONG value = record.value;
    ReadState(*hardware, request.code, &value);
    record.value = value;
    return CompleteWithRecord(request, STATUS_SUCCESS, record);
}

// ---- Requests of the driver as a whole ------------------------------------------------

NTSTATUS EnumCards(const REQUEST& request)
{
    // Zeroed so unused card slots go out as zeros; ListCards fills the array and returns how many
    // it wrote.
    ICEAPI_CARDLIST list = {};
    list.count = ListCards(list.cards);
    RtlCopyMemory(request.buffer, &list, sizeof list);
    return Complete(request.irp, STATUS_SUCCESS, sizeof list);
}

NTSTATUS GetCardInfo(const REQUEST& request)
{
    // Card information always comes from the first card, whatever card the record names.
    const CCardHold first(AcquireFirstCard());
    if (first.Adapter() == nullptr) {
        return Complete(request.irp, STATUS_UNSUCCESSFUL, 0);
    }
    ICEAPI_PARAM record = ReadRecord(request);
    const CHardware* hardware = first.Adapter()->GetHardware();
    if (hardware != nullptr) {
        // The upper half of the client's value is kept and the low half becomes the subsystem ID;
        // without hardware the record is echoed unchanged.
        record.value = (record.value & 0xFFFF0000) | hardware->ssid;
    }
    return CompleteWithRecord(request, STATUS_SUCCESS, record);
}

NTSTATUS CodecWrite(const REQUEST& request)
{
    const CCardHold first(AcquireFirstCard());
    if (first.Adapter() == nullptr) {
        return Complete(request.irp, STATUS_UNSUCCESSFUL, 0);
    }
    ULONG word;
    RtlCopyMemory(&word, request.buffer, sizeof word);
    // The codec latches one index byte and has only even registers up to 0x7E: any
    // other number would reach a register the client did not name, or garble the write.
    const ULONG reg = word >> 16;
    if (reg > AC97_LAST_REGISTER || (reg & 1) != 0) {
        return Complete(request.irp, STATUS_INVALID_PARAMETER, 0);
    }
    // Without hardware the request still succeeds, with nothing written.
    if (CHardware* hardware = first.Adapter()->GetHardware()) {
        hardware->WriteAc97Register(reg, word & 0xFFFF);
    }
    return Complete(request.irp, STATUS_SUCCESS, 0);
}

// ---- ASIO group ------------------------------------------------------------------------

ASIO_RESULT AsioOperation(CAsioService& service, const REQUEST& request, ULONG value)
{
    switch (request.code) {
    // Open gets the requesting file object so that ClientClosed can end the session when that
    // handle is cleaned up.
    case ICEAPI_ASIO_OPEN: return service.Open(value, IoGetCurrentIrpStackLocation(request.irp)->FileObject);
    case ICEAPI_ASIO_CLOSE: return service.Close();
    case ICEAPI_ASIO_PREPARE: return service.Prepare();
    case ICEAPI_ASIO_SET_BUFFER_INDEX: return service.SetBufferIndex(value);
    case ICEAPI_ASIO_START: return service.Start();
    case ICEAPI_ASIO_STOP: return service.Stop();
    case ICEAPI_ASIO_SETBLOCKSIZE: return service.SetBlockSize(value);
    case ICEAPI_ASIO_INIT_INPUTBUF: return service.InitInputBuffer(value);
    case ICEAPI_ASIO_INIT_OUTPUTBUF: return service.InitOutputBuffer(value);
    case ICEAPI_ASIO_CLEAR_BUFFERS: return service.ClearBuffers();
    case ICEAPI_ASIO_SET_SAMPLERATE: return service.SetSampleRate(value);
    case ICEAPI_ASIO_CAN_SAMPLERATE: return service.CanSampleRate(value);
    case ICEAPI_ASIO_RESET_CLOCK: return service.ResetClock();
    case ICEAPI_ASIO_GET_SAMPLERATE: return service.GetSampleRate();
    case ICEAPI_ASIO_GET_MIN_BLOCKSIZE: return service.GetMinBlockSize();
    case ICEAPI_ASIO_GET_MAX_BLOCKSIZE: return service.GetMaxBlockSize();
    case ICEAPI_ASIO_GET_LATENCY: return service.GetLatency();
    // A code in the ASIO group with no operation fails with the not-open-or-failed reply word.
    default: return {STATUS_UNSUCCESSFUL, ICEAPI_REPLY_NOT_OPEN_OR_FAILED};
    }
}

NTSTATUS AsioRequest(const REQUEST& request)
{
    // Every ASIO request goes to the first card's service, whatever card the client means.
    const CCardHold first(AcquireFirstCard());
    CAsioService* service = first.Adapter() != nullptr ? first.Adapter()->GetAsioService() : nullptr;
    if (service == nullptr) {
        return Complete(request.irp, STATUS_UNSUCCESSFUL, 0);
    }
    switch (request.code) {
    case ICEAPI_ASIO_WAIT_NOTIFY:
        // Returned as is: the service pends the IRP or completes it itself, so completing it here
        // would complete it twice.
        return service->WaitNotify(request.irp);
    case ICEAPI_ASIO_TRANSFER: {
        // TRANSFER takes the caller's own pointer from Type3InputBuffer rather than the system
        // buffer; Transfer probes it before copying. The reply carries zero bytes.
        const PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(request.irp);
        const auto region = static_cast<PUCHAR>(stack->Parameters.DeviceIoControl.Type3InputBuffer);
        return Complete(request.irp, service->Transfer(region, request.inputLength), 0);
    }
    case ICEAPI_ASIO_SET_LATENCY:
        return Complete(request.irp, service->SetLatency(ReadRecord(request).value), 0);
    case ICEAPI_ASIO_GET_LATENCY_LIST:
        // The count is rounded down to whole ULONGs and the reply reports just those bytes:
        // outputLength 10 gives 2 entries and 8 bytes.
        service->GetLatencyList(reinterpret_cast<PULONG>(request.buffer), request.outputLength / sizeof(ULONG));
        return Complete(request.irp, STATUS_SUCCESS, request.outputLength / sizeof(ULONG) * sizeof(ULONG));
    default: {
        // A short input gives value 0 instead of reading a record past the end of the buffer.
        const ULONG value = request.inputLength >= sizeof(ICEAPI_PARAM) ? ReadRecord(request).value : 0;
        const ASIO_RESULT result = AsioOperation(*service, request, value);
        return CompleteWithWord(request, result.status, result.reply);
    }
    }
}

} // namespace

// Cleanup after the last handle of a file object closes; with no first card or service there is
// nothing to end.
VOID ControlDeviceCleanup(PIRP irp)
{
    const CCardHold first(AcquireFirstCard());
    if (CAsioService* service = first.Adapter() != nullptr ? first.Adapter()->GetAsioService() : nullptr) {
        service->ClientClosed(IoGetCurrentIrpStackLocation(irp)->FileObject);
    }
}

NTSTATUS DispatchControlDeviceIoControl(PIRP irp)
{
    const PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    REQUEST request;
    request.irp = irp;
    request.code = stack->Parameters.DeviceIoControl.IoControlCode;
    request.inputLength = stack->Parameters.DeviceIoControl.InputBufferLength;
    request.outputLength = stack->Parameters.DeviceIoControl.OutputBufferLength;
    request.buffer = static_cast<PUCHAR>(irp->AssociatedIrp.SystemBuffer);

    // Codes without a limits entry are refused before any handler reads the buffer.
    const krv5::RequestLimits* limits = krv5::FindRequestLimits(request.code);
    if (limits == nullptr) {
        return Complete(irp, STATUS_UNSUCCESSFUL, 0);
    }
    if (request.inputLength < limits->minInput || request.outputLength < limits->minOutput) {
        return Complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
    }
    // Card requests are matched first, then the three driver-wide codes, then the ASIO group;
    // anything left fails.
    if (krv5::IsCardRequest(request.code)) {
        return CardRequest(request);
    }
    switch (request.code) {
    case ICEAPI_ENUM_CARDS: return EnumCards(request);
    case ICEAPI_GET_CARD_INFO: return GetCardInfo(request);
    case ICEAPI_CODEC_WRITE: return CodecWrite(request);
    }
    if (krv5::IsAsioRequest(request.code)) {
        return AsioRequest(request);
    }
    return Complete(irp, STATUS_UNSUCCESSFUL, 0);
}

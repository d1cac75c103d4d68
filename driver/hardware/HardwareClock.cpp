// CHardware: sample clock, clock source, S/PDIF output and input, output routing.
#include "driver/hardware/Hardware.h"

#include "driver/adapter/AdapterCommon.h"
#include "driver/hardware/Envy24Registers.h"

namespace {

struct RATE_CODE {
    ULONG hz;
    UCHAR code;
};

constexpr RATE_CODE RATE_CODES[] = {
    {8000, 6},    {9600, 3},   {11025, 10}, {12000, 2},  {16000, 5},
    {22050, 9},   {24000, 1},  {32000, 4},  {44100, 8},  {48000, 0},
    {64000, 15},  {88200, 11}, {96000, 7},  {176400, 12}, {192000, 14},
};

struct SPDIF_RATE_WORD {
    ULONG hz;
    USHORT word;
};

// Channel-status rate bits of the S/PDIF output control word.
constexpr SPDIF_RATE_WORD SPDIF_RATE_WORDS[] = {
    {32000, 0x3000}, {44100, 0x0000}, {48000, 0x2000},  {88200, 0x4000},
    {96000, 0x5000}, {176400, 0x6000}, {192000, 0x6000},
};

// What the output carries while a stream passes compressed data through.
constexpr USHORT SPDIF_PASS_THROUGH_WORD = 0xA002;

// The rates a client may ask the ASIO service for.
constexpr ULONG ASIO_RATES[] = {
    8000, 9600, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000, 192000,
};

constexpr ULONG RATE_192K = 192000;
constexpr ULONG SPDIF_CONFIG_OUT_ENABLE = 0x10000;
constexpr ULONG SPDIF_CONTROL_CONFIG_BITS = 0x000F;

constexpr ULONG RECEIVER_INPUT_SELECT = 2;

const RATE_CODE* FindRateCode(ULONG hz)
{
    for (const RATE_CODE& rate : RATE_CODES) {
        if (rate.hz == hz) {
            return &rate;
        }
    }
    return nullptr;
}

const SPDIF_RATE_WORD* FindSpdifRateWord(ULONG hz)
{
    for (const SPDIF_RATE_WORD& rate : SPDIF_RATE_WORDS) {
        if (rate.hz == hz) {
            return &rate;
        }
    }
    return nullptr;
}

} // namespace

NTSTATUS CHardware::SetSampleRate(ULONG hz)
{
    // With the S/PDIF input as master the rate is the input's.
    if (clockSource == CLOCK_SPDIF_IN) {
        return hz == externalRate ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
    }
    if (rateLocked) {
        return hz == currentRate ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
    }
    if (playbackRunning || recordRunning) {
        return STATUS_UNSUCCESSFUL;
    }

    YieldCalibrationRate();

    // The S/PDIF word goes out before the rate code, and a rate the output cannot
    // flag still reaches the converters; only the call reports the failure.
    NTSTATUS status = STATUS_SUCCESS;
    if (passThroughActive) {
        WriteRegister(MULTITRACK_BLOCK, MT_SPDIF_CONTROL, SPDIF_PASS_THROUGH_WORD, 2);
    } else if (spdifOutEnabled) {
        const SPDIF_RATE_WORD* const spdif = FindSpdifRateWord(hz);
        WriteRegister(MULTITRACK_BLOCK, MT_SPDIF_CONTROL, spdif ? spdif->word : 0x0000, 2);
        if (!spdif) {
            status = STATUS_INVALID_PARAMETER;
        }
    }

    const RATE_CODE* const rate = FindRateCode(hz);
    if (!rate) {
        return STATUS_INVALID_PARAMETER;
    }
    WriteRegister(MULTITRACK_BLOCK, MT_RATE, rate->code, 1);
    UpdateRegisterBits(MULTITRACK_BLOCK, MT_FORMAT, MT_FORMAT_192K,
                       1 | (hz == RATE_192K ? UPDATE_SET : 0));

    if (NT_SUCCESS(status)) {
        currentRate = hz;
        MarkSettingsDirty();
    }
    return status;
}

NTSTATUS CHardware::IsSupportedSampleRate(ULONG hz)
{
    for (const ULONG rate : ASIO_RATES) {
        if (rate == hz) {
            return STATUS_SUCCESS;
        }
    }
    return STATUS_INVALID_PARAMETER;
}

void CHardware::SetClockSource(ULONG value)
{
    if (value) {
        UpdateRegisterBits(MULTITRACK_BLOCK, MT_RATE, MT_RATE_SPDIF_MASTER, 1 | UPDATE_SET);
        UpdateRegisterBits(MULTITRACK_BLOCK, MT_FORMAT, MT_FORMAT_192K, 1);
    } else {
        UpdateRegisterBits(MULTITRACK_BLOCK, MT_RATE, MT_RATE_SPDIF_MASTER, 1);
    }
    clockSource = value;
}

void CHardware::SetSpdifConfig(ULONG value)
{
    UpdateRegisterBits(CONTROLLER_BLOCK, CTRL_SPDIF_CONFIG, CTRL_SPDIF_OUT_ENABLE, 1);
    spdifOutEnabled = (value & SPDIF_CONFIG_OUT_ENABLE) != 0;
    UpdateRegisterBits(MULTITRACK_BLOCK, MT_SPDIF_CONTROL, SPDIF_CONTROL_CONFIG_BITS, 2);
    UpdateRegisterBits(MULTITRACK_BLOCK, MT_SPDIF_CONTROL, value & 0xFFFF, 2 | UPDATE_SET);
    spdifConfig = value;
    if (spdifOutEnabled) {
        UpdateRegisterBits(CONTROLLER_BLOCK, CTRL_SPDIF_CONFIG, CTRL_SPDIF_OUT_ENABLE, 1 | UPDATE_SET);
    }
    MarkSettingsDirty();
}

void CHardware::SetSpdifSource(ULONG value)
{
    UpdateRegisterBits(MULTITRACK_BLOCK, MT_ROUTE_SPDIF, 0x3F, 1);
    if (value == 0) {
        UpdateRegisterBits(MULTITRACK_BLOCK, MT_ROUTE_SPDIF, 0x3E, 1 | UPDATE_SET);
    } else if (value == 1) {
        UpdateRegisterBits(MULTITRACK_BLOCK, MT_ROUTE_SPDIF, 0x1A, 1 | UPDATE_SET);
    }
    spdifSource = value;
}

void CHardware::SetOut0Source(ULONG value)
{
    UpdateRegisterBits(MULTITRACK_BLOCK, MT_ROUTE_OUT0_LOW, 0x07, 1);
    UpdateRegisterBits(MULTITRACK_BLOCK, MT_ROUTE_OUT0_HIGH, 0x70, 1);
    if (value == 1) {
        UpdateRegisterBits(MULTITRACK_BLOCK, MT_ROUTE_OUT0_LOW, 0x02, 1 | UPDATE_SET);
        UpdateRegisterBits(MULTITRACK_BLOCK, MT_ROUTE_OUT0_HIGH, 0x30, 1 | UPDATE_SET);
    } else if (value == 2) {
        UpdateRegisterBits(MULTITRACK_BLOCK, MT_ROUTE_OUT0_LOW, 0x06, 1 | UPDATE_SET);
        UpdateRegisterBits(MULTITRACK_BLOCK, MT_ROUTE_OUT0_HIGH, 0x70, 1 | UPDATE_SET);
    }
    out0Source = value;
}

void CHardware::SetFrontjack(ULONG value)
{
    // The GPIO shadow is shared with the serial transfers: a write between two of
    // their bits would put stale clock and data levels back on the lines.
    adapter->Lock();
    if (value == 0) {
        WriteGpio(0, GPIO_FRONTJACK);
    } else if (value == 1) {
        WriteGpio(GPIO_FRONTJACK, GPIO_FRONTJACK);
    }
    adapter->Unlock();
    frontjack = value;
    MarkSettingsDirty();
}

void CHardware::SetDigInSource(ULONG value)
{
    if (value == 0) {
        WriteReceiverRegister(RECEIVER_INPUT_SELECT, 0x01, FALSE);
    } else if (value == 1) {
        WriteReceiverRegister(RECEIVER_INPUT_SELECT, 0x00, FALSE);
    }
    digInSource = value;
}

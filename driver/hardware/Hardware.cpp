// CHardware: port access, GPIO shadow, board EEPROM, DMA start/stop, peak meters.
#include "driver/hardware/Hardware.h"

#include "driver/adapter/AdapterCommon.h"
#include "driver/hardware/Envy24Registers.h"

namespace {

// The EEPROM answers within microseconds. A board whose I2C engine never goes idle
// must fail start-up rather than hang it, so the busy waits give up after 10 ms.
constexpr ULONG I2C_POLL_LIMIT = 10000;
// One microsecond per poll, so the 10000 polls give the 10 ms ceiling.
constexpr ULONG I2C_POLL_STALL_US = 1;

// Status reads after each EEPROM byte that give the I2C engine time to settle.
constexpr ULONG I2C_SETTLE_READS = 15000;

} // namespace

// Maps a register block to the adapter's port base plus the offset, which is not range-checked.
// Any other block value yields null, which makes WriteRegister a no-op and ReadRegister return 0.
PUCHAR CHardware::PortAddress(ULONG block, ULONG offset) const
{
    switch (block) {
    case CONTROLLER_BLOCK:
        return adapter->ControllerBase() + offset;
    case MULTITRACK_BLOCK:
        return adapter->MultitrackBase() + offset;
    default:
        return nullptr;
    }
}

void CHardware::WriteRegister(ULONG block, ULONG offset, ULONG value, ULONG width)
{
    const PUCHAR port = PortAddress(block, offset);
    if (!port) {
        return;
    }
    // Widths other than 1, 2 and 4 write nothing. The value is truncated to the width, so 0x1234
    // at width 1 writes 0x34.
    switch (width) {
    case 1:
        WRITE_PORT_UCHAR(port, static_cast<UCHAR>(value));
        break;
    case 2:
        WRITE_PORT_USHORT(reinterpret_cast<PUSHORT>(port), static_cast<USHORT>(value));
        break;
    case 4:
        WRITE_PORT_ULONG(reinterpret_cast<PULONG>(port), value);
        break;
    default:
        break;
    }
}

ULONG CHardware::ReadRegister(ULONG block, ULONG offset, ULONG width)
{
    const PUCHAR port = PortAddress(block, offset);
    if (!port) {
        return 0;
    }
    // An unknown block or width reads as 0, which cannot be told apart from a register that holds
    // 0.
    switch (width) {
    case 1:
        return READ_PORT_UCHAR(port);
    case 2:
        return READ_PORT_USHORT(reinterpret_cast<PUSHORT>(port));
    case 4:
        return READ_PORT_ULONG(reinterpret_cast<PULONG>(port));
    default:
        return 0;
    }
}

// The flags carry the access width in their low bits. UPDATE_LOCKED holds the adapter lock across
// the read and write so that no other locked update interleaves.
void CHardware::UpdateRegisterBits(ULONG block, ULONG offset, ULONG bits, ULONG flags)
{
    const ULONG width = flags & UPDATE_WIDTH_MASK;
    const bool locked = (flags & UPDATE_LOCKED) != 0;
    if (locked) {
        adapter->Lock();
    }
    const ULONG old = ReadRegister(block, offset, width);
    const ULONG updated = (flags & UPDATE_SET) ? (old | bits) : (old & ~bits);
    WriteRegister(block, offset, updated, width);
    // Flipping the bits back makes a pulse: with old 0x00, bits 0x04 and UPDATE_SET, the register
    // gets 0x04 and then 0x00.
    if (flags & UPDATE_TOGGLE_BACK) {
        WriteRegister(block, offset, updated ^ bits, width);
    }
    if (locked) {
        adapter->Unlock();
    }
}

void CHardware::WriteGpio(ULONG value, ULONG mask)
{
    // Works from the shadow, not from the port, so the shadow must already match the lines (see
    // ReadGpioLines). Only the 24 lines survive. For example, shadow 0x010000 with value 0 and
    // mask GPIO_AC97_RESET becomes 0x000000.
    ULONG lines = gpioLow | (static_cast<ULONG>(gpioHigh) << 16);
    lines = (lines & ~mask) | (value & mask);
    gpioLow = static_cast<USHORT>(lines);
    gpioHigh = static_cast<UCHAR>(lines >> 16);

    // Both halves are written every time, changed or not.
    WriteRegister(CONTROLLER_BLOCK, CTRL_GPIO_DATA, gpioLow, 2);
    WriteRegister(CONTROLLER_BLOCK, CTRL_GPIO_DATA_HIGH, gpioHigh, 1);
}

// Seeds the shadow that WriteGpio rewrites in full. Without it, or after something else moves the
// lines, stale values would be written back to every line.
void CHardware::ReadGpioLines()
{
    gpioLow = static_cast<USHORT>(ReadRegister(CONTROLLER_BLOCK, CTRL_GPIO_DATA, 2));
    gpioHigh = static_cast<UCHAR>(ReadRegister(CONTROLLER_BLOCK, CTRL_GPIO_DATA_HIGH, 1));
}

NTSTATUS CHardware::WaitForI2cIdle()
{
    // Gives up with STATUS_IO_TIMEOUT once the poll limit is reached, so a stuck busy bit fails
    // the caller instead of spinning.
    for (ULONG poll = 0; poll < I2C_POLL_LIMIT; ++poll) {
        if (!(ReadRegister(CONTROLLER_BLOCK, CTRL_I2C_STATUS, 1) & I2C_BUSY)) {
            return STATUS_SUCCESS;
        }
        KeStallExecutionProcessor(I2C_POLL_STALL_US);
    }
    return STATUS_IO_TIMEOUT;
}

NTSTATUS CHardware::ReadEepromByte(UCHAR address, PUCHAR value)
{
    // Waiting before the setup keeps the address and device writes from landing during an earlier
    // transfer. On either timeout, *value is left unchanged.
    NTSTATUS status = WaitForI2cIdle();
    if (!NT_SUCCESS(status)) {
        return status;
    }
    WriteRegister(CONTROLLER_BLOCK, CTRL_I2C_ADDRESS, address, 1);
    WriteRegister(CONTROLLER_BLOCK, CTRL_I2C_DEVICE, I2C_EEPROM_READ, 1);
    status = WaitForI2cIdle();
    if (!NT_SUCCESS(status)) {
        return status;
    }
    *value = static_cast<UCHAR>(ReadRegister(CONTROLLER_BLOCK, CTRL_I2C_DATA, 1));
    // The status values are discarded; only the time the reads take matters.
    for (ULONG read = 0; read < I2C_SETTLE_READS; ++read) {
        ReadRegister(CONTROLLER_BLOCK, CTRL_I2C_STATUS, 1);
    }
    return STATUS_SUCCESS;
}

// The S/PDIF playback partner follows the multichannel stream (slot 0) unless a
// pass-through stream owns that channel; starting it also needs the output enabled.
BOOLEAN CHardware::PartnerStopsWith(LONG partnerBits, LONG streamIndex) const
{
    // The partner takes part only for stream slot 0, only if a partner exists, and only while no
    // pass-through stream is active.
    return partnerBits != DMA_NO_PARTNER && streamIndex == 0 && !passThroughActive;
}

BOOLEAN CHardware::PartnerStartsWith(LONG partnerBits, LONG streamIndex) const
{
    return PartnerStopsWith(partnerBits, streamIndex) && spdifOutEnabled;
}

void CHardware::SetRunningFlags(ULONG channelBits, LONG partnerBits, BOOLEAN running)
{
    // A partner equal to DMA_SPDIF_PLAY counts as playback even when channelBits holds only record
    // bits. Mixed bits set both flags.
    if ((channelBits & DMA_PLAYBACK_CHANNELS) || partnerBits == static_cast<LONG>(DMA_SPDIF_PLAY)) {
        playbackRunning = running;
    }
    if (channelBits & DMA_RECORD_CHANNELS) {
        recordRunning = running;
    }
}

void CHardware::StartDma(ULONG channelBits, LONG partnerBits, LONG streamIndex,
                         BOOLEAN recordInterruptOnly)
{
    const ULONG partner =
        PartnerStartsWith(partnerBits, streamIndex) ? static_cast<ULONG>(partnerBits) : 0;
    // A stream never runs at the rate measurement's calibration clock.
    if (streamIndex != DMA_NO_STREAM) {
        YieldCalibrationRate();
    }

    adapter->Lock();
    // The partner's pause bit is cleared only when the stream's own channel was paused.
    ULONG paused = ReadRegister(MULTITRACK_BLOCK, MT_DMA_PAUSE, 1);
    if (paused & channelBits) {
        paused &= ~(channelBits | partner);
        WriteRegister(MULTITRACK_BLOCK, MT_DMA_PAUSE, paused, 1);
    }

    ULONG started = ReadRegister(MULTITRACK_BLOCK, MT_DMA_START, 1);
    // An already started channel skips the mask, start and running-flag updates, so a repeated
    // start only unpauses.
    if (!(started & channelBits)) {
        const ULONG controllerMask = ReadRegister(CONTROLLER_BLOCK, CTRL_INT_MASK, 1);
        if (controllerMask & CTRL_INT_MULTITRACK) {
            WriteRegister(CONTROLLER_BLOCK, CTRL_INT_MASK, controllerMask & ~CTRL_INT_MULTITRACK, 1);
        }
        started |= channelBits | partner;
        // The ASIO service wants only its record interrupt, whatever else runs.
        const ULONG mask = recordInterruptOnly ? (0xFF & ~DMA_RECORD) : (~started & 0xFF);
        WriteRegister(MULTITRACK_BLOCK, MT_INT_MASK, mask, 1);
        WriteRegister(MULTITRACK_BLOCK, MT_DMA_START, started, 1);
        if (streamIndex != DMA_NO_STREAM) {
            SetRunningFlags(channelBits, partnerBits, TRUE);
        }
    }
    adapter->Unlock();
}

void CHardware::StopDma(ULONG channelBits, LONG partnerBits, LONG streamIndex)
{
    // Stopping ignores spdifOutEnabled, so a partner started earlier still stops after the output
    // was disabled.
    const ULONG partner =
        PartnerStopsWith(partnerBits, streamIndex) ? static_cast<ULONG>(partnerBits) : 0;

    adapter->Lock();
    const ULONG started = ReadRegister(MULTITRACK_BLOCK, MT_DMA_START, 1);
    const ULONG masked = ReadRegister(MULTITRACK_BLOCK, MT_INT_MASK, 1);
    const ULONG controllerMask = ReadRegister(CONTROLLER_BLOCK, CTRL_INT_MASK, 1);

    if (started & channelBits) {
        WriteRegister(MULTITRACK_BLOCK, MT_DMA_START, started & ~(channelBits | partner), 1);
    }
    if (!(masked & channelBits)) {
        WriteRegister(MULTITRACK_BLOCK, MT_INT_MASK, masked | channelBits | partner, 1);
    }
    // Once every DMA interrupt is masked the multitrack interrupt goes off too.
    if ((masked | channelBits) == 0xFF && !(controllerMask & CTRL_INT_MULTITRACK)) {
        WriteRegister(CONTROLLER_BLOCK, CTRL_INT_MASK, controllerMask | CTRL_INT_MULTITRACK, 1);
    }
    if (streamIndex != DMA_NO_STREAM) {
        SetRunningFlags(channelBits, partnerBits, FALSE);
    }
    adapter->Unlock();
}

// Each value comes from a single byte (0 to 255). The index write must come before its value read,
// and meters must hold PEAK_METER_COUNT entries.
void CHardware::GetPeakMeters(ULONG meters[PEAK_METER_COUNT])
{
    for (ULONG index = 0; index < PEAK_METER_COUNT; ++index) {
        WriteRegister(MULTITRACK_BLOCK, MT_PEAK_INDEX, index, 1);
        meters[index] = ReadRegister(MULTITRACK_BLOCK, MT_PEAK_VALUE, 1);
    }
}

// CHardware: the converters behind the GPIO lines (DAC/ADC codec and S/PDIF receiver
// on a serial link, AC'97 codec on a parallel bus), their shadows and start-up.
#include "driver/hardware/Hardware.h"

#include "driver/adapter/AdapterCommon.h"
#include "driver/hardware/Envy24Registers.h"

namespace {

constexpr ULONG SERIAL_BIT_STALL_US = 3;
constexpr ULONG AC97_STALL_US = 10;
constexpr ULONG RESET_PULSE_STALL_US = 3;
constexpr ULONG RESET_SETTLE_STALL_US = 100;

// DAC/ADC codec: 16-bit words of a 7-bit register number and a 9-bit value.
constexpr ULONG CODEC_WORD_BITS = 16;
constexpr ULONG CODEC_VALUE_BITS = 9;
constexpr ULONG CODEC_VALUE_MASK = 0x1FF;
constexpr ULONG CODEC_REGISTER_MASK = 0x7F;
constexpr ULONG CODEC_ADC_GAIN_LEFT = 0x19;
constexpr ULONG CODEC_ADC_GAIN_RIGHT = 0x1A;
constexpr ULONG CODEC_ADC_SELECT = 0x1B;
constexpr ULONG CODEC_DAC_MUTED = 0x100;
constexpr ULONG CODEC_DAC_UPDATE = 0x180; // added to the attenuation of an audible channel
constexpr ULONG CODEC_DAC_MAX_LEVEL = 127;
constexpr ULONG CODEC_ADC_MAX_GAIN = 31;

// S/PDIF receiver: 24-bit frames 0x20, register, value.
constexpr ULONG RECEIVER_FRAME_BITS = 24;
constexpr ULONG RECEIVER_ADDRESS_BITS = 16;
constexpr ULONG RECEIVER_WRITE = 0x20;

// AC'97 codec.
constexpr ULONG AC97_MASTER_VOLUME = 0x02;
constexpr ULONG AC97_MUTED = 0x8000;
constexpr ULONG AC97_DEFAULT_VOLUME = 0x0808;

// Converter set-up after a codec reset, before any channel is programmed.
struct CODEC_DEFAULT {
    UCHAR reg;
    USHORT value;
};
constexpr CODEC_DEFAULT CODEC_DEFAULTS[] = {{0x18, 0x00}, {CODEC_ADC_SELECT, 0x00}, {0x1C, 0x0B}, {0x1D, 0x09}};

constexpr ULONG ANALOG_RECORD_SOURCES = 4; // CD, Aux, Line, Mic gain slots
constexpr ULONG DEFAULT_RECORD_GAIN = 12;

// Receiver set-up after its reset pulse.
struct RECEIVER_DEFAULT {
    UCHAR reg;
    UCHAR value;
};
constexpr RECEIVER_DEFAULT RECEIVER_DEFAULTS[] = {{1, 0x80}, {2, 0x01}, {4, 0x41}, {6, 0x05}};

constexpr UCHAR NO_REGISTER = 0xFF;

struct OUT_CHANNEL_REGISTERS {
    UCHAR left;      // volume and mute, low byte of the shadow
    UCHAR right;     // volume, high byte of the shadow
    UCHAR rightMute; // mute, high byte of the shadow
};

constexpr OUT_CHANNEL_REGISTERS OUT_CHANNEL_MAP[OUT_CHANNEL_COUNT] = {
    {0, 1, 1},                     // Front
    {2, 3, 3},                     // Rear
    {4, NO_REGISTER, NO_REGISTER}, // Center
    {5, NO_REGISTER, NO_REGISTER}, // LFE
    {6, 7, 7},                     // Back surround
    {8, NO_REGISTER, 9},           // Master: one volume, both mutes
};

struct RECORD_SOURCE_ROUTE {
    UCHAR adcSelect;
    UCHAR gainIndex;
};

// Indexed by record source 1 to 6; the S/PDIF input keeps the gain slot it finds.
constexpr RECORD_SOURCE_ROUTE RECORD_SOURCE_MAP[] = {
    {0x22, 2}, // 0: not a source, routed as Line
    {0x00, 0}, // CD
    {0x22, 2}, // Line
    {0x11, 1}, // Aux
    {0x33, 3}, // Mic
    {0x05, 0}, // S/PDIF input
    {0x44, 4}, // sixth input
};

constexpr ULONG AC97_LINE_REGISTER[AC97_LINE_COUNT] = {0x12, 0x16, 0x10, 0x0E};

// Puts a value into a stereo shadow word by mode. The value is not cut to a byte:
// AC'97 start-up sets both sides of a line with one left-mode write of 0x0808.
USHORT ApplyStereoMode(USHORT shadow, ULONG value, ULONG mode)
{
    switch (mode) {
    case STEREO_SET_RIGHT:
        return static_cast<USHORT>((shadow & 0x00FF) | (value << 8));
    case STEREO_SET_BOTH:
        return static_cast<USHORT>(value | (value << 8));
    default:
        return static_cast<USHORT>((shadow & 0xFF00) | value);
    }
}

ULONG StereoSide(USHORT shadow, ULONG side)
{
    return side ? (shadow & 0xFF) : (shadow >> 8);
}

ULONG Min(ULONG a, ULONG b)
{
    return a < b ? a : b;
}

ULONG DacLevel(ULONG shadowByte)
{
    return Min(shadowByte, CODEC_DAC_MAX_LEVEL) + CODEC_DAC_UPDATE;
}

} // namespace

void CHardware::MarkSettingsDirty()
{
    adapter->MarkSettingsDirty();
}

void CHardware::PulseGpio(ULONG line, ULONG stallMicroseconds)
{
    WriteGpio(line, line);
    KeStallExecutionProcessor(stallMicroseconds);
    WriteGpio(0, line);
    KeStallExecutionProcessor(stallMicroseconds);
    WriteGpio(line, line);
}

// ---- Serial and parallel transfers ------------------------------------------------

void CHardware::SetSerialData(ULONG bit)
{
    WriteRegister(CONTROLLER_BLOCK, CTRL_GPIO_DIRECTION_HIGH, GPIO_DIRECTION_OUTPUTS_HIGH, 1);
    WriteGpio(GPIO_SERIAL_ENABLE, GPIO_SERIAL_ENABLE);
    WriteGpio(bit ? GPIO_SERIAL_DATA : 0, GPIO_SERIAL_DATA);
}

// Sends the low bitCount bits of word, most significant first, to the device whose
// (active low) chip select is given. The device takes data on the rising clock edge.
void CHardware::SendSerial(ULONG word, ULONG bitCount, ULONG chipSelect)
{
    adapter->Lock();
    SetSerialData(0);
    WriteGpio(0, chipSelect);
    for (ULONG bit = bitCount; bit-- > 0;) {
        WriteGpio(0, GPIO_SERIAL_CLOCK);
        SetSerialData((word >> bit) & 1);
        KeStallExecutionProcessor(SERIAL_BIT_STALL_US);
        WriteGpio(GPIO_SERIAL_CLOCK, GPIO_SERIAL_CLOCK);
    }
    WriteGpio(0, GPIO_SERIAL_CLOCK);
    WriteGpio(chipSelect, chipSelect);
    adapter->Unlock();
}

void CHardware::WriteCodecRegister(ULONG reg, ULONG value)
{
    const ULONG word = ((reg & CODEC_REGISTER_MASK) << CODEC_VALUE_BITS) | (value & CODEC_VALUE_MASK);
    SendSerial(word, CODEC_WORD_BITS, GPIO_CODEC_SELECT);
}

void CHardware::WriteReceiverRegister(ULONG reg, ULONG value, BOOLEAN addressOnly)
{
    const ULONG frame = (RECEIVER_WRITE << 16) | ((reg & 0xFF) << 8) | (value & 0xFF);
    if (addressOnly) {
        SendSerial(frame >> 8, RECEIVER_ADDRESS_BITS, GPIO_RECEIVER_SELECT);
    } else {
        SendSerial(frame, RECEIVER_FRAME_BITS, GPIO_RECEIVER_SELECT);
    }
}

void CHardware::LatchAc97Byte(ULONG value, ULONG strobe)
{
    WriteGpio(value, GPIO_AC97_DATA);
    KeStallExecutionProcessor(AC97_STALL_US);
    WriteGpio(strobe, strobe);
    KeStallExecutionProcessor(AC97_STALL_US);
    WriteGpio(0, strobe);
    KeStallExecutionProcessor(AC97_STALL_US);
}

void CHardware::WriteAc97Register(ULONG reg, ULONG value)
{
    adapter->Lock();
    KeStallExecutionProcessor(AC97_STALL_US);
    WriteGpio(0, GPIO_AC97_STROBES);
    LatchAc97Byte(reg, GPIO_AC97_LATCH_INDEX);
    LatchAc97Byte(value, GPIO_AC97_LATCH_LOW);
    LatchAc97Byte(value >> 8, GPIO_AC97_LATCH_HIGH);
    WriteGpio(GPIO_AC97_EXECUTE, GPIO_AC97_EXECUTE);
    WriteGpio(0, GPIO_AC97_EXECUTE);
    adapter->Unlock();
}

// ---- DAC outputs ------------------------------------------------------------------

void CHardware::WriteOutVolume(ULONG channel)
{
    if (outMute[channel]) {
        return;
    }
    const OUT_CHANNEL_REGISTERS& regs = OUT_CHANNEL_MAP[channel];
    WriteCodecRegister(regs.left, DacLevel(outVolume[channel] & 0xFF));
    if (regs.right != NO_REGISTER) {
        WriteCodecRegister(regs.right, DacLevel(outVolume[channel] >> 8));
    }
}

void CHardware::SetOutVolume(ULONG channel, ULONG value, ULONG mode)
{
    if (channel >= OUT_CHANNEL_COUNT) {
        return;
    }
    outVolume[channel] = ApplyStereoMode(outVolume[channel], value, mode);
    WriteOutVolume(channel);
    MarkSettingsDirty();
}

void CHardware::RestoreOutVolume(ULONG channel, USHORT word)
{
    if (channel >= OUT_CHANNEL_COUNT) {
        return;
    }
    outVolume[channel] = word;
    WriteOutVolume(channel);
}

void CHardware::SetOutMute(ULONG channel, ULONG on)
{
    if (channel >= OUT_CHANNEL_COUNT) {
        return;
    }
    outMute[channel] = on ? 1 : 0;
    const OUT_CHANNEL_REGISTERS& regs = OUT_CHANNEL_MAP[channel];
    WriteCodecRegister(regs.left, on ? CODEC_DAC_MUTED : DacLevel(outVolume[channel] & 0xFF));
    if (regs.rightMute != NO_REGISTER) {
        WriteCodecRegister(regs.rightMute, on ? CODEC_DAC_MUTED : DacLevel(outVolume[channel] >> 8));
    }
    MarkSettingsDirty();
}

ULONG CHardware::GetOutVolume(ULONG channel, ULONG side) const
{
    return channel < OUT_CHANNEL_COUNT ? StereoSide(outVolume[channel], side) : 0;
}

// ---- ADC ----------------------------------------------------------------------------

void CHardware::WriteRecordGain()
{
    const USHORT gain = recordGain[gainIndex];
    WriteCodecRegister(CODEC_ADC_GAIN_LEFT, Min(StereoSide(gain, STEREO_LEFT_SIDE), CODEC_ADC_MAX_GAIN));
    WriteCodecRegister(CODEC_ADC_GAIN_RIGHT, Min(StereoSide(gain, STEREO_RIGHT_SIDE), CODEC_ADC_MAX_GAIN));
}

void CHardware::SetRecordGain(ULONG source, ULONG value, ULONG mode)
{
    if (source >= RECORD_GAIN_COUNT) {
        return;
    }
    if (mode != RECORD_GAIN_REWRITE) {
        recordGain[source] = ApplyStereoMode(recordGain[source], value, mode);
    }
    // The ADC has one gain stage: another source's gain waits in its shadow until
    // that source is selected, so a user may set it beforehand.
    if (source == gainIndex) {
        WriteRecordGain();
    }
    MarkSettingsDirty();
}

void CHardware::RestoreRecordGain(ULONG source, USHORT word)
{
    if (source >= RECORD_GAIN_COUNT) {
        return;
    }
    recordGain[source] = word;
    if (source == gainIndex) {
        WriteRecordGain();
    }
}

void CHardware::RestoreRecordSource(ULONG source, ULONG gainSlot)
{
    // The S/PDIF input keeps the gain slot it finds, so the slot goes first.
    if (gainSlot < RECORD_GAIN_COUNT) {
        gainIndex = gainSlot;
    }
    SetRecordSource(source);
}

ULONG CHardware::GetRecordGain(ULONG source, ULONG side) const
{
    return source < RECORD_GAIN_COUNT ? StereoSide(recordGain[source], side) : 0;
}

void CHardware::SetRecordSource(ULONG source)
{
    const ULONG sourceCount = sizeof(RECORD_SOURCE_MAP) / sizeof(RECORD_SOURCE_MAP[0]);
    const RECORD_SOURCE_ROUTE& route = RECORD_SOURCE_MAP[source < sourceCount ? source : 0];

    recordSource = source;
    recordFromSpdif = FALSE;
    WriteCodecRegister(CODEC_ADC_SELECT, route.adcSelect);
    if (source == RECORD_SOURCE_SPDIF) {
        recordFromSpdif = TRUE;
    } else {
        gainIndex = route.gainIndex;
    }
    SetRecordGain(gainIndex, 0, RECORD_GAIN_REWRITE);
    MarkSettingsDirty();
}

// ---- AC'97 lines --------------------------------------------------------------------

void CHardware::WriteAc97Volume(ULONG line)
{
    if (!ac97Mute[line]) {
        WriteAc97Register(AC97_LINE_REGISTER[line], ac97Volume[line]);
    }
}

void CHardware::SetAc97Volume(ULONG line, ULONG value, ULONG mode)
{
    if (line >= AC97_LINE_COUNT) {
        return;
    }
    ac97Volume[line] = ApplyStereoMode(ac97Volume[line], value, mode);
    WriteAc97Volume(line);
    MarkSettingsDirty();
}

void CHardware::RestoreAc97Volume(ULONG line, USHORT word)
{
    if (line >= AC97_LINE_COUNT) {
        return;
    }
    ac97Volume[line] = word;
    WriteAc97Volume(line);
}

void CHardware::SetAc97Mute(ULONG line, ULONG on)
{
    if (line >= AC97_LINE_COUNT) {
        return;
    }
    ac97Mute[line] = on ? 1 : 0;
    WriteAc97Register(AC97_LINE_REGISTER[line], on ? AC97_MUTED : ac97Volume[line]);
    MarkSettingsDirty();
}

ULONG CHardware::GetAc97Volume(ULONG line, ULONG side) const
{
    return line < AC97_LINE_COUNT ? StereoSide(ac97Volume[line], side) : 0;
}

// ---- Start-up -----------------------------------------------------------------------

NTSTATUS CHardware::InitController()
{
    UCHAR idHigh = 0;
    UCHAR idLow = 0;
    NTSTATUS status = ReadEepromByte(0, &idHigh);
    if (NT_SUCCESS(status)) {
        status = ReadEepromByte(1, &idLow);
    }
    if (!NT_SUCCESS(status)) {
        return status;
    }
    ssid = static_cast<USHORT>((idHigh << 8) | idLow);
    // A board started before (the same card stopped and started) still holds the
    // lines the last driver left, chip selects high among them; a shadow of 0 would
    // pull them low with the first transfer and garble it.
    ReadGpioLines();

    WriteRegister(CONTROLLER_BLOCK, CTRL_SYS_CONFIG, 0x0B, 1);
    WriteRegister(CONTROLLER_BLOCK, CTRL_ACLINK_CONFIG, 0x80, 1);
    WriteRegister(CONTROLLER_BLOCK, CTRL_I2S_FEATURES, 0xF9, 1);
    WriteRegister(CONTROLLER_BLOCK, CTRL_SPDIF_CONFIG, 0x83, 1);
    WriteRegister(MULTITRACK_BLOCK, MT_FIFO_ERROR, 0, 1);
    WriteRegister(MULTITRACK_BLOCK, MT_INT_STATUS, 0, 1);
    WriteRegister(MULTITRACK_BLOCK, MT_INT_MASK, 0xFF, 1);
    WriteRegister(CONTROLLER_BLOCK, CTRL_INT_STATUS, 0, 1);
    WriteRegister(CONTROLLER_BLOCK, CTRL_INT_MASK, 0xFE, 1);

    SetSampleRate(defaultRate);
    SetSpdifConfig(0);
    SetSpdifSource(2);
    SetDigInSource(0);
    SetFrontjack(0);
    return STATUS_SUCCESS;
}

void CHardware::InitGpio()
{
    WriteRegister(CONTROLLER_BLOCK, CTRL_GPIO_WRITE_MASK, 0, 2);
    WriteRegister(CONTROLLER_BLOCK, CTRL_GPIO_WRITE_MASK_HIGH, 0, 1);
    WriteRegister(CONTROLLER_BLOCK, CTRL_GPIO_DIRECTION, GPIO_DIRECTION_OUTPUTS, 4);
    KeStallExecutionProcessor(RESET_SETTLE_STALL_US);
    PulseGpio(GPIO_AC97_RESET, RESET_PULSE_STALL_US);
    WriteGpio(0, 0);
}

void CHardware::InitAc97Codec()
{
    PulseGpio(GPIO_AC97_RESET, RESET_PULSE_STALL_US);
    KeStallExecutionProcessor(RESET_PULSE_STALL_US);
    WriteAc97Register(AC97_MASTER_VOLUME, 0x0000);
    for (ULONG line = AC97_LINE_COUNT; line-- > 0;) {
        SetAc97Volume(line, AC97_DEFAULT_VOLUME, STEREO_SET_LEFT);
    }
    for (ULONG line = AC97_LINE_COUNT; line-- > 0;) {
        SetAc97Mute(line, FALSE);
    }
}

void CHardware::InitDacCodec()
{
    WriteGpio(0, GPIO_CODEC_RESET);
    KeStallExecutionProcessor(RESET_PULSE_STALL_US);
    WriteGpio(GPIO_CODEC_SELECT, GPIO_CODEC_SELECT);
    KeStallExecutionProcessor(RESET_PULSE_STALL_US);
    WriteGpio(GPIO_CODEC_RESET, GPIO_CODEC_RESET);
    KeStallExecutionProcessor(RESET_SETTLE_STALL_US);

    for (const CODEC_DEFAULT& reg : CODEC_DEFAULTS) {
        WriteCodecRegister(reg.reg, reg.value);
    }

    static constexpr struct {
        ULONG channel;
        ULONG mode;
    } DEFAULT_VOLUMES[] = {
        {OUT_MASTER, STEREO_SET_BOTH},       {OUT_FRONT, STEREO_SET_BOTH},
        {OUT_REAR, STEREO_SET_BOTH},         {OUT_CENTER, STEREO_SET_LEFT},
        {OUT_LFE, STEREO_SET_LEFT},          {OUT_BACK_SURROUND, STEREO_SET_BOTH},
    };
    for (const auto& volume : DEFAULT_VOLUMES) {
        SetOutVolume(volume.channel, CODEC_DAC_MAX_LEVEL, volume.mode);
    }
    for (const auto& volume : DEFAULT_VOLUMES) {
        SetOutMute(volume.channel, FALSE);
    }
    // Every analog source starts at the same gain; only the selected one reaches the ADC.
    for (ULONG source = 0; source < ANALOG_RECORD_SOURCES; ++source) {
        SetRecordGain(source, DEFAULT_RECORD_GAIN, STEREO_SET_BOTH);
    }
    SetRecordSource(RECORD_SOURCE_SIXTH);
}

void CHardware::InitSpdifReceiver()
{
    WriteGpio(GPIO_RECEIVER_SELECT, GPIO_RECEIVER_SELECT);
    KeStallExecutionProcessor(RESET_PULSE_STALL_US);
    WriteGpio(0, GPIO_RECEIVER_SELECT);
    KeStallExecutionProcessor(RESET_SETTLE_STALL_US);

    for (const RECEIVER_DEFAULT& reg : RECEIVER_DEFAULTS) {
        WriteReceiverRegister(reg.reg, reg.value, FALSE);
    }
}

// CHardware: one per card, the only code that touches the controller's ports.
//
// It keeps what the board cannot tell back: shadows of the GPIO outputs and of every
// converter value written, the clock and S/PDIF choices, which DMA channels streams
// run, and the board id read from the EEPROM. The miniports, the control device and
// the adapter's system thread read and set these fields directly; multi-step register
// sequences are bracketed by the adapter's Lock/Unlock.
#pragma once

#include "common/BoardModels.h"
#include "platform/kernel/Wdm.h"

class CAdapterCommon;

// ---- UpdateRegisterBits flags -------------------------------------------------
inline constexpr ULONG UPDATE_WIDTH_MASK = 0x0F; // register width 1, 2 or 4
inline constexpr ULONG UPDATE_SET = 0x10;        // set the bits (otherwise clear them)
inline constexpr ULONG UPDATE_TOGGLE_BACK = 0x20; // second write with the bits toggled back
inline constexpr ULONG UPDATE_LOCKED = 0x40;     // bracket by the adapter's Lock/Unlock

// ---- StartDma / StopDma arguments ------------------------------------------------
inline constexpr LONG DMA_NO_PARTNER = -1; // partner bits: no S/PDIF playback partner
inline constexpr LONG DMA_NO_STREAM = -1;  // stream index: the caller is not a stream

// ---- Stereo shadow words: low byte left, high byte right -----------------------
// Setter modes.
inline constexpr ULONG STEREO_SET_RIGHT = 0;
inline constexpr ULONG STEREO_SET_LEFT = 1; // any mode other than 0, 2 (and 3 for gains)
inline constexpr ULONG STEREO_SET_BOTH = 2;
inline constexpr ULONG RECORD_GAIN_REWRITE = 3; // SetRecordGain: keep the shadow, rewrite the ADC
// Getter sides.
inline constexpr ULONG STEREO_RIGHT_SIDE = 0;
inline constexpr ULONG STEREO_LEFT_SIDE = 1; // any non-zero side

// Output channels of the DAC.
enum OUT_CHANNEL : ULONG {
    OUT_FRONT = 0,
    OUT_REAR = 1,
    OUT_CENTER = 2,
    OUT_LFE = 3,
    OUT_BACK_SURROUND = 4,
    OUT_MASTER = 5,
};
inline constexpr ULONG OUT_CHANNEL_COUNT = 6;

// Analog inputs mixed by the AC'97 codec.
enum AC97_LINE : ULONG {
    AC97_LINE_CD = 0,
    AC97_LINE_AUX = 1,
    AC97_LINE_LINE = 2,
    AC97_LINE_MIC = 3,
};
inline constexpr ULONG AC97_LINE_COUNT = 4;

// Record sources (values of recordSource) and their gain slots.
enum RECORD_SOURCE : ULONG {
    RECORD_SOURCE_CD = 1,
    RECORD_SOURCE_LINE = 2,
    RECORD_SOURCE_AUX = 3,
    RECORD_SOURCE_MIC = 4,
    RECORD_SOURCE_SPDIF = 5,
    RECORD_SOURCE_SIXTH = 6,
};
inline constexpr ULONG RECORD_GAIN_COUNT = 5;

inline constexpr ULONG PEAK_METER_COUNT = 20;
inline constexpr ULONG RATE_SAMPLE_COUNT = 10;

// Values of clockSource: who drives the sample clock.
inline constexpr ULONG CLOCK_INTERNAL = 0;
inline constexpr ULONG CLOCK_SPDIF_IN = 1; // the S/PDIF input is the master

// Board ids read from the EEPROM.
inline constexpr USHORT SSID_71_MODEL = krv5::kHarbor71.boardId;
inline constexpr USHORT SSID_51_MODEL = krv5::kTundra51.boardId;

class CHardware
{
public:
    // ---- Register access, GPIO, EEPROM, DMA (Hardware.cpp) --------------------
    void WriteRegister(ULONG block, ULONG offset, ULONG value, ULONG width);
    ULONG ReadRegister(ULONG block, ULONG offset, ULONG width);
    void UpdateRegisterBits(ULONG block, ULONG offset, ULONG bits, ULONG flags);
    void WriteGpio(ULONG value, ULONG mask);
    // Takes the levels the lines hold now into the shadow.
    void ReadGpioLines();
    // STATUS_IO_TIMEOUT when the I2C port stays busy for 10 ms.
    NTSTATUS ReadEepromByte(UCHAR address, PUCHAR value);
    // channelBits: DMA_* bits; partnerBits: DMA_NO_PARTNER or DMA_SPDIF_PLAY;
    // streamIndex: the caller's DMA slot 0-3, or DMA_NO_STREAM.
    void StartDma(ULONG channelBits, LONG partnerBits, LONG streamIndex, BOOLEAN recordInterruptOnly);
    void StopDma(ULONG channelBits, LONG partnerBits, LONG streamIndex);
    void GetPeakMeters(ULONG meters[PEAK_METER_COUNT]);

    // ---- Converters (HardwareCodec.cpp) ----------------------------------------
    void SetSerialData(ULONG bit);
    void WriteCodecRegister(ULONG reg, ULONG value);
    void WriteReceiverRegister(ULONG reg, ULONG value, BOOLEAN addressOnly);
    void WriteAc97Register(ULONG reg, ULONG value);

    void SetOutVolume(ULONG channel, ULONG value, ULONG mode);
    void SetOutMute(ULONG channel, ULONG on);
    ULONG GetOutVolume(ULONG channel, ULONG side) const;
    void SetRecordGain(ULONG source, ULONG value, ULONG mode);
    ULONG GetRecordGain(ULONG source, ULONG side) const;
    void SetRecordSource(ULONG source);
    void SetAc97Volume(ULONG line, ULONG value, ULONG mode);
    void SetAc97Mute(ULONG line, ULONG on);
    ULONG GetAc97Volume(ULONG line, ULONG side) const;
    // Put back a whole saved shadow word and write it as the setters do (settings
    // loading, return to full power); they do not mark the settings dirty.
    void RestoreOutVolume(ULONG channel, USHORT word);
    void RestoreAc97Volume(ULONG line, USHORT word);
    void RestoreRecordGain(ULONG source, USHORT word);
    // Selects source again as it was, with gainSlot as the gain of a source that
    // keeps the slot it finds (the S/PDIF input).
    void RestoreRecordSource(ULONG source, ULONG gainSlot);

    // Reads the board id, then sets the controller defaults; fails only when the
    // EEPROM cannot be read.
    NTSTATUS InitController();
    void InitGpio();
    void InitAc97Codec();
    void InitDacCodec();
    void InitSpdifReceiver();

    // ---- Clock, sample rate, S/PDIF, routing (HardwareClock.cpp) ---------------
    NTSTATUS SetSampleRate(ULONG hz);
    static NTSTATUS IsSupportedSampleRate(ULONG hz);
    void SetClockSource(ULONG value);
    void SetSpdifConfig(ULONG value);
    void SetSpdifSource(ULONG value);
    void SetOut0Source(ULONG value);
    void SetFrontjack(ULONG value);
    void SetDigInSource(ULONG value);

    // ---- S/PDIF input rate measurement (HardwareRate.cpp) ----------------------
    // One step of the measurement (phase 1 opens a window, phase 0 closes it); the
    // system thread calls it twice per cycle.
    void PollExternalClock(ULONG phase);
    // The two phases. A window without a record stream runs the record channel on
    // the wave miniport's record DMA buffer: its allocated size in bytes and the low
    // 32 bits of its physical address.
    void OpenRateWindow(ULONG recordChannelBytes, ULONG recordChannelAddress);
    void CloseRateWindow();
    // A stream is about to run or the rate to change: the calibration gives the clock
    // back and does not count the current window.
    void YieldCalibrationRate();
    // The rate the current window measured: raw Hz while calibrating, else the
    // standard rate it matches, 0 for none, 1 for a silent input.
    ULONG MeasureRate();
    // Marks the outliers among the ten samples and averages the rest (1 if none).
    ULONG AverageRateSamples();

    // ---- State --------------------------------------------------------------------
    CAdapterCommon* adapter = nullptr;

    USHORT gpioLow = 0; // GPIO lines 0-15 as last written
    UCHAR gpioHigh = 0; // GPIO lines 16-23 as last written

    USHORT recordGain[RECORD_GAIN_COUNT] = {};
    UCHAR ac97Mute[AC97_LINE_COUNT] = {};
    USHORT ac97Volume[AC97_LINE_COUNT] = {};
    USHORT outVolume[OUT_CHANNEL_COUNT] = {};
    UCHAR outMute[OUT_CHANNEL_COUNT] = {};
    ULONG recordSource = RECORD_SOURCE_LINE;
    ULONG gainIndex = 2; // recordGain slot of the selected source

    // S/PDIF input rate measurement.
    BOOLEAN measuring = FALSE;
    BOOLEAN calibrating = TRUE;
    BOOLEAN recordWasRunning = FALSE;
    ULONG rateSamples[RATE_SAMPLE_COUNT] = {};
    ULONG sampleIndex = 0;
    ULONG startOffsetFrames = 0;
    ULONG recordBufferBytes = 0;
    ULONG savedRateCode = 0;
    ULONG calibrationFactor = 1000;
    ULONGLONG windowOpenedAt = 0; // kernel time the current window opened
    // The calibration's 44.1 kHz code is in the rate register in place of savedRateCode.
    BOOLEAN calibrationRateForced = FALSE;
    // A stream or a rate change came between the current window and its clock.
    BOOLEAN calibrationWindowSpoiled = FALSE;

    BOOLEAN spdifOutEnabled = FALSE;
    BOOLEAN passThroughActive = FALSE; // a stream owns the S/PDIF playback channel
    BOOLEAN recordFromSpdif = FALSE;   // record through the S/PDIF-input record channel
    BOOLEAN asioActive = FALSE;        // the ASIO service owns the DMA channels
    BOOLEAN sensauraEnable = FALSE;
    BOOLEAN rateLocked = FALSE;
    UCHAR stereoPairs = 0;
    USHORT ssid = 0;

    ULONG defaultRate = 44100;
    ULONG currentRate = 44100;
    ULONG externalRate = 0;
    ULONG spdifSource = 2;
    ULONG out0Source = 0;
    ULONG spdifConfig = 0;
    ULONG digInSource = 0;
    ULONG clockSource = CLOCK_INTERNAL; // CLOCK_INTERNAL or CLOCK_SPDIF_IN
    ULONG frontjack = 0;

    BOOLEAN recordRunning = FALSE;   // a stream started a record channel
    BOOLEAN playbackRunning = FALSE; // a stream started a playback channel
    ULONG interruptCount = 0;        // record interrupts in the current measuring window

private:
    PUCHAR PortAddress(ULONG block, ULONG offset) const;
    NTSTATUS WaitForI2cIdle();
    BOOLEAN PartnerStopsWith(LONG partnerBits, LONG streamIndex) const;
    BOOLEAN PartnerStartsWith(LONG partnerBits, LONG streamIndex) const;
    void SetRunningFlags(ULONG channelBits, LONG partnerBits, BOOLEAN running);

    void SendSerial(ULONG word, ULONG bitCount, ULONG chipSelect);
    void LatchAc97Byte(ULONG value, ULONG strobe);
    void PulseGpio(ULONG line, ULONG stallMicroseconds);
    void WriteOutVolume(ULONG channel);
    void WriteAc97Volume(ULONG line);
    void WriteRecordGain(); // the selected source's gain to the ADC
    void MarkSettingsDirty();

    ULONG FramesIntoHalfBuffer(ULONG bufferBytes);
    void StoreRateSample(ULONG reading);
    void ForceCalibrationRate();
    void RestoreRateCode();
    void FinishCalibration();
    void TakeAgreedRate();
};

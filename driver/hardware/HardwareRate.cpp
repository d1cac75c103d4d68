// CHardware: rate measurement of the S/PDIF input.
//
// The controller cannot report the rate of its S/PDIF input, so the system thread
// counts the frames the record channel moves during each 250 ms window. The first
// ten windows run from the internal clock at a forced 44.1 kHz and calibrate the
// frames-to-Hz factor against it, which takes the real window length (thread
// wake-up latency included) out of the measurement. After that, every group of four
// windows sets the external rate when three of them agree.
//
// The wake-up latency is not the same from window to window on a loaded machine:
// calibrating at one latency and measuring at another shifts every reading by
// their ratio, enough to miss the 4 % bands or land on a neighbouring rate. So
// each window's count is scaled to the thread's nominal 250 ms by the length the
// kernel clock saw, and the factor is left with the clock's own error.
//
// A calibration window counts frames at the forced 44.1 kHz, so it only counts
// while nothing else needs the clock: no window opens while a stream runs, and a
// stream starting or a rate set during a window gives the clock back at once and
// the window is not counted. Otherwise a sound played in the first seconds after
// start-up would skew the factor, and every later reading, for good.
#include "driver/hardware/Hardware.h"

#include "driver/adapter/AdapterCommon.h"
#include "driver/hardware/Envy24Registers.h"
#include "driver/wave/MiniportWave.h"

namespace {

constexpr UCHAR CALIBRATION_RATE_CODE = 8; // 44100 Hz
constexpr ULONG CALIBRATION_WINDOWS = RATE_SAMPLE_COUNT;
constexpr ULONG CALIBRATION_REFERENCE = 44982000;
constexpr ULONG CALIBRATION_MINIMUM_AVERAGE = 10000; // up to this no clock ran: keep the factor
constexpr ULONG RATE_FACTOR_DIVISOR = 50;

// The system thread's wait between opening and closing a window, 100 ns units.
constexpr ULONGLONG NOMINAL_WINDOW = 2500000;

constexpr ULONG GROUP_WINDOWS = 4;
constexpr ULONG GROUP_MAJORITY = 3;

// Readings at or below this are no signal at all.
constexpr ULONG SILENCE_LIMIT = 5000;
constexpr ULONG SILENT_INPUT = 1;
constexpr ULONG OUTLIER = 0xFFFFFFFF;
constexpr ULONG OUTLIER_NEIGHBOURS = 5; // more samples than this disagree: an outlier
constexpr ULONG NO_AVERAGE = 1;         // every sample was an outlier

// Record buffers hold stereo 32-bit frames; the channel interrupts every half buffer.
constexpr ULONG FRAME_BYTES = 8;

// Rates an S/PDIF transmitter sends, tried in this order, each accepted within 4 %.
constexpr ULONG STANDARD_RATES[] = {96000, 88200, 48000, 44100, 32000, 24000, 22050, 16000};

ULONG MatchStandardRate(ULONG raw)
{
    for (const ULONG rate : STANDARD_RATES) {
        if (rate * 96 / 100 <= raw && raw <= rate * 104 / 100) {
            return rate;
        }
    }
    return 0;
}

// Outside s ± 1 %, on unsigned values as the samples hold them.
bool OutsideBand(ULONG value, ULONG s)
{
    return value > s + s / 100 || value < s - s / 100;
}

} // namespace

// The windows count periods of the wave miniport's record buffer: nothing can be
// measured before the wave miniport exists.
void CHardware::PollExternalClock(ULONG phase)
{
    if (!adapter->GetWaveMiniport()) {
        return;
    }
    // Nothing to follow on the internal clock once the factor is known.
    if (clockSource == CLOCK_INTERNAL && !calibrating) {
        externalRate = 0;
        measuring = FALSE;
        return;
    }
    if (phase == 0) {
        CloseRateWindow();
        return;
    }
    // A window without a record stream runs the record channel on the miniport's
    // record buffer; without one there is nothing it could safely write to.
    CSampleDmaChannel* record = adapter->GetWaveMiniport()->GetDmaChannel(WAVE_SLOT_RECORD);
    const ULONG bytes = record ? record->AllocatedBufferSize() : 0;
    if (bytes == 0 && !recordRunning) {
        return;
    }
    OpenRateWindow(bytes, record ? record->PhysicalAddress().u.LowPart : 0);
}

void CHardware::OpenRateWindow(ULONG recordChannelBytes, ULONG recordChannelAddress)
{
    interruptCount = 0;
    measuring = TRUE;
    windowOpenedAt = KeQueryInterruptTime();

    if (calibrating) {
        if (playbackRunning || recordRunning) {
            measuring = FALSE;
            return;
        }
        calibrationWindowSpoiled = FALSE;
        if (!calibrationRateForced) {
            ForceCalibrationRate();
        }
    }

    // A running record stream is counted where it stands; otherwise the window runs
    // the record channel itself, from the start of the miniport's buffer.
    recordWasRunning = recordRunning;
    if (recordRunning) {
        startOffsetFrames = FramesIntoHalfBuffer(recordBufferBytes);
        return;
    }
    startOffsetFrames = 0;
    recordBufferBytes = recordChannelBytes;
    adapter->Lock();
    WriteRegister(MULTITRACK_BLOCK, MT_REC_ADDRESS, recordChannelAddress, 4);
    WriteRegister(MULTITRACK_BLOCK, MT_REC_LENGTH, recordChannelBytes / 4 - 1, 2);
    WriteRegister(MULTITRACK_BLOCK, MT_REC_PERIOD, recordChannelBytes / 8 - 1, 2);
    adapter->Unlock();
    StartDma(DMA_RECORD, DMA_NO_PARTNER, DMA_NO_STREAM, FALSE);
}

void CHardware::CloseRateWindow()
{
    if (!measuring) {
        return;
    }
    // A stream that started or stopped during the window moved the count. The
    // reading is taken before the window's channel stops: a stopped channel's
    // length register shows its programmed length, not where it stood.
    const BOOLEAN streamRuns = recordRunning;
    const BOOLEAN counted =
        streamRuns == recordWasRunning && !(calibrating && calibrationWindowSpoiled);
    const ULONG reading = counted ? MeasureRate() : 0;
    if (!streamRuns) {
        StopDma(DMA_RECORD, DMA_NO_PARTNER, DMA_NO_STREAM);
    }
    if (counted) {
        StoreRateSample(reading);
    }
    measuring = FALSE;
}

void CHardware::StoreRateSample(ULONG reading)
{
    // Only a calibration cut short by hand could leave the index past the end.
    if (sampleIndex >= RATE_SAMPLE_COUNT) {
        sampleIndex = 0;
    }
    rateSamples[sampleIndex] = reading;
    sampleIndex += 1;

    if (calibrating && sampleIndex == CALIBRATION_WINDOWS) {
        FinishCalibration();
    }
    if (sampleIndex == GROUP_WINDOWS && !calibrating) {
        sampleIndex = 0;
        TakeAgreedRate();
    }
}

void CHardware::ForceCalibrationRate()
{
    savedRateCode = ReadRegister(MULTITRACK_BLOCK, MT_RATE, 1);
    WriteRegister(MULTITRACK_BLOCK, MT_RATE, CALIBRATION_RATE_CODE, 1);
    calibrationRateForced = TRUE;
}

// The clock source may have been switched while calibrating: the restored code
// keeps the S/PDIF-master bit as it now stands, or the card would stay on the
// internal clock while the driver measures and reports the input.
void CHardware::RestoreRateCode()
{
    if (!calibrationRateForced) {
        return;
    }
    const ULONG master = clockSource != CLOCK_INTERNAL ? MT_RATE_SPDIF_MASTER : 0;
    WriteRegister(MULTITRACK_BLOCK, MT_RATE, (savedRateCode & ~ULONG(MT_RATE_SPDIF_MASTER)) | master, 1);
    calibrationRateForced = FALSE;
}

void CHardware::YieldCalibrationRate()
{
    if (!calibrating) {
        return;
    }
    RestoreRateCode();
    calibrationWindowSpoiled = TRUE;
}

void CHardware::FinishCalibration()
{
    const ULONG average = AverageRateSamples();
    sampleIndex = 0;
    RestoreRateCode();
    calibrating = FALSE;
    if (average > CALIBRATION_MINIMUM_AVERAGE) {
        calibrationFactor = CALIBRATION_REFERENCE / average;
    }
}

// The reading that most of the group's windows gave (the first such on a tie)
// counts when at least three of the four agree.
void CHardware::TakeAgreedRate()
{
    ULONG best = 0;
    ULONG bestCount = 0;
    for (ULONG i = 0; i < GROUP_WINDOWS; ++i) {
        ULONG count = 0;
        for (ULONG j = 0; j < GROUP_WINDOWS; ++j) {
            if (rateSamples[j] == rateSamples[i]) {
                ++count;
            }
        }
        if (count > bestCount) {
            best = i;
            bestCount = count;
        }
    }
    if (bestCount < GROUP_MAJORITY) {
        return;
    }
    externalRate = rateSamples[best];
    if (externalRate > SILENCE_LIMIT) {
        currentRate = externalRate;
    }
}

// Frames the record channel has moved into its current half buffer, from the words
// M+0x24 says are left in the pass.
ULONG CHardware::FramesIntoHalfBuffer(ULONG bufferBytes)
{
    const ULONG halfBytes = bufferBytes / 2;
    if (halfBytes == 0) {
        return 0;
    }
    const ULONG wordsLeft = ReadRegister(MULTITRACK_BLOCK, MT_REC_LENGTH, 2);
    const ULONG bytesIntoHalf = (bufferBytes - 4 - 4 * wordsLeft) % halfBytes;
    return static_cast<ULONG>(static_cast<LONG>(bytesIntoHalf) / static_cast<LONG>(FRAME_BYTES));
}

ULONG CHardware::MeasureRate()
{
    const ULONG bytes = recordBufferBytes;
    if (bytes == 0) {
        return 0;
    }
    const ULONG counted =
        interruptCount * (bytes / (2 * FRAME_BYTES)) + FramesIntoHalfBuffer(bytes) - startOffsetFrames;
    // The thread's wait makes a window at least nominal; one the kernel clock saw
    // shorter ran on a clock that did not follow the board's, and counts as nominal.
    const ULONGLONG length = KeQueryInterruptTime() - windowOpenedAt;
    const ULONG frames =
        length > NOMINAL_WINDOW ? static_cast<ULONG>(ULONGLONG(counted) * NOMINAL_WINDOW / length) : counted;
    const ULONG raw = frames * calibrationFactor / RATE_FACTOR_DIVISOR;

    const ULONG result = calibrating ? raw : MatchStandardRate(raw);
    if (raw <= SILENCE_LIMIT && result == 0) {
        return SILENT_INPUT;
    }
    return result;
}

// Marks as outliers the samples that lie outside ±1 % of more than five samples,
// compared with the samples as marked so far, and averages the others.
ULONG CHardware::AverageRateSamples()
{
    for (ULONG i = 0; i < RATE_SAMPLE_COUNT; ++i) {
        ULONG outside = 0;
        for (ULONG j = 0; j < RATE_SAMPLE_COUNT; ++j) {
            if (OutsideBand(rateSamples[i], rateSamples[j])) {
                ++outside;
            }
        }
        if (outside > OUTLIER_NEIGHBOURS) {
            rateSamples[i] = OUTLIER;
        }
    }

    ULONG sum = 0;
    ULONG kept = 0;
    for (const ULONG sample : rateSamples) {
        if (sample != OUTLIER) {
            sum += sample;
            ++kept;
        }
    }
    return kept ? sum / kept : NO_AVERAGE;
}

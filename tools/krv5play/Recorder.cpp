/*
 * Records a given number of seconds from a card's capture pin into a WAV file. The constructor
 * selects the record source and opens the pin at the requested format. Run queues reads, sets the
 * pin running and checks the card's clock rate before creating the file. It then repeatedly waits
 * for the oldest read, appends its bytes and queues more, keeping up to three reads outstanding. A
 * stop signal ends the loop with the file finished on what was recorded; a stalled card, a failed
 * read or a write error ends it with a Failure.
 */
#include "tools/krv5play/Recorder.h"

#include "tools/krv5play/ClockRate.h"
#include "audioclient/KsPin.h"
#include "audioclient/WaveFilter.h"
#include "tools/krv5play/Errors.h"
#include "tools/krv5play/Progress.h"
#include "tools/krv5play/RecordSource.h"
#include "tools/krv5play/StopSignal.h"
#include "tools/wavefile/WaveWriter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

namespace krv5play {

using audioclient::FindFilter;
using audioclient::KsPin;
using audioclient::kCapturePin;

using wavefile::WaveFormat;
using wavefile::WaveWriter;

namespace {

// Twenty reads a second make each read 50 ms of audio: 2400 frames at 48000 Hz.
constexpr uint32_t kReadsPerSecond = 20;
constexpr size_t kReadsInFlight = 3;
constexpr uint32_t kWaitSliceMs = 100;
// Each read asks for 50 ms of audio: a card that delivers none for this long has stopped.
constexpr auto kStallTimeout = std::chrono::seconds(5);

struct Read {
    std::vector<uint8_t> buffer;
    std::shared_ptr<transport::PendingCall> call;
};

class RecordSession {
public:
    RecordSession(const transport::CardAddress& address, unsigned card, const RecordOptions& options);
    void Run();

private:
    void SubmitReads();
    void FinishOldestRead();
    void FinishFile();
    void StartAtTheAskedRate();

    const RecordOptions& options_;
    unsigned card_;
    WaveFormat format_;
    uint64_t totalBytes_ = 0;
    uint64_t requestedBytes_ = 0;
    std::unique_ptr<RecordSource> source_;
    // Before the pin: the pin closes first, so no reply lands in a freed buffer.
    std::deque<Read> reads_;
    std::unique_ptr<KsPin> pin_;
    WaveWriter writer_;
    std::unique_ptr<Progress> progress_;
};

RecordSession::RecordSession(const transport::CardAddress& address, unsigned card, const RecordOptions& options)
    : options_(options), card_(card)
{
    format_.channels = options.channels;
    format_.bitsPerSample = options.bits;
    format_.sampleRate = options.rate;
    // The length rounds to the nearest frame and never falls below one frame. Zero seconds gives 1
    // frame, and 1.5 s at 44100 Hz gives 66150.
    const auto frames = static_cast<uint64_t>(std::llround(options.seconds * options.rate));
    totalBytes_ = std::max<uint64_t>(frames, 1) * format_.BlockAlign();
    const std::string wave = FindFilter(address, card, "Wave");
    // The source is switched before the pin opens. source_ is declared before pin_, so it is
    // destroyed after the pin and hands back the earlier source last.
    source_ = std::make_unique<RecordSource>(address, FindFilter(address, card, "Topology"), options.fromSpdif);
    pin_ = KsPin::Open(address, wave, kCapturePin, format_);
}

// The file is made only once the card runs at the rate its header will say.
void RecordSession::StartAtTheAskedRate()
{
    pin_->SetState(kswire::KSSTATE_RUN);
    // Checked after the pin runs and before the writer opens, so a rate mismatch creates no output
    // file.
    const uint32_t rate = CardClockRate(card_);
    if (rate != options_.rate) {
        throw Failure("the card's clock runs at " + std::to_string(rate) + " Hz (another stream, the rate lock or "
                      "the S/PDIF input holds it), not at the " + std::to_string(options_.rate) +
                      " Hz asked for; nothing recorded");
    }
    std::string error;
    if (!writer_.Open(options_.output, format_, &error)) {
        throw Failure(error);
    }
}

void RecordSession::SubmitReads()
{
    // The integer rate divided by 20, times block align: 48000 Hz 16-bit stereo gives 2400 * 4 =
    // 9600 bytes. The final read is shortened to what remains of totalBytes_.
    const uint64_t chunk = uint64_t{options_.rate / kReadsPerSecond} * format_.BlockAlign();
    while (reads_.size() < kReadsInFlight && requestedBytes_ < totalBytes_) {
        const uint64_t bytes = std::min(chunk, totalBytes_ - requestedBytes_);
        // The buffer lives in the deque element, which a deque keeps in place across emplace_back
        // and pop_front, so it stays valid while the overlapped read fills it.
        Read& read = reads_.emplace_back();
        read.buffer.resize(bytes);
        read.call = pin_->Read(read.buffer.data(), static_cast<uint32_t>(bytes));
        requestedBytes_ += bytes;
    }
}

void RecordSession::FinishOldestRead()
{
    Read& read = reads_.front();
    // The deadline belongs to this read only, so each completed read restarts the 5 s allowance.
    const auto deadline = std::chrono::steady_clock::now() + kStallTimeout;
    // A read that is already complete skips the loop, so the stop is checked before waiting as
    // well.
    ThrowIfStopped();
    while (!read.call->WaitFor(kWaitSliceMs)) {
        ThrowIfStopped();
        if (std::chrono::steady_clock::now() > deadline) {
            throw Failure("the card recorded nothing for 5 s (after " + std::to_string(writer_.Frames()) +
                          " frames)");
        }
        progress_->Update(writer_.Frames());
    }
    const transport::IoStatus status = read.call->Result();
    if (!status.Succeeded()) {
        throw Failure("the driver did not deliver the recording after " + std::to_string(writer_.Frames()) +
                      " frames (" + transport::FormatStatus(status.status) + ")");
    }
    std::string error;
    // The driver's byte count is capped at the buffer size, and a short read appends only the
    // bytes that came.
    const size_t bytes = std::min<size_t>(status.information, read.buffer.size());
    if (!writer_.Append(read.buffer.data(), bytes, &error)) {
        throw Failure(error);
    }
    reads_.pop_front();
}

void RecordSession::Run()
{
    // Bytes divided by block align gives back the frame count computed in the constructor.
    progress_ = std::make_unique<Progress>("recording " + options_.output, totalBytes_ / format_.BlockAlign(),
                                           format_.sampleRate);
    // Queued before the run so that the first frames recorded have a place to go.
    SubmitReads();
    StartAtTheAskedRate();
    // Only an Interrupted stop is handled here: the file is finished on the frames so far and the
    // exception goes on to the caller. Other failures pass through without FinishFile.
    try {
        while (!reads_.empty()) {
            FinishOldestRead();
            SubmitReads();
        }
    } catch (const Interrupted&) {
        progress_.reset();  // ends the progress line before the message
        FinishFile();
        std::fprintf(stderr, "krv5play: %s keeps the %llu frames recorded before the stop\n",
                     options_.output.c_str(), static_cast<unsigned long long>(writer_.Frames()));
        throw;
    }
    pin_->SetState(kswire::KSSTATE_STOP);
    progress_->Finish();
    FinishFile();
}

void RecordSession::FinishFile()
{
    std::string error;
    if (!writer_.Finish(&error)) {
        throw Failure(error);
    }
}

} // namespace

void Record(const transport::CardAddress& address, unsigned card, const RecordOptions& options)
{
    RecordSession(address, card, options).Run();
}

} // namespace krv5play

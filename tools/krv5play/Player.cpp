#include "tools/krv5play/Player.h"

#include "audioclient/KsPin.h"
#include "audioclient/WaveFilter.h"
#include "tools/krv5play/Errors.h"
#include "tools/krv5play/OutputTap.h"
#include "tools/krv5play/Progress.h"
#include "tools/krv5play/StopSignal.h"
#include "tools/wavefile/WaveFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

namespace krv5play {

using audioclient::FindFilter;
using audioclient::KsPin;
using audioclient::kRenderPin;

using wavefile::WaveFile;

namespace {

// Three writes of this many frames cover the largest buffer the driver gives a
// render stream, so the first buffer is filled with audio, not silence.
constexpr uint64_t kWriteFrames = 4096;
constexpr size_t kMinWritesInFlight = 3;
constexpr uint32_t kWaitSliceMs = 50;
// A card whose position does not move for this long has stopped playing.
constexpr auto kStallTimeout = std::chrono::seconds(5);

class PlaySession {
public:
    PlaySession(const transport::CardAddress& address, unsigned card, const PlayOptions& options);
    void Run();

private:
    void SubmitWrites();
    void WaitForOldestWrite();
    void WaitUntilPlayed();
    void CollectOutputs();
    // Collects, shows progress, counts underruns and fails when the position stood
    // still too long or a stop signal came.
    void Watch();
    void CountUnderruns(const KsPin::Position& position);
    void ReportUnderruns() const;

    const PlayOptions& options_;
    WaveFile file_;
    uint32_t blockAlign_ = 0;
    uint64_t totalBytes_ = 0;
    // The card host holds this much audio ahead of the card, so that a player held
    // up by a busy machine for less than the queue plays on without a gap.
    size_t writesInFlight_ = kMinWritesInFlight;
    uint64_t submittedBytes_ = 0;
    uint64_t doneBytes_ = 0;
    std::unique_ptr<transport::ControlClient> board_;
    std::vector<std::unique_ptr<OutputTap>> taps_;
    std::unique_ptr<KsPin> pin_;
    std::deque<std::shared_ptr<transport::PendingCall>> writes_;
    std::unique_ptr<Progress> progress_;
    uint64_t lastPlayed_ = 0;
    std::chrono::steady_clock::time_point lastMove_;
    // Silence the card played in the middle of the file because the audio did not
    // reach it in time: the hardware's position ran ahead of what was written.
    uint64_t silenceBytes_ = 0;
    unsigned underruns_ = 0;
    bool inUnderrun_ = false;
};

PlaySession::PlaySession(const transport::CardAddress& address, unsigned card, const PlayOptions& options)
    : options_(options)
{
    std::string error;
    if (!WaveFile::Load(options.input, &file_, &error)) {
        throw Failure(error);
    }
    blockAlign_ = file_.Format().BlockAlign();
    const double queuedFrames = options.queueSeconds * file_.Format().sampleRate;
    writesInFlight_ = std::max(kMinWritesInFlight, static_cast<size_t>(std::ceil(queuedFrames / kWriteFrames)));
    totalBytes_ = file_.Data().size();
    const std::string filter = FindFilter(address, card, "Wave");
    // Opened before any output file is made, so that a refused format leaves none.
    pin_ = KsPin::Open(address, filter, kRenderPin, file_.Format());
    if (!options.dacOutput.empty() || !options.spdifOutput.empty()) {
        board_ = transport::ControlClient::Connect(address, &error);
        if (!board_) {
            throw Failure(error);
        }
    }
    const uint32_t rate = file_.Format().sampleRate;
    if (!options.dacOutput.empty()) {
        taps_.push_back(std::make_unique<OutputTap>(*board_, card, OutputTap::Output::Dac, options.dacOutput, rate,
                                                    file_.Frames()));
    }
    if (!options.spdifOutput.empty()) {
        taps_.push_back(std::make_unique<OutputTap>(*board_, card, OutputTap::Output::Spdif, options.spdifOutput,
                                                     rate, file_.Frames()));
    }
}

void PlaySession::SubmitWrites()
{
    const uint64_t chunk = kWriteFrames * blockAlign_;
    while (writes_.size() < writesInFlight_ && submittedBytes_ < totalBytes_) {
        const uint64_t bytes = std::min(chunk, totalBytes_ - submittedBytes_);
        writes_.push_back(pin_->Write(file_.Data().data() + submittedBytes_, static_cast<uint32_t>(bytes)));
        submittedBytes_ += bytes;
    }
}

void PlaySession::WaitForOldestWrite()
{
    // A write the card takes at once never waits a slice: look for a stop here too.
    ThrowIfStopped();
    const std::shared_ptr<transport::PendingCall>& oldest = writes_.front();
    while (!oldest->WaitFor(kWaitSliceMs)) {
        Watch();
    }
    const transport::IoStatus status = oldest->Result();
    if (!status.Succeeded()) {
        throw Failure("the driver did not take the audio at byte " + std::to_string(doneBytes_) + " (" +
                      transport::FormatStatus(status.status) + ")");
    }
    doneBytes_ += status.information;
    writes_.pop_front();
}

void PlaySession::Watch()
{
    CollectOutputs();
    ThrowIfStopped();
    const KsPin::Position position = pin_->CurrentPosition();
    CountUnderruns(position);
    const uint64_t played = std::min(position.play - std::min(position.play, silenceBytes_), totalBytes_);
    const auto now = std::chrono::steady_clock::now();
    if (played != lastPlayed_) {
        lastPlayed_ = played;
        lastMove_ = now;
    } else if (now - lastMove_ > kStallTimeout) {
        throw Failure("the card stopped playing: its position stayed at byte " + std::to_string(played) + " of " +
                      std::to_string(totalBytes_) + " for 5 s");
    }
    progress_->Update(played / blockAlign_);
}

// Once the whole file is in the hardware buffer nothing can run short any more;
// before, the hardware playing past what was written is silence in the middle of
// the file (the card goes on with the audio where its position is then). Less
// than a frame is where the first frame starts, not a gap.
void PlaySession::CountUnderruns(const KsPin::Position& position)
{
    if (position.write >= totalBytes_) {
        return;
    }
    const uint64_t ahead = position.play > position.write ? position.play - position.write : 0;
    const bool growing = ahead >= silenceBytes_ + blockAlign_;
    if (growing && !inUnderrun_) {
        ++underruns_;
    }
    inUnderrun_ = growing;
    silenceBytes_ = std::max(silenceBytes_, ahead);
}

void PlaySession::ReportUnderruns() const
{
    if (underruns_ == 0) {
        return;
    }
    const double seconds = static_cast<double>(silenceBytes_ / blockAlign_) / file_.Format().sampleRate;
    std::fprintf(stderr, "krv5play: %u underrun(s): the audio did not reach the card in time, and it played %.3f s "
                         "of silence in the middle of %s\n",
                 underruns_, seconds, options_.input.c_str());
    if (options_.strict) {
        throw Failure("underruns in strict mode");
    }
}

void PlaySession::CollectOutputs()
{
    for (const auto& tap : taps_) {
        tap->Collect();
    }
}

// Every byte is in the hardware buffer once the writes are done; the card still
// has to play it out.
void PlaySession::WaitUntilPlayed()
{
    while (lastPlayed_ < totalBytes_) {
        Watch();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void PlaySession::Run()
{
    for (const auto& tap : taps_) {
        tap->Arm();
    }
    progress_ = std::make_unique<Progress>("playing " + options_.input, file_.Frames(), file_.Format().sampleRate);
    // Queued before the run so that the stream starts with audio in its buffer.
    SubmitWrites();
    pin_->SetState(kswire::KSSTATE_RUN);
    lastMove_ = std::chrono::steady_clock::now();
    while (!writes_.empty()) {
        WaitForOldestWrite();
        SubmitWrites();
    }
    WaitUntilPlayed();
    pin_->SetState(kswire::KSSTATE_STOP);
    progress_->Finish();
    for (const auto& tap : taps_) {
        tap->Finish();
    }
    ReportUnderruns();
}

} // namespace

void Play(const transport::CardAddress& address, unsigned card, const PlayOptions& options)
{
    PlaySession(address, card, options).Run();
}

} // namespace krv5play

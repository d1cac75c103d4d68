#include "tools/krv5play/Player.h"

#include "tools/krv5play/Errors.h"
#include "tools/krv5play/KsPin.h"
#include "tools/krv5play/OutputTap.h"
#include "tools/krv5play/Progress.h"
#include "tools/wavefile/WaveFile.h"
#include "tools/krv5play/WaveFilter.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

namespace krv5play {

using wavefile::WaveFile;

namespace {

// Three writes of this many frames cover the largest buffer the driver gives a
// render stream, so the first buffer is filled with audio, not silence.
constexpr uint64_t kWriteFrames = 4096;
constexpr size_t kWritesInFlight = 3;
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
    // Collects, shows progress and fails when the position stood still too long.
    void Watch();

    const PlayOptions& options_;
    WaveFile file_;
    uint32_t blockAlign_ = 0;
    uint64_t totalBytes_ = 0;
    uint64_t submittedBytes_ = 0;
    uint64_t doneBytes_ = 0;
    std::unique_ptr<transport::ControlClient> board_;
    std::vector<std::unique_ptr<OutputTap>> taps_;
    std::unique_ptr<KsPin> pin_;
    std::deque<std::shared_ptr<transport::PendingCall>> writes_;
    std::unique_ptr<Progress> progress_;
    uint64_t lastPlayed_ = 0;
    std::chrono::steady_clock::time_point lastMove_;
};

PlaySession::PlaySession(const transport::CardAddress& address, unsigned card, const PlayOptions& options)
    : options_(options)
{
    std::string error;
    if (!WaveFile::Load(options.input, &file_, &error)) {
        throw Failure(error);
    }
    blockAlign_ = file_.Format().BlockAlign();
    totalBytes_ = file_.Data().size();
    const std::string filter = FindFilter(address, card, "Wave");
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
    pin_ = KsPin::Open(address, filter, kRenderPin, file_.Format());
}

void PlaySession::SubmitWrites()
{
    const uint64_t chunk = kWriteFrames * blockAlign_;
    while (writes_.size() < kWritesInFlight && submittedBytes_ < totalBytes_) {
        const uint64_t bytes = std::min(chunk, totalBytes_ - submittedBytes_);
        writes_.push_back(pin_->Write(file_.Data().data() + submittedBytes_, static_cast<uint32_t>(bytes)));
        submittedBytes_ += bytes;
    }
}

void PlaySession::WaitForOldestWrite()
{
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
    const uint64_t played = std::min(pin_->PlayOffset(), totalBytes_);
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
    while (pin_->PlayOffset() < totalBytes_) {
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
}

} // namespace

void Play(const transport::CardAddress& address, unsigned card, const PlayOptions& options)
{
    PlaySession(address, card, options).Run();
}

} // namespace krv5play

#include "alsa/CardStream.h"

#include "audioclient/Failure.h"
#include "audioclient/WaveFilter.h"
#include "transport/ControlClient.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace krv5alsa {

using audioclient::Failure;
using audioclient::KsPin;

namespace {

// One write travels in one frame of the card host's protocol, well under its limit.
constexpr uint64_t kMaxWriteBytes = 256 * 1024;
// The card host serves a pin every 10 ms of the card's time; looking more often
// than every 2 ms shows nothing new.
constexpr uint64_t kMinTickMs = 2;
constexpr uint64_t kMaxTickMs = 10;

} // namespace

CardStream::CardStream(const transport::CardAddress& address, unsigned card, bool capture, uint32_t callTimeoutMs)
    : address_(address), capture_(capture), callTimeoutMs_(callTimeoutMs),
      filterPath_(audioclient::FindFilter(address, card, "Wave")), wakeup_(std::make_shared<Wakeup>())
{
}

CardStream::~CardStream() { Release(); }

KsPin& CardStream::Pin()
{
    if (!pin_) {
        throw Failure("the stream has no format yet");
    }
    return *pin_;
}

void CardStream::Configure(const StreamFormat& format, const StreamShape& shape)
{
    Release();
    wavefile::WaveFormat wave;
    wave.channels = format.channels;
    wave.bitsPerSample = format.bits;
    wave.sampleRate = format.rate;
    pin_ = KsPin::Open(address_, filterPath_, capture_ ? audioclient::kCapturePin : audioclient::kRenderPin, wave);
    pin_->SetCallTimeout(callTimeoutMs_);
    format_ = format;
    shape_ = shape;
    std::lock_guard lock(mutex_);
    error_.clear();
}

void CardStream::Release()
{
    if (!pin_) {
        return;
    }
    Stop();
    // Closing the pin cancels what it still had queued; the reads' buffers live on
    // in their calls until then.
    pin_.reset();
    writes_.clear();
    reads_.clear();
}

void CardStream::SetAvailMin(uint64_t frames)
{
    std::lock_guard lock(mutex_);
    availMin_ = std::max<uint64_t>(frames, 1);
}

void CardStream::FailWith(const std::string& error)
{
    {
        std::lock_guard lock(mutex_);
        if (error_.empty()) {
            error_ = error;
        }
    }
    wakeup_->Signal();
}

// ---- States --------------------------------------------------------------------------------
void CardStream::Prepare()
{
    Stop();
    // A lost card host does not come back by starting over: the application must
    // hear of it rather than retry for ever.
    const std::string lost = Error();
    if (!lost.empty()) {
        throw Failure(lost);
    }
    CancelQueued();
    writes_.clear();
    reads_.clear();
    queuedFrames_ = 0;
    taken_ = 0;
    std::lock_guard lock(mutex_);
    written_ = 0;
    played_ = 0;
    wakeup_->Clear();
}

void CardStream::Start()
{
    if (capture_) {
        // Queued before the run, so that the first frames recorded have a place to go.
        SubmitReads();
    }
    Pin().SetState(kswire::KSSTATE_RUN);
    running_ = true;
    if (!capture_) {
        StartWatcher();
    }
}

void CardStream::Stop()
{
    StopWatcher();
    if (!running_) {
        return;
    }
    running_ = false;
    try {
        // Stopping resets the card's position, so the next start counts from 0.
        Pin().SetState(kswire::KSSTATE_STOP);
    } catch (const Failure& failure) {
        FailWith(failure.what());
    }
}

void CardStream::Pause(bool enable)
{
    Pin().SetState(enable ? kswire::KSSTATE_PAUSE : kswire::KSSTATE_RUN);
}

// What the card host still holds for this stream would play (or fill) after the
// next start: a stopped stream gives it up.
void CardStream::CancelQueued()
{
    if (!pin_) {
        return;
    }
    for (const auto& write : writes_) {
        pin_->Cancel(*write);
    }
    for (const PendingRead& read : reads_) {
        pin_->Cancel(*read.call);
    }
}

// ---- Playback ------------------------------------------------------------------------------
void CardStream::Write(const uint8_t* frames, uint64_t count)
{
    ReapWrites();
    const uint64_t frameBytes = format_.FrameBytes();
    const uint64_t chunk = std::max<uint64_t>(kMaxWriteBytes / frameBytes, 1) * frameBytes;
    uint64_t bytes = count * frameBytes;
    while (bytes > 0) {
        const uint64_t part = std::min(bytes, chunk);
        writes_.push_back(Pin().Write(frames, static_cast<uint32_t>(part)));
        frames += part;
        bytes -= part;
    }
    std::lock_guard lock(mutex_);
    written_ += count;
}

// A write the card did not take is a lost stream; one cancelled by a stop is not.
void CardStream::ReapWrites()
{
    while (!writes_.empty() && writes_.front()->IsDone()) {
        const transport::IoStatus status = writes_.front()->Result();
        writes_.pop_front();
        if (!status.Succeeded() && status.status != transport::kStatusCancelled) {
            FailWith("the card did not take the audio (" + transport::FormatStatus(status.status) + ")");
        }
    }
}

namespace {

// Audio starts at the first whole frame the hardware reaches, so a position inside
// a frame has not played that frame yet: the count errs towards fewer frames.
uint64_t WholeFramesPlayed(uint64_t bytes, uint64_t frameBytes)
{
    return bytes < frameBytes - 1 ? 0 : (bytes - (frameBytes - 1)) / frameBytes;
}

} // namespace

PositionState CardStream::PlaybackPosition(bool draining, uint64_t* frames)
{
    ReapWrites();
    const KsPin::Position position = Pin().CurrentPosition();
    std::lock_guard lock(mutex_);
    if (!error_.empty()) {
        return PositionState::Lost;
    }
    played_ = WholeFramesPlayed(position.play, format_.FrameBytes());
    if (played_ > written_ && !draining) {
        return PositionState::Xrun;
    }
    *frames = std::min(played_, written_);
    return PositionState::Ok;
}

uint64_t CardStream::WatchTickMs() const
{
    const uint64_t halfPeriodMs = shape_.periodFrames * 1000 / 2 / std::max<uint32_t>(format_.rate, 1);
    return std::clamp(halfPeriodMs, kMinTickMs, kMaxTickMs);
}

void CardStream::StartWatcher()
{
    StopWatcher();
    {
        std::lock_guard lock(mutex_);
        watcherStop_ = false;
    }
    watcher_ = std::thread([this] { Watch(); });
}

void CardStream::StopWatcher()
{
    if (!watcher_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        watcherStop_ = true;
    }
    watcherWake_.notify_all();
    watcher_.join();
}

// Reads the card's position now and then and wakes the application once the card
// has played enough to leave it room (or played everything: drained, or an
// underrun to report). The ticks only choose when to look; what counts is the
// position the card reports.
void CardStream::Watch()
{
    const auto tick = std::chrono::milliseconds(WatchTickMs());
    const uint64_t frameBytes = format_.FrameBytes();
    std::unique_lock lock(mutex_);
    auto next = std::chrono::steady_clock::now();
    while (true) {
        next += tick;
        if (watcherWake_.wait_until(lock, next, [this] { return watcherStop_; })) {
            return;
        }
        lock.unlock();
        KsPin::Position position{};
        std::string failure;
        try {
            position = pin_->CurrentPosition();
        } catch (const Failure& error) {
            failure = error.what();
        }
        lock.lock();
        if (!failure.empty()) {
            lock.unlock();
            FailWith(failure);
            return;
        }
        played_ = std::max(played_, WholeFramesPlayed(position.play, frameBytes));
        if (played_ + shape_.bufferFrames >= written_ + availMin_) {
            wakeup_->Signal();
        }
        // A watcher held up does not make up the ticks it missed in a burst.
        next = std::max(next, std::chrono::steady_clock::now());
    }
}

// ---- Capture -------------------------------------------------------------------------------
// Keeps reads queued for every frame of the buffer the application has room for.
void CardStream::SubmitReads()
{
    const uint64_t frameBytes = format_.FrameBytes();
    const std::shared_ptr<Wakeup> wakeup = wakeup_;
    while (queuedFrames_ < shape_.bufferFrames) {
        const uint64_t frames = std::min(shape_.periodFrames, shape_.bufferFrames - queuedFrames_);
        auto buffer = std::make_shared<std::vector<uint8_t>>(frames * frameBytes);
        // The callback holds the buffer: the card host may fill it until the call is done,
        // even after the stream let go of it.
        auto call = Pin().Read(buffer->data(), static_cast<uint32_t>(buffer->size()),
                               [buffer, wakeup] { wakeup->Signal(); });
        reads_.push_back({buffer, call, 0});
        queuedFrames_ += frames;
    }
}

uint64_t CardStream::DeliveredFrames()
{
    const uint64_t frameBytes = format_.FrameBytes();
    uint64_t delivered = taken_;
    for (const PendingRead& read : reads_) {
        if (!read.call->IsDone()) {
            break;
        }
        const transport::IoStatus status = read.call->Result();
        if (!status.Succeeded()) {
            if (status.status != transport::kStatusCancelled) {
                FailWith("the card did not deliver the recording (" + transport::FormatStatus(status.status) + ")");
            }
            break;
        }
        const uint64_t bytes = std::min<uint64_t>(status.information, read.buffer->size());
        delivered += (bytes - read.takenBytes) / frameBytes;
    }
    return delivered;
}

uint64_t CardStream::Read(uint8_t* frames, uint64_t count)
{
    const uint64_t frameBytes = format_.FrameBytes();
    uint64_t copied = 0;
    while (copied < count && !reads_.empty() && reads_.front().call->IsDone()) {
        PendingRead& read = reads_.front();
        const transport::IoStatus status = read.call->Result();
        const uint64_t bytes = status.Succeeded() ? std::min<uint64_t>(status.information, read.buffer->size()) : 0;
        const uint64_t frames_here = std::min((bytes - read.takenBytes) / frameBytes, count - copied);
        std::memcpy(frames + copied * frameBytes, read.buffer->data() + read.takenBytes, frames_here * frameBytes);
        read.takenBytes += frames_here * frameBytes;
        copied += frames_here;
        if (read.takenBytes < bytes) {
            break;
        }
        queuedFrames_ -= read.buffer->size() / frameBytes;
        reads_.pop_front();
    }
    taken_ += copied;
    if (running_) {
        SubmitReads();
    }
    return copied;
}

PositionState CardStream::CapturePosition(uint64_t* frames)
{
    const KsPin::Position position = Pin().CurrentPosition();
    *frames = DeliveredFrames();
    std::lock_guard lock(mutex_);
    if (!error_.empty()) {
        return PositionState::Lost;
    }
    // More recorded than the buffer holds beyond what the application took: it fell
    // behind, and the card's audio no longer fits.
    const uint64_t recorded = position.play / format_.FrameBytes();
    return recorded > taken_ + shape_.bufferFrames ? PositionState::Xrun : PositionState::Ok;
}

// ---- For the application ---------------------------------------------------------------------
PositionState CardStream::Position(bool draining, uint64_t* frames)
{
    try {
        return capture_ ? CapturePosition(frames) : PlaybackPosition(draining, frames);
    } catch (const Failure& failure) {
        FailWith(failure.what());
        return PositionState::Lost;
    }
}

PositionState CardStream::Delay(int64_t* frames)
{
    uint64_t position = 0;
    const PositionState state = Position(true, &position);
    if (state == PositionState::Lost) {
        return state;
    }
    std::lock_guard lock(mutex_);
    if (capture_) {
        *frames = static_cast<int64_t>(position - taken_);
    } else {
        *frames = static_cast<int64_t>(written_ - std::min(written_, played_));
    }
    return state;
}

bool CardStream::ConsumeWake()
{
    wakeup_->Clear();
    uint64_t position = 0;
    const PositionState state = Position(false, &position);
    if (state != PositionState::Ok) {
        return true;
    }
    std::lock_guard lock(mutex_);
    const uint64_t avail = capture_ ? position - taken_ : position + shape_.bufferFrames - written_;
    return avail >= availMin_;
}

std::string CardStream::Error()
{
    std::lock_guard lock(mutex_);
    return error_;
}

} // namespace krv5alsa

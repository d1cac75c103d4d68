// One ALSA stream on the card: the wave filter's render or capture pin, opened
// over the card host with the stream's format. The card's clock is the stream's
// clock: the position is the one the card reports, and the application is woken
// when the card has played or recorded enough, never by a timer of its own.
//
// Positions are frames counted from Prepare. Playback: frames written, frames the
// card has played. Capture: frames the card delivered into the reads queued here,
// frames the application has taken.
#pragma once

#include "alsa/Wakeup.h"
#include "audioclient/KsPin.h"
#include "transport/CardAddress.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace krv5alsa {

struct StreamFormat {
    uint16_t channels = 0;
    uint16_t bits = 0;
    uint32_t rate = 0;

    uint32_t FrameBytes() const { return uint32_t{channels} * (bits / 8u); }
};

struct StreamShape {
    uint64_t periodFrames = 0;
    uint64_t bufferFrames = 0;
};

// What the card's position says about the stream.
enum class PositionState {
    Ok,
    Xrun,  // playback: the card ran out of audio; capture: the application fell a buffer behind
    Lost,  // the card host or the pin failed; Error() says why
};

class CardStream {
public:
    // Finds the card's wave filter; Failure when the card host cannot be reached or
    // has no such card.
    CardStream(const transport::CardAddress& address, unsigned card, bool capture, uint32_t callTimeoutMs);
    ~CardStream();
    CardStream(const CardStream&) = delete;
    CardStream& operator=(const CardStream&) = delete;

    bool Capture() const { return capture_; }
    // Opens the pin with this format (closing an earlier one); Failure, with the
    // driver's reason, when it refuses.
    void Configure(const StreamFormat& format, const StreamShape& shape);
    void Release();
    // The application wants to be woken once this many frames are available.
    void SetAvailMin(uint64_t frames);

    // Drops what is queued and counts from 0 again; Failure once the stream is lost.
    void Prepare();
    void Start();
    void Stop();
    void Pause(bool enable);

    // Playback: queues whole frames for the card (they travel at once).
    void Write(const uint8_t* frames, uint64_t count);
    // Capture: copies up to count recorded frames; returns how many.
    uint64_t Read(uint8_t* frames, uint64_t count);

    // Playback: frames played, at most those written when draining (the card then
    // plays silence past the end, which is no underrun). Capture: frames delivered.
    PositionState Position(bool draining, uint64_t* frames);
    // Frames between the application and the converters (delay).
    PositionState Delay(int64_t* frames);
    // Clears the wake-up; true when the application may go on (enough room or
    // audio, or an xrun or a failure to learn about).
    bool ConsumeWake();

    int PollFd() const { return wakeup_->Fd(); }
    // Why the stream was lost; empty while it is not.
    std::string Error();

private:
    struct PendingRead {
        std::shared_ptr<std::vector<uint8_t>> buffer;
        std::shared_ptr<transport::PendingCall> call;
        uint64_t takenBytes = 0;
    };

    audioclient::KsPin& Pin();
    void CancelQueued();
    void FailWith(const std::string& error);

    // Playback.
    void ReapWrites();
    PositionState PlaybackPosition(bool draining, uint64_t* frames);
    void StartWatcher();
    void StopWatcher();
    void Watch();
    uint64_t WatchTickMs() const;

    // Capture.
    void SubmitReads();
    uint64_t DeliveredFrames();
    PositionState CapturePosition(uint64_t* frames);

    const transport::CardAddress address_;
    const bool capture_;
    const uint32_t callTimeoutMs_;
    const std::string filterPath_;
    std::shared_ptr<Wakeup> wakeup_;

    StreamFormat format_;
    StreamShape shape_;
    std::unique_ptr<audioclient::KsPin> pin_;
    bool running_ = false;
    std::string error_;

    std::mutex mutex_;  // what the watcher shares: the counters and the wake threshold
    uint64_t availMin_ = 1;
    uint64_t written_ = 0;  // playback: frames sent since Prepare
    uint64_t played_ = 0;   // playback: the card's last reported position, in frames
    std::deque<std::shared_ptr<transport::PendingCall>> writes_;

    std::deque<PendingRead> reads_;
    uint64_t queuedFrames_ = 0;  // capture: frames the reads in reads_ hold or wait for
    uint64_t taken_ = 0;         // capture: frames the application took since Prepare

    std::thread watcher_;
    std::condition_variable watcherWake_;
    bool watcherStop_ = false;
};

} // namespace krv5alsa

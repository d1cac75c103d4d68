// CStreamEngine: the wave-cyclic port's copy loop between requests and the DMA buffer.
#include "platform/portcls/src/StreamEngine.h"

#include "platform/kernel/KeTime.h"

namespace portcls::detail {

namespace {

ULONGLONG Smaller(ULONGLONG a, ULONGLONG b) { return a < b ? a : b; }
ULONGLONG Larger(ULONGLONG a, ULONGLONG b) { return a > b ? a : b; }

// A lap is counted from (1 - 1/kLapTolerance) of a buffer's time unaccounted for.
constexpr ULONGLONG kLapTolerance = 8;

}  // namespace

CStreamEngine::CStreamEngine(PMINIPORTWAVECYCLICSTREAM stream, PDMACHANNEL channel, bool capture,
                             ULONG blockAlign, IStreamTransfers& transfers)
    : stream_(stream), channel_(channel), capture_(capture), blockAlign_(blockAlign ? blockAlign : 1),
      transfers_(transfers)
{
}

void CStreamEngine::Prepare()
{
    if (prepared_) {
        // A resume: the hardware stood still while paused, so that time is no lap.
        lastTime_ = KeQueryInterruptTime();
        return;
    }
    buffer_ = static_cast<UCHAR*>(channel_->SystemAddress());
    bufferBytes_ = channel_->BufferSize();
    ULONG position = 0;
    if (!buffer_ || bufferBytes_ < blockAlign_ || !ReadPosition(&position)) {
        return;  // nothing to stream into: Service stays idle, the next Prepare tries again
    }
    origin_ = position - position % blockAlign_;
    skew_ = position - origin_;
    bufferTime_ = Duration(bufferBytes_);
    lastPosition_ = position;
    lastTime_ = KeQueryInterruptTime();
    hardware_ = skew_;
    engine_ = FrameCeiling(skew_);
    filled_ = engine_;
    prepared_ = true;
    if (capture_) {
        return;
    }
    // The frame the hardware starts inside holds nothing of the client's.
    SilenceRange(0, engine_);
    Render();
}

void CStreamEngine::Started()
{
    if (prepared_) {
        lastTime_ = KeQueryInterruptTime();
    }
}

void CStreamEngine::Service()
{
    ULONG position = 0;
    if (!prepared_ || !ReadPosition(&position)) {
        return;
    }
    ULONGLONG laps = 0;
    hardware_ += Advance(position, &laps);
    if (capture_) {
        Capture(laps != 0);
        return;
    }
    if (laps) {
        ++underruns_;
    }
    Render();
}

void CStreamEngine::Reset()
{
    prepared_ = false;
    buffer_ = nullptr;
    bufferBytes_ = 0;
    origin_ = 0;
    skew_ = 0;
    bufferTime_ = 0;
    lastPosition_ = 0;
    lastTime_ = 0;
    hardware_ = 0;
    engine_ = 0;
    filled_ = 0;
    moved_ = 0;
    underruns_ = 0;
    overruns_ = 0;
}

ULONGLONG CStreamEngine::PlayOffset() const { return hardware_ - skew_; }

ULONGLONG CStreamEngine::WriteOffset() const { return moved_; }

ULONG CStreamEngine::Underruns() const { return underruns_; }

ULONG CStreamEngine::Overruns() const { return overruns_; }

// ---- Positions -----------------------------------------------------------------------------
bool CStreamEngine::ReadPosition(ULONG* position) const
{
    if (!NT_SUCCESS(stream_->GetPosition(position))) {
        return false;
    }
    if (bufferBytes_) {
        *position %= bufferBytes_;
    }
    return true;
}

// The position alone cannot tell a step of s bytes from one of s plus whole buffers;
// the time since the last call can. A position that did not move at all means a
// stream that is not running (paused), never a lap. The position may be read a
// little behind the clock (a position register updated late, a clock read after a
// delay), so a lap is counted only when the time unaccounted for nearly makes up a
// whole buffer: a buffer lost in a false lap is worse than a late one missed.
ULONGLONG CStreamEngine::Advance(ULONG position, ULONGLONG* laps)
{
    const ULONGLONG now = KeQueryInterruptTime();
    const ULONG step = (position + bufferBytes_ - lastPosition_) % bufferBytes_;
    *laps = 0;
    if (step != 0 && bufferTime_ > 0) {
        const ULONGLONG elapsed = now - lastTime_;
        const ULONGLONG stepTime = ULONGLONG(Duration(step));
        if (elapsed > stepTime) {
            const ULONGLONG unaccounted = elapsed - stepTime;
            *laps = (unaccounted + ULONGLONG(bufferTime_) / kLapTolerance) / ULONGLONG(bufferTime_);
        }
    }
    lastPosition_ = position;
    lastTime_ = now;
    return step + *laps * bufferBytes_;
}

LONGLONG CStreamEngine::Duration(ULONGLONG bytes) const
{
    LONGLONG time = LONGLONG(bytes);
    if (!NT_SUCCESS(stream_->NormalizePhysicalPosition(&time)) || time < 0) {
        return 0;
    }
    return time;
}

// ---- Render --------------------------------------------------------------------------------
// The buffer may hold what the hardware plays up to one buffer past its position, in
// whole frames: client audio continues where the last ended, or (after the queue ran
// dry, or a lap) at the next frame the hardware reaches; the rest is silence.
void CStreamEngine::Render()
{
    const ULONGLONG start = Larger(engine_, FrameCeiling(hardware_));
    const ULONGLONG end = FrameFloor(hardware_ + bufferBytes_);
    if (start < end) {
        const ULONGLONG written = MoveQueued(start, end);
        if (written > start) {
            engine_ = written;
        }
        // What lies between the audio and what was filled before is silence already.
        SilenceRange(Larger(written, filled_), end);
    }
    filled_ = Larger(filled_, end);
}

void CStreamEngine::SilenceRange(ULONGLONG from, ULONGLONG to)
{
    while (from < to) {
        const ULONG count = ContiguousAt(from, ULONG(to - from));
        stream_->Silence(At(from), count);
        from += count;
    }
}

void CStreamEngine::CopyIn(ULONGLONG x, const UCHAR* source, ULONG count)
{
    while (count) {
        const ULONG part = ContiguousAt(x, count);
        channel_->CopyTo(At(x), const_cast<UCHAR*>(source), part);
        x += part;
        source += part;
        count -= part;
    }
}

// ---- Capture -------------------------------------------------------------------------------
// Whole recorded frames between what was read and the position go to the queue; what
// the hardware has recorded over (more than a buffer unread) is dropped, oldest first.
void CStreamEngine::Capture(bool lapped)
{
    const ULONGLONG oldest =
        hardware_ > bufferBytes_ ? FrameCeiling(hardware_ - bufferBytes_) : FrameCeiling(skew_);
    if (lapped || engine_ < oldest) {
        ++overruns_;
        engine_ = Larger(engine_, oldest);
    }
    engine_ = MoveQueued(engine_, FrameFloor(hardware_));
}

void CStreamEngine::CopyOut(ULONGLONG x, UCHAR* destination, ULONG count)
{
    while (count) {
        const ULONG part = ContiguousAt(x, count);
        channel_->CopyFrom(destination, At(x), part);
        x += part;
        destination += part;
        count -= part;
    }
}

// ---- Requests ------------------------------------------------------------------------------
// Moves whole frames between the queued requests and coordinates from..to, oldest
// request first; returns the coordinate after the last byte moved.
ULONGLONG CStreamEngine::MoveQueued(ULONGLONG from, ULONGLONG to)
{
    ULONGLONG x = from;
    while (to > x && to - x >= blockAlign_) {
        StreamTransfer* const t = transfers_.Head();
        if (!t) {
            break;
        }
        if (t->done < t->length) {
            const ULONG count = ULONG(FrameFloor(Smaller(t->length - t->done, to - x)));
            if (count == 0) {
                break;  // less than a frame left: the pin queues whole frames only
            }
            if (capture_) {
                CopyOut(x, t->data + t->done, count);
            } else {
                CopyIn(x, t->data + t->done, count);
            }
            t->done += count;
            x += count;
            moved_ += count;
        }
        if (t->done >= t->length) {
            transfers_.Finish(t);
        }
    }
    return x;
}

// ---- Buffer addresses ------------------------------------------------------------------------
UCHAR* CStreamEngine::At(ULONGLONG x) const { return buffer_ + (origin_ + x % bufferBytes_) % bufferBytes_; }

// How much of count bytes from coordinate x fits before the buffer wraps.
ULONG CStreamEngine::ContiguousAt(ULONGLONG x, ULONG count) const
{
    const ULONG offset = ULONG((origin_ + x % bufferBytes_) % bufferBytes_);
    return ULONG(Smaller(count, bufferBytes_ - offset));
}

}  // namespace portcls::detail

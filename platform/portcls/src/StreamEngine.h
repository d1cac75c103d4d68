// The wave-cyclic port's stream engine: moves client audio between a pin's queued
// requests and the cyclic DMA buffer of the miniport's stream, through the
// miniport's DMA channel, as far as the stream's position allows.
#pragma once

#include "platform/portcls/PortCls.h"

namespace portcls::detail {

// One client request's audio: a write (render) or read (capture) buffer.
struct StreamTransfer {
    UCHAR* data;
    ULONG length;  // bytes, whole frames
    ULONG done;    // bytes moved so far
};

// The pin's queue of requests, oldest first. The engine is called with the pin's lock held
// (at DISPATCH_LEVEL possibly), so these must not block or call back into the engine.
class IStreamTransfers {
public:
    virtual StreamTransfer* Head() = 0;          // oldest unfinished request, or null
    virtual void Finish(StreamTransfer* t) = 0;  // t->done == t->length: the pin completes it (later, outside its lock)
protected:
    ~IStreamTransfers() = default;
};

// Moves client audio between the queued requests and a wave-cyclic stream's cyclic DMA buffer
// through the miniport's DMA channel (CopyTo / CopyFrom, in client units), as far as the
// stream's position (IMiniportWaveCyclicStream::GetPosition, client bytes within the buffer) allows.
//
// Internally every byte of the stream has a coordinate counted from the frame where the
// stream started (Prepare); coordinate x lives at buffer offset (origin + x) mod BufferSize().
// The buffer holds whole frames, so frame boundaries of coordinates are those of the buffer.
//
// A position alone cannot show that the hardware went round the buffer more than once
// between two calls; the kernel clock against the stream's NormalizePhysicalPosition can.
// So Service belongs to a running stream: a position that has not moved is read as a
// pause, but time spent paused after some movement would be read as laps.
class CStreamEngine {
public:
    CStreamEngine(PMINIPORTWAVECYCLICSTREAM stream, PDMACHANNEL channel, bool capture, ULONG blockAlign,
                  IStreamTransfers& transfers);
    CStreamEngine(const CStreamEngine&) = delete;
    CStreamEngine& operator=(const CStreamEngine&) = delete;

    // Before the stream first runs (pause -> run): render fills the whole buffer from the queue
    // (Silence for what the queue lacks), capture starts reading at the current position.
    // Called again on a resume, it only restarts the clock (the hardware stood still meanwhile).
    void Prepare();
    // Once the hardware runs (the stream's SetState(KSSTATE_RUN) returned): laps are timed
    // from here, since starting the hardware may take a while after Prepare.
    void Started();
    // At each notification (service group DPC) and whenever a request is queued: render copies
    // queued audio into the part of the buffer the hardware has played since the last call and
    // silences what the queue cannot fill (a buffer that wraps is never replayed as stale audio);
    // capture copies what the hardware has recorded since the last call into the queued requests.
    void Service();
    // At stop: forget positions; the next Prepare starts over at the buffer's position.
    void Reset();
    // Totals since the last Reset, in client bytes (KSAUDIO_POSITION: play = bytes the hardware
    // has played or recorded, write = bytes of client audio taken into or out of the buffer).
    ULONGLONG PlayOffset() const;
    ULONGLONG WriteOffset() const;
    // Render: times since the last Reset that the position ran a whole buffer or more
    // between two calls (a late notification). The hardware played whatever the buffer
    // held meanwhile; the engine then refills from the position instead of letting the
    // rest of the buffer play a second time.
    ULONG Underruns() const;
    // Capture: times since the last Reset that recorded audio was lost before it was
    // read (a late notification, or no request queued for a whole buffer); the oldest
    // part is dropped.
    ULONG Overruns() const;

private:
    bool ReadPosition(ULONG* position) const;
    // Bytes the hardware moved since the last call: the step between the positions
    // plus the whole buffers the kernel clock says the position has lapped (*laps).
    ULONGLONG Advance(ULONG position, ULONGLONG* laps);
    LONGLONG Duration(ULONGLONG bytes) const;  // 100-ns units, or 0 when unknown

    void Render();
    void Capture(bool lapped);
    ULONGLONG MoveQueued(ULONGLONG from, ULONGLONG to);
    void SilenceRange(ULONGLONG from, ULONGLONG to);

    // Client bytes at coordinate x: count must not pass the buffer twice.
    void CopyIn(ULONGLONG x, const UCHAR* source, ULONG count);
    void CopyOut(ULONGLONG x, UCHAR* destination, ULONG count);
    UCHAR* At(ULONGLONG x) const;
    ULONG ContiguousAt(ULONGLONG x, ULONG count) const;

    ULONGLONG FrameFloor(ULONGLONG x) const { return x - x % blockAlign_; }
    ULONGLONG FrameCeiling(ULONGLONG x) const { return FrameFloor(x + blockAlign_ - 1); }

    PMINIPORTWAVECYCLICSTREAM stream_;
    PDMACHANNEL channel_;
    const bool capture_;
    const ULONG blockAlign_;
    IStreamTransfers& transfers_;

    bool prepared_ = false;
    UCHAR* buffer_ = nullptr;   // SystemAddress() at Prepare
    ULONG bufferBytes_ = 0;     // BufferSize() at Prepare, whole frames
    ULONG origin_ = 0;          // buffer offset of coordinate 0
    ULONG skew_ = 0;            // coordinate of the position at Prepare (within the first frame)
    LONGLONG bufferTime_ = 0;   // Duration(bufferBytes_)
    ULONG lastPosition_ = 0;
    ULONGLONG lastTime_ = 0;
    ULONGLONG hardware_ = 0;    // coordinate of the hardware position
    ULONGLONG engine_ = 0;      // render: end of client audio written; capture: end of what was read
    ULONGLONG filled_ = 0;      // render: end of what the buffer holds for the hardware (audio or silence)
    ULONGLONG moved_ = 0;       // client bytes taken into or out of the buffer
    ULONG underruns_ = 0;
    ULONG overruns_ = 0;
};

}  // namespace portcls::detail

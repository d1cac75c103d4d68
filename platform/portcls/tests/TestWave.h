// A wave-cyclic miniport for the port's tests: render pin 0 (two PCM ranges), a
// bridge pin 1, capture pin 2; its streams run over plain memory whose position
// the test sets. What the port asked of it is recorded in State().
#pragma once

#include "platform/portcls/PortCls.h"

#include <functional>
#include <memory>
#include <vector>

namespace testwave {

inline constexpr ULONG kRenderPin = 0;
inline constexpr ULONG kBridgePin = 1;
inline constexpr ULONG kCapturePin = 2;
// Instances: render 2 over all filters and 1 per filter; capture 1 and 1.
inline constexpr ULONG kRenderGlobal = 2;
inline constexpr ULONG kBufferBytes = 64;

// One stream the port opened, shared with the test.
struct StreamRecord {
    ULONG pin = 0;
    bool capture = false;
    std::vector<KSSTATE> states;          // SetState calls, in order
    std::vector<ULONG> notificationMs;    // SetNotificationFreq calls
    ULONG position = 0;                   // what GetPosition reports (client bytes)
    std::vector<UCHAR> buffer = std::vector<UCHAR>(kBufferBytes, 0xEE);
    PSERVICEGROUP group = nullptr;        // valid while the stream lives
    bool released = false;                // the port released the stream
    LONGLONG ticksPerByte = 0;            // NormalizePhysicalPosition's factor; 0: not implemented
    ULONGLONG runTakesTicks = 0;          // kernel time SetState(KSSTATE_RUN) takes
};

using Intersection = std::function<NTSTATUS(ULONG pinId, const KSDATARANGE_AUDIO& client,
                                            const KSDATARANGE_AUDIO& own, ULONG outputLength, PVOID result,
                                            PULONG resultLength)>;

struct Behaviour {
    NTSTATUS newStreamResult = STATUS_SUCCESS;
    // Null: STATUS_NOT_IMPLEMENTED (the port's default intersection).
    Intersection intersection;
    std::vector<std::shared_ptr<StreamRecord>> streams;
};

// Reset by NewWaveMiniport.
Behaviour& State();

NTSTATUS NewWaveMiniport(PUNKNOWN* unknown);

}  // namespace testwave

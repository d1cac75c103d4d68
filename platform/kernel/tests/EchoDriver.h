// A small driver for the I/O manager tests: one named device with a link, and
// control codes that exercise buffered, neither and pending requests.
#pragma once

#include "platform/kernel/Wdm.h"

namespace echo {

inline constexpr ULONG kDeviceType = 0x8123;
// Buffered: the reply is the input reversed; Information = input length.
inline constexpr ULONG kReverse = CTL_CODE(kDeviceType, 0x800, METHOD_BUFFERED, FILE_ANY_ACCESS);
// Buffered: writes a 4-byte reply word 0xE000000D and fails with STATUS_INVALID_PARAMETER.
inline constexpr ULONG kFailWithReply = CTL_CODE(kDeviceType, 0x801, METHOD_BUFFERED, FILE_ANY_ACCESS);
// Buffered: replies with the system buffer's address and the lengths the driver saw.
inline constexpr ULONG kDescribe = CTL_CODE(kDeviceType, 0x802, METHOD_BUFFERED, FILE_ANY_ACCESS);
// Neither: replies with Type3InputBuffer and UserBuffer written to the user buffer.
inline constexpr ULONG kNeither = CTL_CODE(kDeviceType, 0x803, METHOD_NEITHER, FILE_ANY_ACCESS);
// Buffered: pends the request (cancelable) until CompletePending.
inline constexpr ULONG kPend = CTL_CODE(kDeviceType, 0x804, METHOD_BUFFERED, FILE_ANY_ACCESS);
// Buffered: pends the request; cancelling it only hands it over, and
// CompleteCancelled completes it later (as a driver whose hardware must finish first).
inline constexpr ULONG kPendSlowCancel = CTL_CODE(kDeviceType, 0x805, METHOD_BUFFERED, FILE_ANY_ACCESS);

// The device extension: requests the device has served.
struct Extension {
    ULONG requests;
};

struct Description {
    ULONG_PTR systemBuffer;
    ULONG inputLength;
    ULONG outputLength;
    ULONG firstInputWord;
};

NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath);

// Completes the pending request with the given status and one reply word.
bool CompletePending(NTSTATUS status, ULONG replyWord);
// Completes with STATUS_CANCELLED a kPendSlowCancel request whose cancel routine ran.
bool CompleteCancelled();
// Runs (when set) inside kPend's dispatch just before it sets its cancel routine,
// where another thread may cancel the request.
void SetBeforeCancelRoutine(void (*hook)(PIRP irp));
// The FileName the last create saw.
const UNICODE_STRING& LastCreateName();

}  // namespace echo

// The x86 form: an exception registration record on the thread's list (fs:[0]),
// whose handler unwinds the frames below it and jumps back into KrvGuardedCall.
#include "GuardedCall.h"

#include <intrin.h>

namespace {

// The platform's record layout: the list link, then the handler.
struct EXCEPTION_REGISTRATION {
    EXCEPTION_REGISTRATION* next;
    PVOID handler;
};

// The registration first, so that the establisher frame the dispatcher passes is
// the whole guard.
struct GUARD_FRAME {
    EXCEPTION_REGISTRATION registration;
    PVOID resume[5]; // __builtin_setjmp's buffer
    volatile NTSTATUS code;
};

constexpr ULONG EXCEPTION_UNWINDING_FLAGS = 0x2 | 0x4; // unwinding, exit unwind
constexpr int EXCEPTION_CONTINUE_SEARCH_DISPOSITION = 1;

} // namespace

extern "C" NTSYSAPI VOID NTAPI RtlUnwind(PVOID targetFrame, PVOID targetIp, PEXCEPTION_RECORD exceptionRecord,
                                         PVOID returnValue);

extern "C" int __cdecl KrvGuardHandler(PEXCEPTION_RECORD record, PVOID establisherFrame, PVOID, PVOID)
{
    if (record->ExceptionFlags & EXCEPTION_UNWINDING_FLAGS) {
        return EXCEPTION_CONTINUE_SEARCH_DISPOSITION;
    }
    auto* guard = static_cast<GUARD_FRAME*>(establisherFrame);
    guard->code = record->ExceptionCode;
    // Runs the unwind handlers of every frame below ours (the dispatcher's own
    // included) and leaves ours first on the list; then ours goes too.
    RtlUnwind(establisherFrame, nullptr, record, nullptr);
    __writefsdword(0, reinterpret_cast<ULONG_PTR>(guard->registration.next));
    __builtin_longjmp(guard->resume, 1);
}

extern "C" NTSTATUS KrvGuardedCall(GUARDED_BODY body, PVOID context)
{
    GUARD_FRAME guard;
    guard.registration.handler = reinterpret_cast<PVOID>(KrvGuardHandler);
    guard.registration.next = reinterpret_cast<EXCEPTION_REGISTRATION*>(__readfsdword(0));
    guard.code = STATUS_SUCCESS;
    if (__builtin_setjmp(guard.resume)) {
        return guard.code;
    }
    __writefsdword(0, reinterpret_cast<ULONG_PTR>(&guard.registration));
    const NTSTATUS status = body(context);
    __writefsdword(0, reinterpret_cast<ULONG_PTR>(guard.registration.next));
    return status;
}

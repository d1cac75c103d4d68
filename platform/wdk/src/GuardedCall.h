// A call under a structured exception handler: what
//     __try { status = body(context); }
//     __except (EXCEPTION_EXECUTE_HANDLER) { status = GetExceptionCode(); }
// compiles to, for a compiler without __try. The frame and handler are the
// platform's: a registration on the x86 exception list (GuardedCall-x86.cpp), a
// scope table for the x64 unwinder (GuardedCall-x64.S).
#pragma once

#include "KernelPrelude.h"

typedef NTSTATUS (*GUARDED_BODY)(PVOID context);

extern "C" NTSTATUS KrvGuardedCall(GUARDED_BODY body, PVOID context);

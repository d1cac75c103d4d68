// The kernel build's entry to the toolchain's own WDM headers: what they need
// defined before them, and the few declarations they lack, written here.
#pragma once

// Every DEFINE_GUID of the headers and the driver defines its GUID (as a
// select-any constant, so that each is kept once); the kernel-streaming GUIDs,
// declared with DEFINE_GUIDEX, come from the toolchain's libksguid.a.
#define INITGUID

// Its intrin.h defines these two as out-of-line inlines that wdm.h then redefines
// as static inlines; wdm.h's forms are the ones the kernel headers expect.
#define __INTRINSIC_DEFINED_InterlockedBitTestAndSet
#define __INTRINSIC_DEFINED_InterlockedBitTestAndReset

#include <wdm.h>

// The COM headers of the kernel set expect these from the user-mode winnt.h;
// the compiler has neither attribute.
#ifndef DECLSPEC_NOVTABLE
#define DECLSPEC_NOVTABLE
#endif
#ifndef DECLSPEC_NOTHROW
#define DECLSPEC_NOTHROW
#endif

// wdm.h's form assigns the parameter to itself, which a const reference refuses.
#undef UNREFERENCED_PARAMETER
#define UNREFERENCED_PARAMETER(P) ((void)(P))

// The processor feature number of SSSE3, which the headers predate (older systems
// answer FALSE for it, and the portable copies run).
#ifndef PF_SSSE3_INSTRUCTIONS_AVAILABLE
#define PF_SSSE3_INSTRUCTIONS_AVAILABLE 36
#endif

// A GUID defined from its STATIC_<name> value list, for GUIDs that tables built
// at compile time hold by value and the headers do not define.
#define DEFINE_GUID_FROM_STATIC(name) DEFINE_GUID_FROM_LIST(name, STATIC_##name)
#define DEFINE_GUID_FROM_LIST(name, ...) DEFINE_GUID(name, __VA_ARGS__)

// Wide string literal of WCHAR's type (wchar_t here, char16_t in the host build).
#define WIDE(s) L##s

typedef NTSTATUS (*PUSER_BUFFER_ACCESS)(PVOID context);

// __try { ProbeForWrite(address, length, alignment); status = access(context); }
// __except (EXCEPTION_EXECUTE_HANDLER) { status = GetExceptionCode(); }
// The compiler has no __try, so the frame-based (x86) or table-based (x64)
// exception handler is ours (GuardedCall-*.{cpp,S}).
NTSTATUS ProbeForWriteGuarded(PVOID address, SIZE_T length, ULONG alignment, PUSER_BUFFER_ACCESS access,
                              PVOID context);

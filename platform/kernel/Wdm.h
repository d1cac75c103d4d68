// Our own declarations of the Windows kernel names the driver uses, with the
// platform's names, signatures and semantics, implemented in user mode over the
// simulated bus (see PortBus.h). Only what the driver needs is declared.
#pragma once

#include <stddef.h>
#include <stdint.h>

// ---- Basic types -------------------------------------------------------------
typedef void VOID;
typedef void* PVOID;
typedef uint8_t UCHAR, *PUCHAR;
typedef uint16_t USHORT, *PUSHORT;
typedef uint32_t ULONG, *PULONG;
typedef int32_t LONG, *PLONG;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uintptr_t ULONG_PTR;
typedef intptr_t LONG_PTR;
typedef size_t SIZE_T;
typedef uint8_t BOOLEAN, *PBOOLEAN;
typedef char CHAR, *PCHAR;
typedef const char* PCSTR;
typedef char16_t WCHAR, *PWCHAR, *PWSTR;
typedef const char16_t* PCWSTR;
typedef void* HANDLE, **PHANDLE;
typedef LONG NTSTATUS;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

typedef union _LARGE_INTEGER {
    struct {
        ULONG LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER, PHYSICAL_ADDRESS, *PPHYSICAL_ADDRESS;

// ---- Status codes ---------------------------------------------------------------
#define NT_SUCCESS(status) (((NTSTATUS)(status)) >= 0)

inline constexpr NTSTATUS STATUS_SUCCESS = 0x00000000;
inline constexpr NTSTATUS STATUS_PENDING = 0x00000103;
inline constexpr NTSTATUS STATUS_TIMEOUT = 0x00000102;
inline constexpr NTSTATUS STATUS_UNSUCCESSFUL = (NTSTATUS)0xC0000001;
inline constexpr NTSTATUS STATUS_NOT_IMPLEMENTED = (NTSTATUS)0xC0000002;
inline constexpr NTSTATUS STATUS_INVALID_PARAMETER = (NTSTATUS)0xC000000D;
inline constexpr NTSTATUS STATUS_INVALID_DEVICE_REQUEST = (NTSTATUS)0xC0000010;
inline constexpr NTSTATUS STATUS_INSUFFICIENT_RESOURCES = (NTSTATUS)0xC000009A;
inline constexpr NTSTATUS STATUS_BUFFER_TOO_SMALL = (NTSTATUS)0xC0000023;
inline constexpr NTSTATUS STATUS_OBJECT_NAME_NOT_FOUND = (NTSTATUS)0xC0000034;
inline constexpr NTSTATUS STATUS_OBJECT_NAME_COLLISION = (NTSTATUS)0xC0000035;
inline constexpr NTSTATUS STATUS_IO_TIMEOUT = (NTSTATUS)0xC00000B5;
inline constexpr NTSTATUS STATUS_CANCELLED = (NTSTATUS)0xC0000120;
inline constexpr NTSTATUS STATUS_DEVICE_CONFIGURATION_ERROR = (NTSTATUS)0xC0000182;
inline constexpr NTSTATUS STATUS_DEVICE_NOT_READY = (NTSTATUS)0xC00000A3;

// ---- Port I/O (routed to whatever the bus maps at the address) ---------------
UCHAR READ_PORT_UCHAR(PUCHAR port);
USHORT READ_PORT_USHORT(PUSHORT port);
ULONG READ_PORT_ULONG(PULONG port);
VOID WRITE_PORT_UCHAR(PUCHAR port, UCHAR value);
VOID WRITE_PORT_USHORT(PUSHORT port, USHORT value);
VOID WRITE_PORT_ULONG(PULONG port, ULONG value);

// ---- Time -----------------------------------------------------------------------
// Busy wait of the given microseconds (on the kernel clock, which tests drive).
VOID KeStallExecutionProcessor(ULONG microseconds);

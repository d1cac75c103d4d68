// Basic kernel types, status codes, IRQL and list helpers shared by every area
// header of the kernel layer. Same names and meanings as the platform's.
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
typedef int16_t SHORT, CSHORT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uintptr_t ULONG_PTR, *PULONG_PTR;
typedef intptr_t LONG_PTR;
typedef size_t SIZE_T;
// One byte: any nonzero value reads as true, but assigning a wider value keeps only its low 8
// bits, so 0x100 becomes 0 (false).
typedef uint8_t BOOLEAN, *PBOOLEAN;
typedef char CHAR, *PCHAR, CCHAR;
typedef const char* PCSTR;
// 16-bit UTF-16 code unit, the same type the WIDE macro gives literals.
typedef char16_t WCHAR, *PWCHAR, *PWSTR;
typedef const char16_t* PCWSTR;
typedef void* HANDLE, **PHANDLE;
typedef LONG NTSTATUS;
typedef ULONG ACCESS_MASK;
typedef ULONG_PTR KAFFINITY;
typedef LONG KPRIORITY;
typedef UCHAR KIRQL, *PKIRQL;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#ifndef NULL
#define NULL nullptr
#endif

// LowPart and HighPart overlay QuadPart, so they split it into low and high halves only on a
// little-endian host: QuadPart 0x100000002 reads as LowPart 2, HighPart 1.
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
inline constexpr NTSTATUS STATUS_WAIT_0 = 0x00000000;
inline constexpr NTSTATUS STATUS_TIMEOUT = 0x00000102;
// Positive, so NT_SUCCESS counts a pending request as success.
inline constexpr NTSTATUS STATUS_PENDING = 0x00000103;
inline constexpr NTSTATUS STATUS_MORE_ENTRIES = 0x00000105;
// Informational, and positive, so NT_SUCCESS treats it as success.
inline constexpr NTSTATUS STATUS_OBJECT_NAME_EXISTS = 0x40000000;
// Codes with the high bit set are cast because they exceed LONG's range; they come out negative,
// so NT_SUCCESS reports this warning, like every error below, as failure.
inline constexpr NTSTATUS STATUS_BUFFER_OVERFLOW = (NTSTATUS)0x80000005;
inline constexpr NTSTATUS STATUS_NO_MORE_ENTRIES = (NTSTATUS)0x8000001A;
inline constexpr NTSTATUS STATUS_DATATYPE_MISALIGNMENT = (NTSTATUS)0x80000002;
inline constexpr NTSTATUS STATUS_UNSUCCESSFUL = (NTSTATUS)0xC0000001;
inline constexpr NTSTATUS STATUS_ACCESS_VIOLATION = (NTSTATUS)0xC0000005;
inline constexpr NTSTATUS STATUS_NOT_IMPLEMENTED = (NTSTATUS)0xC0000002;
inline constexpr NTSTATUS STATUS_INVALID_HANDLE = (NTSTATUS)0xC0000008;
inline constexpr NTSTATUS STATUS_INVALID_PARAMETER = (NTSTATUS)0xC000000D;
inline constexpr NTSTATUS STATUS_NO_SUCH_DEVICE = (NTSTATUS)0xC000000E;
inline constexpr NTSTATUS STATUS_INVALID_DEVICE_REQUEST = (NTSTATUS)0xC0000010;
inline constexpr NTSTATUS STATUS_ACCESS_DENIED = (NTSTATUS)0xC0000022;
inline constexpr NTSTATUS STATUS_BUFFER_TOO_SMALL = (NTSTATUS)0xC0000023;
inline constexpr NTSTATUS STATUS_OBJECT_TYPE_MISMATCH = (NTSTATUS)0xC0000024;
inline constexpr NTSTATUS STATUS_OBJECT_NAME_INVALID = (NTSTATUS)0xC0000033;
inline constexpr NTSTATUS STATUS_OBJECT_NAME_NOT_FOUND = (NTSTATUS)0xC0000034;
inline constexpr NTSTATUS STATUS_OBJECT_NAME_COLLISION = (NTSTATUS)0xC0000035;
inline constexpr NTSTATUS STATUS_OBJECT_PATH_NOT_FOUND = (NTSTATUS)0xC000003A;
inline constexpr NTSTATUS STATUS_CONFLICTING_ADDRESSES = (NTSTATUS)0xC0000018;
inline constexpr NTSTATUS STATUS_INSUFFICIENT_RESOURCES = (NTSTATUS)0xC000009A;
inline constexpr NTSTATUS STATUS_DEVICE_NOT_READY = (NTSTATUS)0xC00000A3;
// Also negative, so NT_SUCCESS treats it as failure.
inline constexpr NTSTATUS STATUS_DEVICE_BUSY = (NTSTATUS)0x80000011;
inline constexpr NTSTATUS STATUS_INVALID_DEVICE_STATE = (NTSTATUS)0xC0000184;
inline constexpr NTSTATUS STATUS_IO_TIMEOUT = (NTSTATUS)0xC00000B5;
inline constexpr NTSTATUS STATUS_NOT_SUPPORTED = (NTSTATUS)0xC00000BB;
inline constexpr NTSTATUS STATUS_FILE_CORRUPT_ERROR = (NTSTATUS)0xC0000102;
inline constexpr NTSTATUS STATUS_CANCELLED = (NTSTATUS)0xC0000120;
inline constexpr NTSTATUS STATUS_CANNOT_DELETE = (NTSTATUS)0xC0000121;
inline constexpr NTSTATUS STATUS_KEY_DELETED = (NTSTATUS)0xC000017C;
inline constexpr NTSTATUS STATUS_DEVICE_CONFIGURATION_ERROR = (NTSTATUS)0xC0000182;
inline constexpr NTSTATUS STATUS_INVALID_PARAMETER_1 = (NTSTATUS)0xC00000EF;
inline constexpr NTSTATUS STATUS_INVALID_PARAMETER_2 = (NTSTATUS)0xC00000F0;

// ---- Processor mode, IRQL -------------------------------------------------------
typedef enum _MODE { KernelMode = 0, UserMode = 1, MaximumMode } MODE;
// Holds a MODE value (KernelMode 0 or UserMode 1) in one byte.
typedef CCHAR KPROCESSOR_MODE;

inline constexpr KIRQL PASSIVE_LEVEL = 0;
// Same level as PASSIVE_LEVEL.
inline constexpr KIRQL LOW_LEVEL = 0;
inline constexpr KIRQL APC_LEVEL = 1;
inline constexpr KIRQL DISPATCH_LEVEL = 2;
inline constexpr KIRQL HIGH_LEVEL = 31;

// ---- Helper macros --------------------------------------------------------------
// The platform's calling convention of kernel routines and callbacks (stdcall on
// x86); one convention here.
#define NTAPI
#define UNREFERENCED_PARAMETER(P) ((void)(P))
// Wide string literal of WCHAR's type: char16_t here, where wchar_t has 32 bits;
// wchar_t in the kernel build, as on the platform.
#define WIDE(s) u##s
// Expands to nothing, so paged-code callers get no IRQL check.
#define PAGED_CODE() ((void)0)
// Debug output of the platform; this system keeps no log.
#define KdPrint(args) ((void)0)
#define KdPrintEx(args) ((void)0)

#define FIELD_OFFSET(type, field) offsetof(type, field)
// Steps back from a member's address to its enclosing struct: a LIST_ENTRY at offset 0x10 with
// address 0x1010 yields the record at 0x1000.
#define CONTAINING_RECORD(address, type, field) \
    ((type*)((PCHAR)(address) - offsetof(type, field)))

// Reports a failed assertion and ends the process: in this system a failed driver
// assertion is a bug to be found, not a state to continue from.
VOID RtlAssert(PVOID FailedAssertion, PVOID FileName, ULONG LineNumber, PCHAR Message);
// Always compiled in, so exp is evaluated in every build and its side effects always happen; #exp
// passes the source text to RtlAssert.
#define ASSERT(exp) \
    ((exp) ? (void)0 : RtlAssert((PVOID) #exp, (PVOID)__FILE__, __LINE__, nullptr))
// As ASSERT, with msg handed to RtlAssert as the message.
#define ASSERTMSG(msg, exp) \
    ((exp) ? (void)0 : RtlAssert((PVOID) #exp, (PVOID)__FILE__, __LINE__, (PCHAR)(msg)))

// A zero length may come with a null pointer, as the platform's routines allow.
inline VOID RtlZeroMemory(PVOID destination, SIZE_T length)
{
    if (length) {
        __builtin_memset(destination, 0, length);
    }
}
inline VOID RtlFillMemory(PVOID destination, SIZE_T length, UCHAR fill)
{
    if (length) {
        __builtin_memset(destination, fill, length);
    }
}
inline VOID RtlCopyMemory(PVOID destination, const VOID* source, SIZE_T length)
{
    if (length) {
        __builtin_memcpy(destination, source, length);
    }
}
inline VOID RtlMoveMemory(PVOID destination, const VOID* source, SIZE_T length)
{
    if (length) {
        __builtin_memmove(destination, source, length);
    }
}
inline SIZE_T RtlCompareMemory(const VOID* a, const VOID* b, SIZE_T length)
{
    // Number of leading bytes that match, as on the platform.
    const UCHAR* pa = static_cast<const UCHAR*>(a);
    const UCHAR* pb = static_cast<const UCHAR*>(b);
    // Example: "abcd" against "abxd" with length 4 stops at index 2 and returns 2; equal blocks
    // return length.
    SIZE_T i = 0;
    while (i < length && pa[i] == pb[i]) {
        ++i;
    }
    return i;
}

// ---- Doubly linked lists ----------------------------------------------------------
typedef struct _LIST_ENTRY {
    struct _LIST_ENTRY* Flink;
    struct _LIST_ENTRY* Blink;
} LIST_ENTRY, *PLIST_ENTRY;

// An empty list is a head whose links point to itself; call this before any insert or IsListEmpty
// on the head.
inline VOID InitializeListHead(PLIST_ENTRY head) { head->Flink = head->Blink = head; }
inline BOOLEAN IsListEmpty(const LIST_ENTRY* head) { return head->Flink == head; }
// TRUE when next and prev are the same entry, which in a well-formed list means only the head is
// left. The removed entry's own links are not changed and still point into the list.
inline BOOLEAN RemoveEntryList(PLIST_ENTRY entry)
{
    PLIST_ENTRY next = entry->Flink;
    PLIST_ENTRY prev = entry->Blink;
    prev->Flink = next;
    next->Blink = prev;
    return next == prev;
}
// On an empty list the head's Flink is the head itself, so it is unlinked from itself and
// returned; check IsListEmpty first.
inline PLIST_ENTRY RemoveHeadList(PLIST_ENTRY head)
{
    PLIST_ENTRY entry = head->Flink;
    RemoveEntryList(entry);
    return entry;
}
inline PLIST_ENTRY RemoveTailList(PLIST_ENTRY head)
{
    PLIST_ENTRY entry = head->Blink;
    RemoveEntryList(entry);
    return entry;
}
// The entry's old links are overwritten, so it must not already be in a list. Reading head->Blink
// before relinking keeps the old last entry reachable.
inline VOID InsertTailList(PLIST_ENTRY head, PLIST_ENTRY entry)
{
    PLIST_ENTRY last = head->Blink;
    entry->Flink = head;
    entry->Blink = last;
    last->Flink = entry;
    head->Blink = entry;
}
// Mirror of InsertTailList: the first entry is read before head->Flink is rewritten.
inline VOID InsertHeadList(PLIST_ENTRY head, PLIST_ENTRY entry)
{
    PLIST_ENTRY first = head->Flink;
    entry->Flink = first;
    entry->Blink = head;
    first->Blink = entry;
    head->Flink = entry;
}

// Access to a requesting process's own memory: the pointers of a method-neither
// request are the caller's, valid only in the caller's context (the dispatch
// routine, called on the requesting thread) and only as far as the caller's user
// memory reaches. The I/O manager records that memory for each request it sends
// from a user-mode caller (host/IoManager.h).
#pragma once

#include "platform/kernel/NtDef.h"

// The platform's meaning: returns when the whole range lies in the current
// caller's user memory, is writable and address is a multiple of alignment (a
// length of 0 checks nothing); otherwise raises STATUS_DATATYPE_MISALIGNMENT or
// STATUS_ACCESS_VIOLATION. Raised without a handler (outside
// ProbeForWriteGuarded) that ends the process, as an unhandled exception in kernel
// mode stops the machine.
VOID ProbeForWrite(PVOID address, SIZE_T length, ULONG alignment);

typedef NTSTATUS (*PUSER_BUFFER_ACCESS)(PVOID context);

// The one construct of the platform that a driver built without exceptions cannot
// write: on the platform it reads
//     __try { ProbeForWrite(address, length, alignment); status = access(context); }
//     __except (EXCEPTION_EXECUTE_HANDLER) { status = GetExceptionCode(); }
// Here it returns the status ProbeForWrite would raise, without calling access, or
// what access returns. access must stay within the probed range.
NTSTATUS ProbeForWriteGuarded(PVOID address, SIZE_T length, ULONG alignment, PUSER_BUFFER_ACCESS access,
                              PVOID context);

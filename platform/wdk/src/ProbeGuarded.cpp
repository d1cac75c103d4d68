// Access to a method-neither caller's buffer: the probe and the access run under
// an exception handler, so that a bad or vanishing user address fails the request
// instead of stopping the machine.
#include "GuardedCall.h"

namespace {

struct PROBE_JOB {
    PVOID address;
    SIZE_T length;
    ULONG alignment;
    PUSER_BUFFER_ACCESS access;
    PVOID context;
};

NTSTATUS ProbeAndAccess(PVOID context)
{
    const PROBE_JOB& job = *static_cast<const PROBE_JOB*>(context);
    ProbeForWrite(job.address, job.length, job.alignment);
    return job.access(job.context);
}

} // namespace

NTSTATUS ProbeForWriteGuarded(PVOID address, SIZE_T length, ULONG alignment, PUSER_BUFFER_ACCESS access,
                              PVOID context)
{
    PROBE_JOB job = {address, length, alignment, access, context};
    return KrvGuardedCall(ProbeAndAccess, &job);
}

// Our own declarations of the Windows kernel names the driver uses, with the
// platform's names, signatures and semantics, implemented in user mode over the
// simulated bus (see host/PortBus.h). Only what the driver needs is declared.
#pragma once

#include "platform/kernel/NtDef.h"

// ---- Port I/O (routed to whatever the bus maps at the address) ---------------
// An access to an address nothing is mapped at is a driver bug and ends the process.
UCHAR READ_PORT_UCHAR(PUCHAR port);
USHORT READ_PORT_USHORT(PUSHORT port);
ULONG READ_PORT_ULONG(PULONG port);
VOID WRITE_PORT_UCHAR(PUCHAR port, UCHAR value);
VOID WRITE_PORT_USHORT(PUSHORT port, USHORT value);
VOID WRITE_PORT_ULONG(PULONG port, ULONG value);

// The rest of the kernel surface, one header per area.
#include "platform/kernel/CmResource.h"
#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/Dma.h"
#include "platform/kernel/Dpc.h"
#include "platform/kernel/Interlocked.h"
#include "platform/kernel/Io.h"
#include "platform/kernel/KeTime.h"
#include "platform/kernel/Object.h"
#include "platform/kernel/Pool.h"
#include "platform/kernel/Power.h"
#include "platform/kernel/Probe.h"
#include "platform/kernel/Processor.h"
#include "platform/kernel/RtlString.h"
#include "platform/kernel/SpinLock.h"
#include "platform/kernel/Threads.h"
#include "platform/kernel/ZwRegistry.h"

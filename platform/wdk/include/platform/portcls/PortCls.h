// Kernel build: the port class and kernel streaming names come from the
// toolchain's own headers.
#pragma once

#include "KernelPrelude.h"

// ksmedia.h names TCHAR in a structure of tape-transport data this driver never
// uses; the kernel has no TCHAR of its own.
typedef CHAR TCHAR;

// portcls.h names these two in the WaveRT stream interface without declaring
// them; only pointers to them appear there, and this driver is wave-cyclic.
typedef struct _KSRTAUDIO_HWLATENCY KSRTAUDIO_HWLATENCY;
typedef struct _KSRTAUDIO_HWREGISTER KSRTAUDIO_HWREGISTER;

#include <portcls.h>
#include <ks.h>
#include <ksmedia.h>
#include <stdunk.h>

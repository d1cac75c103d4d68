// GUIDs are the kernel layer's (device interfaces need them there too).
#pragma once

#include "platform/kernel/Guid.h"

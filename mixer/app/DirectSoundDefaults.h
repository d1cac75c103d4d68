// The DirectSound defaults the program writes for the card's 3D sound: in the card's
// device key (current hardware profile), "DirectSound\Mixer Defaults\Acceleration"
// and "DirectSound\Device Presence\VxD" and "WDM".
#pragma once

#include <windows.h>

#include <string>

// The first present media device whose hardware id contains `pattern` gets the
// values; false when there is none or its key cannot be opened (nothing changes).
bool SetDirectSoundDefaults(const std::string& pattern, DWORD acceleration, DWORD presence);

/*
 * Finds the first present device of the media setup class whose first hardware id contains a
 * pattern, and writes three DWORD values under its configuration-specific device key. DeviceList
 * owns the SetupAPI list, so the list is destroyed on every return path.
 */
#include "mixer/app/DirectSoundDefaults.h"

#include <setupapi.h>

#include <cstring>

namespace {

// The media device class.
const GUID kMediaClass = {0x4D36E96C, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// A device list, destroyed with the object.
class DeviceList {
public:
    DeviceList() : m_set(SetupDiGetClassDevsA(&kMediaClass, nullptr, nullptr, DIGCF_PRESENT)) {}
    ~DeviceList()
    {
        if (Valid()) {
            SetupDiDestroyDeviceInfoList(m_set);
        }
    }
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    bool Valid() const { return m_set != INVALID_HANDLE_VALUE; }
    HDEVINFO Get() const { return m_set; }

private:
    HDEVINFO m_set;
};

// The first string of the hardware id list (256 bytes, as read), ended in any case.
bool HardwareIdContains(HDEVINFO set, SP_DEVINFO_DATA& device, const std::string& pattern)
{
    // The buffer is 257 bytes but only 256 are passed to the call, so a zero always remains at the
    // end and strstr stops there even when the read fills all 256. Only the first string of the
    // multi-string list is searched.
    char ids[257] = {};
    if (!SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_HARDWAREID, nullptr,
                                           reinterpret_cast<BYTE*>(ids), 256, nullptr)) {
        return false;
    }
    return std::strstr(ids, pattern.c_str()) != nullptr;
}

void WriteDword(HKEY deviceKey, const char* subkey, const char* name, DWORD value)
{
    HKEY key = nullptr;
    // The subkey is created if absent. A failure here or in the write is not reported, so the
    // caller's result depends only on finding the device and opening its key.
    if (RegCreateKeyExA(deviceKey, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return;
    }
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

} // namespace

bool SetDirectSoundDefaults(const std::string& pattern, DWORD acceleration, DWORD presence)
{
    const DeviceList devices;
    if (!devices.Valid()) {
        return false;
    }
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    // The loop ends when SetupDiEnumDeviceInfo fails past the last device; cbSize set once stays
    // valid for every call.
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices.Get(), index, &device); ++index) {
        if (!HardwareIdContains(devices.Get(), device, pattern)) {
            continue;
        }
        const HKEY deviceKey = SetupDiCreateDevRegKeyA(devices.Get(), &device, DICS_FLAG_CONFIGSPECIFIC,
                                                       0, DIREG_DEV, nullptr, nullptr);
        if (deviceKey == INVALID_HANDLE_VALUE) {
            return false;
        }
        WriteDword(deviceKey, "DirectSound\\Mixer Defaults", "Acceleration", acceleration);
        WriteDword(deviceKey, "DirectSound\\Device Presence", "VxD", presence);
        WriteDword(deviceKey, "DirectSound\\Device Presence", "WDM", presence);
        RegCloseKey(deviceKey);
        return true; // only the first matching device
    }
    return false;
}

// A root-enumerated media device with the hardware ids a test gives, registered while
// the object lives, and the values the program writes into its device key.
#pragma once

#include <windows.h>

#include <setupapi.h>

#include <optional>
#include <string>

inline const GUID kMediaClass = {0x4D36E96C, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// A media device with the given hardware ids, registered while the object lives.
class TestMediaDevice {
public:
    explicit TestMediaDevice(const std::string& hardwareId)
        : m_set(SetupDiCreateDeviceInfoList(&kMediaClass, nullptr))
    {
        m_device.cbSize = sizeof m_device;
        std::string ids = hardwareId;
        ids.push_back('\0'); // a list of strings, ended by an empty one
        ids.push_back('\0');
        m_registered =
            m_set != INVALID_HANDLE_VALUE &&
            SetupDiCreateDeviceInfoA(m_set, "MEDIA", &kMediaClass, "krv5 test card", nullptr,
                                     DICD_GENERATE_ID, &m_device) &&
            SetupDiSetDeviceRegistryPropertyA(m_set, &m_device, SPDRP_HARDWAREID,
                                              reinterpret_cast<const BYTE*>(ids.data()),
                                              static_cast<DWORD>(ids.size())) &&
            SetupDiRegisterDeviceInfo(m_set, &m_device, 0, nullptr, nullptr, nullptr);
    }
    ~TestMediaDevice()
    {
        if (m_registered) {
            SetupDiRemoveDevice(m_set, &m_device);
        }
        if (m_set != INVALID_HANDLE_VALUE) {
            SetupDiDestroyDeviceInfoList(m_set);
        }
    }
    TestMediaDevice(const TestMediaDevice&) = delete;
    TestMediaDevice& operator=(const TestMediaDevice&) = delete;

    bool Registered() const { return m_registered; }

    // The device's key for writing; INVALID_HANDLE_VALUE when it cannot be opened.
    HKEY OpenKey() const
    {
        return SetupDiOpenDevRegKey(m_set, const_cast<SP_DEVINFO_DATA*>(&m_device), DICS_FLAG_CONFIGSPECIFIC, 0,
                                    DIREG_DEV, KEY_ALL_ACCESS);
    }

    std::optional<DWORD> Read(const char* subkey, const char* name) const
    {
        const HKEY deviceKey =
            SetupDiOpenDevRegKey(m_set, const_cast<SP_DEVINFO_DATA*>(&m_device),
                                 DICS_FLAG_CONFIGSPECIFIC, 0, DIREG_DEV, KEY_READ);
        if (deviceKey == INVALID_HANDLE_VALUE) {
            return std::nullopt;
        }
        DWORD value = 0;
        DWORD size = sizeof value;
        const LONG status = RegGetValueA(deviceKey, subkey, name, RRF_RT_REG_DWORD, nullptr,
                                         &value, &size);
        RegCloseKey(deviceKey);
        return status == ERROR_SUCCESS ? std::optional<DWORD>(value) : std::nullopt;
    }

private:
    HDEVINFO m_set;
    SP_DEVINFO_DATA m_device = {};
    bool m_registered = false;
};

// CAdapterCommon: the persisted settings, DWORD values under the driver key's
// "Settings" subkey. Hardware operations only mark them dirty; the system thread
// writes them (and PowerChangeState before a power-down).
#include "driver/adapter/AdapterCommon.h"
#include "driver/control/AsioService.h"

namespace {

// NewSubKey creates this subkey under the driver's key if it is absent, and every value read or
// written below lives in it.
constexpr WCHAR SETTINGS_SUBKEY[] = WIDE("Settings");
// Registry DWORDs are 4 bytes and so is ULONG on Windows, so this size serves both for writing and
// for checking what is read back.
constexpr ULONG DWORD_BYTES = sizeof(ULONG);

// Pairs a registry value name with the index of the hardware shadow array it is loaded into and
// saved from.
struct INDEXED_SETTING {
    PCWSTR name;
    ULONG index;
};

// Load and save orders.
constexpr INDEXED_SETTING AC97_VOLUMES[] = {
    {WIDE("AC97MicVol"), AC97_LINE_MIC},
    {WIDE("AC97LineVol"), AC97_LINE_LINE},
    {WIDE("AC97AuxVol"), AC97_LINE_AUX},
    {WIDE("AC97CDVol"), AC97_LINE_CD},
};
constexpr INDEXED_SETTING AC97_MUTES[] = {
    {WIDE("AC97CDMute"), AC97_LINE_CD},
    {WIDE("AC97LineMute"), AC97_LINE_LINE},
    {WIDE("AC97AuxMute"), AC97_LINE_AUX},
    {WIDE("AC97MicMute"), AC97_LINE_MIC},
};
constexpr INDEXED_SETTING OUT_VOLUMES[] = {
    {WIDE("WMMasterVol"), OUT_MASTER}, {WIDE("WMFrontVol"), OUT_FRONT}, {WIDE("WMRearVol"), OUT_REAR},
    {WIDE("WMCenterVol"), OUT_CENTER}, {WIDE("WMLFEVol"), OUT_LFE},     {WIDE("WMBSVol"), OUT_BACK_SURROUND},
};
constexpr INDEXED_SETTING OUT_MUTES[] = {
    {WIDE("WMMasterMute"), OUT_MASTER}, {WIDE("WMFrontMute"), OUT_FRONT}, {WIDE("WMRearMute"), OUT_REAR},
    {WIDE("WMCenterMute"), OUT_CENTER}, {WIDE("WMLFEMute"), OUT_LFE},     {WIDE("WMBSMute"), OUT_BACK_SURROUND},
};
// The gains of the analog record sources; the sixth input's is not kept.
constexpr INDEXED_SETTING RECORD_GAINS[] = {
    {WIDE("VirtCDRom"), 0},
    {WIDE("VirtAux"), 1},
    {WIDE("VirtLine"), 2},
    {WIDE("VirtMic"), 3},
};

// Speaker masks of quad, surround, 5.1 and 7.1, with their channel counts.
struct CHANNEL_CONFIG {
    ULONG mask;
    ULONG channels;
};
// Each mask has as many set bits as its channel count: 51 is 0x33 (4 bits), 263 is 0x107 (4), 63
// is 0x3F (6) and 255 is 0xFF (8).
constexpr CHANNEL_CONFIG CHANNEL_CONFIGS[] = {{51, 4}, {263, 4}, {63, 6}, {255, 8}};
// The fallback for any saved mask that is not listed, including a missing value: 3 has two bits
// set, for two channels.
constexpr CHANNEL_CONFIG STEREO_CONFIG = {3, 2};

// A value counts only with exactly 4 data bytes, whatever its type.
NTSTATUS QueryDword(PREGISTRYKEY key, PCWSTR name, PULONG value)
{
    UNICODE_STRING valueName;
    RtlInitUnicodeString(&valueName, name);

    // The buffer is sized for the header plus exactly 4 data bytes. It comes from paged pool, so
    // callers must run below DISPATCH_LEVEL.
    constexpr ULONG infoBytes = FIELD_OFFSET(KEY_VALUE_PARTIAL_INFORMATION, Data) + DWORD_BYTES;
    const auto info = static_cast<PKEY_VALUE_PARTIAL_INFORMATION>(
        ExAllocatePoolWithTag(PagedPool, infoBytes, POOL_TAG_REGISTRY));
    if (!info) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    ULONG resultLength = 0;
    NTSTATUS status = key->QueryValueKey(&valueName, KeyValuePartialInformation, info, infoBytes, &resultLength);
    if (NT_SUCCESS(status)) {
        // A query that succeeds with any data length other than 4 still fails, with
        // STATUS_OBJECT_TYPE_MISMATCH, and *value is left as it was.
        if (info->DataLength == DWORD_BYTES) {
            RtlCopyMemory(value, info->Data, DWORD_BYTES);
        } else {
            status = STATUS_OBJECT_TYPE_MISMATCH;
        }
    }
    // Freed on every path after the allocation, whatever the query returned.
    ExFreePoolWithTag(info, POOL_TAG_REGISTRY);
    return status;
}

NTSTATUS SetDword(PREGISTRYKEY key, PCWSTR name, ULONG value)
{
    UNICODE_STRING valueName;
    RtlInitUnicodeString(&valueName, name);
    // The value is always stored as REG_DWORD, from the local copy.
    return key->SetValueKey(&valueName, REG_DWORD, &value, DWORD_BYTES);
}

} // namespace

NTSTATUS CAdapterCommon::OpenSettingsKey(PREGISTRYKEY* settingsKey)
{
    PREGISTRYKEY driverKey = nullptr;
    // The driver key serves only as the parent: it is released once the subkey is opened, and on
    // success the caller owns the reference in *settingsKey and must Release it.
    NTSTATUS status = PcNewRegistryKey(&driverKey, nullptr, DriverRegistryKey, KEY_ALL_ACCESS, deviceObject,
                                       nullptr, nullptr, 0, nullptr);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    UNICODE_STRING subkeyName;
    RtlInitUnicodeString(&subkeyName, SETTINGS_SUBKEY);
    // REG_OPTION_NON_VOLATILE keeps the values across restarts.
    status = driverKey->NewSubKey(settingsKey, nullptr, KEY_ALL_ACCESS, &subkeyName, REG_OPTION_NON_VOLATILE,
                                  nullptr);
    driverKey->Release();
    return status;
}

STDMETHODIMP_(NTSTATUS) CAdapterCommon::ReadSetting(PCWSTR valueName, PULONG value)
{
    PREGISTRYKEY settingsKey = nullptr;
    // Each call opens and releases the key itself, so a single value can be read without
    // LoadSettings.
    NTSTATUS status = OpenSettingsKey(&settingsKey);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    ULONG saved = 0;
    status = QueryDword(settingsKey, valueName, &saved);
    // *value is written only on success, through the local, so the caller's default survives a
    // missing or malformed value; LoadChannelConfig relies on this.
    if (NT_SUCCESS(status)) {
        *value = saved;
    }
    settingsKey->Release();
    return status;
}

STDMETHODIMP_(NTSTATUS) CAdapterCommon::WriteSetting(PCWSTR valueName, ULONG value)
{
    PREGISTRYKEY settingsKey = nullptr;
    NTSTATUS status = OpenSettingsKey(&settingsKey);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    status = SetDword(settingsKey, valueName, value);
    settingsKey->Release();
    return status;
}

STDMETHODIMP_(void) CAdapterCommon::LoadSettings()
{
    PREGISTRYKEY settingsKey = nullptr;
    if (NT_SUCCESS(OpenSettingsKey(&settingsKey))) {
        ApplySavedSettings(settingsKey);
        settingsKey->Release();
    }
    // Reported even when the key could not be opened; nothing is reported while no topology
    // miniport is attached.
    ReportNodeChanges();
}

// Missing values leave the start-up defaults in place.
void CAdapterCommon::ApplySavedSettings(PREGISTRYKEY settingsKey)
{
    // One variable serves every query, but each value is applied only after a successful read, so
    // a missing value never applies what was left over from the previous setting.
    ULONG value = 0;
    for (const INDEXED_SETTING& setting : AC97_VOLUMES) {
        if (NT_SUCCESS(QueryDword(settingsKey, setting.name, &value))) {
            // Volumes are cut to 16 bits: a stored 0x12345 is applied as 0x2345.
            hardware->RestoreAc97Volume(setting.index, static_cast<USHORT>(value));
        }
    }
    for (const INDEXED_SETTING& setting : AC97_MUTES) {
        if (NT_SUCCESS(QueryDword(settingsKey, setting.name, &value))) {
            hardware->SetAc97Mute(setting.index, value);
        }
    }
    for (const INDEXED_SETTING& setting : OUT_VOLUMES) {
        if (NT_SUCCESS(QueryDword(settingsKey, setting.name, &value))) {
            hardware->RestoreOutVolume(setting.index, static_cast<USHORT>(value));
        }
    }
    for (const INDEXED_SETTING& setting : OUT_MUTES) {
        if (NT_SUCCESS(QueryDword(settingsKey, setting.name, &value))) {
            hardware->SetOutMute(setting.index, value);
        }
    }
    // The rate is neither locked nor tied to the S/PDIF output yet, so any rate
    // of the controller's table is programmed.
    if (NT_SUCCESS(QueryDword(settingsKey, WIDE("InternalSamplerate"), &value))) {
        hardware->SetSampleRate(value);
    }
    if (NT_SUCCESS(QueryDword(settingsKey, WIDE("DefaultSamplerate"), &value))) {
        hardware->defaultRate = value;
    }
    if (NT_SUCCESS(QueryDword(settingsKey, WIDE("SamplerateLocked"), &value))) {
        // Cut to BOOLEAN, which keeps only the low byte: a stored 0x100 reads back as 0, meaning
        // not locked.
        hardware->rateLocked = static_cast<BOOLEAN>(value);
    }
    if (NT_SUCCESS(QueryDword(settingsKey, WIDE("SPDIFSource"), &value))) {
        hardware->SetSpdifSource(value);
    }
    if (NT_SUCCESS(QueryDword(settingsKey, WIDE("SPDIFConfig"), &value))) {
        hardware->SetSpdifConfig(value);
    }
    // A card comes back with the gains the user set for each source and the
    // digital input the user chose.
    for (const INDEXED_SETTING& setting : RECORD_GAINS) {
        if (NT_SUCCESS(QueryDword(settingsKey, setting.name, &value))) {
            hardware->RestoreRecordGain(setting.index, static_cast<USHORT>(value));
        }
    }
    if (NT_SUCCESS(QueryDword(settingsKey, WIDE("DigInConfig"), &value))) {
        hardware->SetDigInSource(value);
    }
    if (NT_SUCCESS(QueryDword(settingsKey, WIDE("ASIOBufferLatency"), &value))) {
        // The stored latency is passed to the service as it is, with no check here.
        asioService->RestoreSetting(value);
    }
}

STDMETHODIMP_(void) CAdapterCommon::SaveSettings()
{
    // Cleared before the values are read: a change made while they are written
    // marks them again and the next cycle saves it. A key that cannot be opened is
    // not retried until the next change.
    InterlockedExchange(&settingsDirty, 0);

    PREGISTRYKEY settingsKey = nullptr;
    if (NT_SUCCESS(OpenSettingsKey(&settingsKey))) {
        WriteAllSettings(settingsKey);
        settingsKey->Release();
    }
}

void CAdapterCommon::WriteAllSettings(PREGISTRYKEY settingsKey)
{
    // Every value is written each time, whether it changed or not, and SetDword failures are not
    // checked, so one failing value does not stop the rest.
    for (const INDEXED_SETTING& setting : AC97_VOLUMES) {
        SetDword(settingsKey, setting.name, hardware->ac97Volume[setting.index]);
    }
    for (const INDEXED_SETTING& setting : AC97_MUTES) {
        SetDword(settingsKey, setting.name, hardware->ac97Mute[setting.index]);
    }
    for (const INDEXED_SETTING& setting : OUT_VOLUMES) {
        SetDword(settingsKey, setting.name, hardware->outVolume[setting.index]);
    }
    for (const INDEXED_SETTING& setting : OUT_MUTES) {
        SetDword(settingsKey, setting.name, hardware->outMute[setting.index]);
    }
    for (const INDEXED_SETTING& setting : RECORD_GAINS) {
        SetDword(settingsKey, setting.name, hardware->recordGain[setting.index]);
    }
    // The current rate is saved, and LoadSettings programs it again as InternalSamplerate.
    SetDword(settingsKey, WIDE("InternalSamplerate"), hardware->currentRate);
    SetDword(settingsKey, WIDE("DefaultSamplerate"), hardware->defaultRate);
    SetDword(settingsKey, WIDE("SamplerateLocked"), hardware->rateLocked);
    SetDword(settingsKey, WIDE("SPDIFSource"), hardware->spdifSource);
    SetDword(settingsKey, WIDE("SPDIFConfig"), hardware->spdifConfig);
    SetDword(settingsKey, WIDE("DigInConfig"), hardware->digInSource);
    SetDword(settingsKey, WIDE("ASIOBufferLatency"), asioService->GetSetting());
}

STDMETHODIMP_(void) CAdapterCommon::LoadChannelConfig(PULONG mask, PULONG channels)
{
    ULONG saved = 0;
    // The status is ignored: on any failure saved stays 0, which matches no known mask, so the
    // card falls back to stereo.
    ReadSetting(WIDE("ChannelConfig"), &saved);

    CHANNEL_CONFIG config = STEREO_CONFIG;
    for (const CHANNEL_CONFIG& known : CHANNEL_CONFIGS) {
        // For example, a saved 63 picks {63, 6}, while a saved 7 matches nothing and leaves {3,
        // 2}.
        if (known.mask == saved) {
            config = known;
        }
    }
    *mask = config.mask;
    *channels = config.channels;
}

STDMETHODIMP_(NTSTATUS) CAdapterCommon::SaveChannelConfig(ULONG mask)
{
    // The mask is stored as given, whether known or not; LoadChannelConfig maps an unknown mask to
    // stereo when it is read back.
    return WriteSetting(WIDE("ChannelConfig"), mask);
}

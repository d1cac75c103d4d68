// The adapter object: one per card. It owns the card's CHardware and system thread,
// keeps the persisted settings and answers the port class system's power requests.
// Miniports and the control device reach it through IAdapterCommon.
#pragma once

#include "platform/portcls/PortCls.h"

#include "driver/hardware/Hardware.h"

class CAsioService;
class CMiniportWave;
class CMiniportTopology;

inline constexpr ULONG POOL_TAG_OBJECT = 'PcCr';   // reference-counted objects
inline constexpr ULONG POOL_TAG_NEW = 'PcNw';      // other driver allocations
inline constexpr ULONG POOL_TAG_REGISTRY = 'Wdm '; // registry value buffers

// {A26C5078-9D46-4B21-8C08-320227F01376}
DEFINE_GUID(IID_IAdapterCommon, 0xA26C5078, 0x9D46, 0x4B21, 0x8C, 0x08, 0x32, 0x02, 0x27, 0xF0, 0x13, 0x76);

// The slot order is part of the contract with the miniports: do not reorder.
DECLARE_INTERFACE_(IAdapterCommon, IUnknown)
{
    STDMETHOD_(NTSTATUS, Init)(THIS_ PRESOURCELIST resourceList, PDEVICE_OBJECT deviceObject) PURE;
    STDMETHOD_(USHORT, GetMtBase)(THIS) PURE;
    STDMETHOD_(void, LoadSettings)(THIS) PURE;
    STDMETHOD_(void, SaveSettings)(THIS) PURE;
    STDMETHOD_(void, LoadChannelConfig)(THIS_ PULONG mask, PULONG channels) PURE;
    STDMETHOD_(NTSTATUS, SaveChannelConfig)(THIS_ ULONG mask) PURE;
    // Changes *value only when the value exists with 4 data bytes.
    STDMETHOD_(NTSTATUS, ReadSetting)(THIS_ PCWSTR valueName, PULONG value) PURE;
    STDMETHOD_(NTSTATUS, WriteSetting)(THIS_ PCWSTR valueName, ULONG value) PURE;
    STDMETHOD_(CHardware*, GetHardware)(THIS) PURE;
    STDMETHOD_(CAsioService*, GetAsioService)(THIS) PURE;
    // Bracket multi-step register sequences; recursive for the owning thread.
    // PASSIVE_LEVEL only.
    STDMETHOD_(void, Lock)(THIS) PURE;
    STDMETHOD_(void, Unlock)(THIS) PURE;
    STDMETHOD_(void, MarkSettingsDirty)(THIS) PURE;
    STDMETHOD_(void, SetWaveMiniport)(THIS_ CMiniportWave * miniport) PURE;
    STDMETHOD_(CMiniportWave*, GetWaveMiniport)(THIS) PURE;
    // The topology miniport whose subscribers hear of node value changes. Detach
    // waits for a report in progress and only clears the miniport it is given.
    STDMETHOD_(void, AttachTopologyMiniport)(THIS_ CMiniportTopology * miniport) PURE;
    STDMETHOD_(void, DetachTopologyMiniport)(THIS_ CMiniportTopology * miniport) PURE;
    // After anything that may have changed a node's value outside the topology
    // miniport's own requests. Not with the adapter's lock held.
    STDMETHOD_(void, ReportNodeChanges)(THIS) PURE;
};
typedef IAdapterCommon* PADAPTERCOMMON;

// Creates an adapter object (zero-filled nonpaged pool, tag "PcCr") and gives its
// IUnknown with one reference.
NTSTATUS NewAdapterCommon(PUNKNOWN* unknown, REFCLSID classId, PUNKNOWN unknownOuter, POOL_TYPE poolType);

inline constexpr ULONG MT_SAVE_REGISTER_COUNT = 10;

class CAdapterCommon : public IAdapterCommon, public IAdapterPowerManagement, public CUnknown
{
public:
    DECLARE_STD_UNKNOWN();
    explicit CAdapterCommon(PUNKNOWN unknownOuter);
    ~CAdapterCommon() override;

    // IAdapterCommon
    STDMETHODIMP_(NTSTATUS) Init(PRESOURCELIST resourceList, PDEVICE_OBJECT deviceObject) override;
    STDMETHODIMP_(USHORT) GetMtBase() override;
    STDMETHODIMP_(void) LoadSettings() override;
    STDMETHODIMP_(void) SaveSettings() override;
    STDMETHODIMP_(void) LoadChannelConfig(PULONG mask, PULONG channels) override;
    STDMETHODIMP_(NTSTATUS) SaveChannelConfig(ULONG mask) override;
    STDMETHODIMP_(NTSTATUS) ReadSetting(PCWSTR valueName, PULONG value) override;
    STDMETHODIMP_(NTSTATUS) WriteSetting(PCWSTR valueName, ULONG value) override;
    STDMETHODIMP_(CHardware*) GetHardware() override;
    STDMETHODIMP_(CAsioService*) GetAsioService() override;
    STDMETHODIMP_(void) Lock() override;
    STDMETHODIMP_(void) Unlock() override;
    STDMETHODIMP_(void) MarkSettingsDirty() override;
    STDMETHODIMP_(void) SetWaveMiniport(CMiniportWave* miniport) override;
    STDMETHODIMP_(CMiniportWave*) GetWaveMiniport() override;
    STDMETHODIMP_(void) AttachTopologyMiniport(CMiniportTopology* miniport) override;
    STDMETHODIMP_(void) DetachTopologyMiniport(CMiniportTopology* miniport) override;
    STDMETHODIMP_(void) ReportNodeChanges() override;

    // IAdapterPowerManagement
    IMP_IAdapterPowerManagement;

    // Port bases of the two register blocks, for CHardware.
    PUCHAR ControllerBase() const { return ctrlBase; }
    PUCHAR MultitrackBase() const { return mtBase; }

private:
    struct MT_SAVED_REGISTER {
        UCHAR offset;
        UCHAR value;
    };

    static VOID NTAPI SystemThreadRoutine(PVOID context);
    void RunSystemThread();
    NTSTATUS StartSystemThread();
    void StopSystemThread();

    NTSTATUS OpenSettingsKey(PREGISTRYKEY* settingsKey);
    void ApplySavedSettings(PREGISTRYKEY settingsKey);
    void WriteAllSettings(PREGISTRYKEY settingsKey);

    void SaveControllerRegisters();
    void RestoreControllerRegisters();
    void ReprogramConverters();

    PDEVICE_OBJECT deviceObject = nullptr;
    PUCHAR ctrlBase = nullptr;
    PUCHAR mtBase = nullptr;
    CHardware* hardware = nullptr;
    CAsioService* asioService = nullptr;
    MT_SAVED_REGISTER mtSaveTable[MT_SAVE_REGISTER_COUNT] = {};
    UCHAR ctrlSaveArea[0x20] = {};
    DEVICE_POWER_STATE devicePowerState = PowerDeviceUnspecified;
    PVOID threadObject = nullptr;
    volatile LONG stopThread = 0;
    volatile LONG settingsDirty = 0;
    CMiniportWave* waveMiniport = nullptr;
    KMUTEX registerLock;
    CMiniportTopology* topologyMiniport = nullptr;
    // Guards topologyMiniport for the length of a report; taken before registerLock.
    KMUTEX topologyLock;
};

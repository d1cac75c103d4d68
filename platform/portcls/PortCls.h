// Our port class system: the Pc* calls and the interfaces an adapter driver uses,
// with the platform's names and semantics. What has been registered with it can be
// inspected through host/PortClsInspect.h.
#pragma once

#include "platform/kernel/Wdm.h"
#include "platform/portcls/DmaChannel.h"
#include "platform/portcls/Guid.h"
#include "platform/portcls/Ks.h"
#include "platform/portcls/KsMedia.h"
#include "platform/portcls/StdUnknown.h"
#include "platform/portcls/Unknown.h"

// ---- Class and interface identifiers ----------------------------------------------
DEFINE_GUID(IID_IResourceList, 0x22C6AC60, 0x851B, 0x11D0, 0x9A, 0x7F, 0x00, 0xAA, 0x00, 0x38, 0xAC, 0xFE);
DEFINE_GUID(IID_IRegistryKey, 0xE8DA4302, 0xF304, 0x11D0, 0x95, 0x8B, 0x00, 0xC0, 0x4F, 0xB9, 0x25, 0xD3);
DEFINE_GUID(IID_IPort, 0xB4C90A25, 0x5791, 0x11D0, 0x86, 0xF9, 0x00, 0xA0, 0xC9, 0x11, 0xB5, 0x44);
DEFINE_GUID(IID_IPortWaveCyclic, 0xB4C90A26, 0x5791, 0x11D0, 0x86, 0xF9, 0x00, 0xA0, 0xC9, 0x11, 0xB5, 0x44);
DEFINE_GUID(IID_IPortTopology, 0xB4C90A30, 0x5791, 0x11D0, 0x86, 0xF9, 0x00, 0xA0, 0xC9, 0x11, 0xB5, 0x44);
DEFINE_GUID(CLSID_PortWaveCyclic, 0xB4C90A2A, 0x5791, 0x11D0, 0x86, 0xF9, 0x00, 0xA0, 0xC9, 0x11, 0xB5, 0x44);
DEFINE_GUID(CLSID_PortTopology, 0xB4C90A32, 0x5791, 0x11D0, 0x86, 0xF9, 0x00, 0xA0, 0xC9, 0x11, 0xB5, 0x44);
DEFINE_GUID(IID_IAdapterPowerManagement, 0x793417D0, 0x35FE, 0x11D1, 0xAD, 0x08, 0x00, 0xA0, 0xC9, 0x0A, 0xB1,
            0xB0);

// Size of the port class part at the start of a device extension; a driver's own
// part starts after it.
inline constexpr ULONG PORT_CLASS_DEVICE_EXTENSION_SIZE = 64 * sizeof(ULONG_PTR);

// ---- IResourceList ----------------------------------------------------------------
// The hardware resources of a device start, in translated and untranslated form.
DECLARE_INTERFACE_(IResourceList, IUnknown)
{
    STDMETHOD_(ULONG, NumberOfEntries)(THIS) PURE;
    STDMETHOD_(ULONG, NumberOfEntriesOfType)(THIS_ CM_RESOURCE_TYPE type) PURE;
    // Null when there is no index'th entry of the type.
    STDMETHOD_(PCM_PARTIAL_RESOURCE_DESCRIPTOR, FindTranslatedEntry)(THIS_ CM_RESOURCE_TYPE type, ULONG index) PURE;
    STDMETHOD_(PCM_PARTIAL_RESOURCE_DESCRIPTOR, FindUntranslatedEntry)(THIS_ CM_RESOURCE_TYPE type, ULONG index) PURE;
    // Sublists only: STATUS_INSUFFICIENT_RESOURCES when full.
    STDMETHOD_(NTSTATUS, AddEntry)(THIS_ PCM_PARTIAL_RESOURCE_DESCRIPTOR translated,
                                   PCM_PARTIAL_RESOURCE_DESCRIPTOR untranslated) PURE;
    STDMETHOD_(NTSTATUS, AddEntryFromParent)(THIS_ IResourceList * parent, CM_RESOURCE_TYPE type, ULONG index) PURE;
    // The whole lists, one full descriptor each.
    STDMETHOD_(PCM_RESOURCE_LIST, TranslatedList)(THIS) PURE;
    STDMETHOD_(PCM_RESOURCE_LIST, UntranslatedList)(THIS) PURE;

    // The platform's shorthand forms.
    ULONG NumberOfPorts() { return NumberOfEntriesOfType(CmResourceTypePort); }
    ULONG NumberOfInterrupts() { return NumberOfEntriesOfType(CmResourceTypeInterrupt); }
    ULONG NumberOfMemories() { return NumberOfEntriesOfType(CmResourceTypeMemory); }
    ULONG NumberOfDmas() { return NumberOfEntriesOfType(CmResourceTypeDma); }
    PCM_PARTIAL_RESOURCE_DESCRIPTOR FindTranslatedPort(ULONG n) { return FindTranslatedEntry(CmResourceTypePort, n); }
    PCM_PARTIAL_RESOURCE_DESCRIPTOR FindTranslatedInterrupt(ULONG n)
    {
        return FindTranslatedEntry(CmResourceTypeInterrupt, n);
    }
    PCM_PARTIAL_RESOURCE_DESCRIPTOR FindTranslatedMemory(ULONG n) { return FindTranslatedEntry(CmResourceTypeMemory, n); }
    PCM_PARTIAL_RESOURCE_DESCRIPTOR FindTranslatedDma(ULONG n) { return FindTranslatedEntry(CmResourceTypeDma, n); }
    PCM_PARTIAL_RESOURCE_DESCRIPTOR FindUntranslatedPort(ULONG n) { return FindUntranslatedEntry(CmResourceTypePort, n); }
    PCM_PARTIAL_RESOURCE_DESCRIPTOR FindUntranslatedInterrupt(ULONG n)
    {
        return FindUntranslatedEntry(CmResourceTypeInterrupt, n);
    }
    NTSTATUS AddPortFromParent(IResourceList * parent, ULONG n) { return AddEntryFromParent(parent, CmResourceTypePort, n); }
    NTSTATUS AddInterruptFromParent(IResourceList * parent, ULONG n)
    {
        return AddEntryFromParent(parent, CmResourceTypeInterrupt, n);
    }
};
typedef IResourceList* PRESOURCELIST;

// A list over the given resource lists (they are copied).
NTSTATUS PcNewResourceList(PRESOURCELIST* outResourceList, PUNKNOWN outerUnknown, POOL_TYPE poolType,
                           PCM_RESOURCE_LIST translatedResources, PCM_RESOURCE_LIST untranslatedResources);
// An empty list of at most maximumEntries entries, filled from parentList with
// AddEntryFromParent.
NTSTATUS PcNewResourceSublist(PRESOURCELIST* outResourceList, PUNKNOWN outerUnknown, POOL_TYPE poolType,
                              PRESOURCELIST parentList, ULONG maximumEntries);

// ---- IRegistryKey -----------------------------------------------------------------
// A registry key; the key is closed with the last reference.
DECLARE_INTERFACE_(IRegistryKey, IUnknown)
{
    STDMETHOD_(NTSTATUS, QueryKey)(THIS_ KEY_INFORMATION_CLASS keyInformationClass, PVOID keyInformation,
                                   ULONG length, PULONG resultLength) PURE;
    STDMETHOD_(NTSTATUS, EnumerateKey)(THIS_ ULONG index, KEY_INFORMATION_CLASS keyInformationClass,
                                       PVOID keyInformation, ULONG length, PULONG resultLength) PURE;
    STDMETHOD_(NTSTATUS, QueryValueKey)(THIS_ PUNICODE_STRING valueName,
                                        KEY_VALUE_INFORMATION_CLASS keyValueInformationClass,
                                        PVOID keyValueInformation, ULONG length, PULONG resultLength) PURE;
    STDMETHOD_(NTSTATUS, EnumerateValueKey)(THIS_ ULONG index, KEY_VALUE_INFORMATION_CLASS keyValueInformationClass,
                                            PVOID keyValueInformation, ULONG length, PULONG resultLength) PURE;
    STDMETHOD_(NTSTATUS, SetValueKey)(THIS_ PUNICODE_STRING valueName, ULONG type, PVOID data, ULONG dataSize) PURE;
    // Opens the subkey, creating it when missing.
    STDMETHOD_(NTSTATUS, NewSubKey)(THIS_ IRegistryKey * *subKey, PUNKNOWN outerUnknown, ACCESS_MASK desiredAccess,
                                    PUNICODE_STRING subKeyName, ULONG createOptions, PULONG disposition) PURE;
    // Deletes the key (it must have no subkeys); the object then refuses further use.
    STDMETHOD_(NTSTATUS, DeleteKey)(THIS) PURE;
};
typedef IRegistryKey* PREGISTRYKEY;

typedef enum {
    GeneralRegistryKey,         // objectAttributes names the key
    DeviceRegistryKey,          // the device's hardware key
    DriverRegistryKey,          // the device's software (driver) key
    HwProfileRegistryKey,       // not offered on this platform
    DeviceInterfaceRegistryKey, // not offered on this platform
} REGISTRY_KEY_TYPE;

// deviceObject: the device object the adapter was added with (for the device and
// driver keys). subDevice is unused. The key is opened (created when missing) with
// desiredAccess; the two key types this platform does not offer are refused with
// STATUS_INVALID_PARAMETER.
NTSTATUS PcNewRegistryKey(PREGISTRYKEY* outRegistryKey, PUNKNOWN outerUnknown, ULONG registryKeyType,
                          ACCESS_MASK desiredAccess, PVOID deviceObject, PVOID subDevice,
                          POBJECT_ATTRIBUTES objectAttributes, ULONG createOptions, PULONG disposition);

// The physical device's property (IoGetDeviceProperty) for the adapter's device.
NTSTATUS PcGetDeviceProperty(PVOID deviceObject, DEVICE_REGISTRY_PROPERTY deviceProperty, ULONG bufferLength,
                             PVOID propertyBuffer, PULONG resultLength);

// ---- Ports ---------------------------------------------------------------------------
// Miniport interfaces are declared with the streaming and topology support.
struct IMiniport;
typedef IMiniport* PMINIPORT;

DECLARE_INTERFACE_(IPort, IUnknown)
{
    // Binds the port to its miniport and adapter (both referenced by the port):
    // the miniport's own Init (IMiniportTopology or IMiniportWaveCyclic, as the
    // port's kind; another miniport is STATUS_INVALID_PARAMETER), then its filter
    // description. The miniport's failure is returned and leaves the port unbound.
    STDMETHOD_(NTSTATUS, Init)(THIS_ PDEVICE_OBJECT deviceObject, PIRP irp, PUNKNOWN unknownMiniport,
                               PUNKNOWN unknownAdapter, PRESOURCELIST resourceList) PURE;
    STDMETHOD_(NTSTATUS, GetDeviceProperty)(THIS_ DEVICE_REGISTRY_PROPERTY deviceProperty, ULONG bufferLength,
                                            PVOID propertyBuffer, PULONG resultLength) PURE;
    STDMETHOD_(NTSTATUS, NewRegistryKey)(THIS_ PREGISTRYKEY * outRegistryKey, PUNKNOWN outerUnknown,
                                         ULONG registryKeyType, ACCESS_MASK desiredAccess,
                                         POBJECT_ATTRIBUTES objectAttributes, ULONG createOptions,
                                         PULONG disposition) PURE;
};
typedef IPort* PPORT;

struct IServiceGroup;

DECLARE_INTERFACE_(IPortWaveCyclic, IPort)
{
    // Services the group now (its members' RequestService run in a DPC); what a
    // miniport's interrupt routine calls at each notification interval.
    STDMETHOD_(void, Notify)(THIS_ IServiceGroup * serviceGroup) PURE;
    // A bus-master channel whose buffers hold at most maximumLength bytes at
    // physical addresses below 4 GiB with dma32BitAddresses or dma64BitAddresses,
    // below 16 MiB otherwise. resourceList, dmaWidth and dmaSpeed are not used.
    // STATUS_INSUFFICIENT_RESOURCES when the channel cannot be created.
    STDMETHOD_(NTSTATUS, NewMasterDmaChannel)(THIS_ PDMACHANNEL * dmaChannel, PUNKNOWN outerUnknown,
                                              PRESOURCELIST resourceList, ULONG maximumLength,
                                              BOOLEAN dma32BitAddresses, BOOLEAN dma64BitAddresses,
                                              DMA_WIDTH dmaWidth, DMA_SPEED dmaSpeed) PURE;
    // Slave channels need the system DMA controller, which this platform does not
    // have: always STATUS_NOT_SUPPORTED.
    STDMETHOD_(NTSTATUS, NewSlaveDmaChannel)(THIS_ PDMACHANNEL * dmaChannel, PUNKNOWN outerUnknown,
                                             PRESOURCELIST resourceList, ULONG dmaIndex, ULONG maximumLength,
                                             BOOLEAN demandMode, DMA_SPEED dmaSpeed) PURE;
};
typedef IPortWaveCyclic* PPORTWAVECYCLIC;

DECLARE_INTERFACE_(IPortTopology, IPort) {};
typedef IPortTopology* PPORTTOPOLOGY;

// CLSID_PortWaveCyclic or CLSID_PortTopology; any other class is refused with
// STATUS_INVALID_PARAMETER.
NTSTATUS PcNewPort(PPORT* outPort, REFCLSID classId);
// Built-in miniports: this platform has none, so every class is refused with
// STATUS_INVALID_PARAMETER.
NTSTATUS PcNewMiniport(PMINIPORT* outMiniport, REFCLSID classId);

// ---- Power management ------------------------------------------------------------------
DECLARE_INTERFACE_(IAdapterPowerManagement, IUnknown)
{
    STDMETHOD_(void, PowerChangeState)(THIS_ POWER_STATE newState) PURE;
    STDMETHOD_(NTSTATUS, QueryPowerChangeState)(THIS_ POWER_STATE newStateQuery) PURE;
    STDMETHOD_(NTSTATUS, QueryDeviceCapabilities)(THIS_ PDEVICE_CAPABILITIES powerDeviceCaps) PURE;
};
typedef IAdapterPowerManagement* PADAPTERPOWERMANAGEMENT;

#define IMP_IAdapterPowerManagement                                                         \
    STDMETHODIMP_(void) PowerChangeState(POWER_STATE newState) override;                    \
    STDMETHODIMP_(NTSTATUS) QueryPowerChangeState(POWER_STATE newStateQuery) override;      \
    STDMETHODIMP_(NTSTATUS) QueryDeviceCapabilities(PDEVICE_CAPABILITIES powerDeviceCaps) override

// Asks unknown for IAdapterPowerManagement and keeps it for the device's power
// requests (replacing an earlier registration) until the device stops or is removed.
NTSTATUS PcRegisterAdapterPowerManagement(PUNKNOWN unknown, PVOID deviceObject);

// ---- Adapter driver -------------------------------------------------------------------
typedef NTSTATUS (*PCPFNSTARTDEVICE)(PDEVICE_OBJECT deviceObject, PIRP irp, PRESOURCELIST resourceList);

// Installs PcDispatchIrp for create, close, device control, read, write, flush,
// power, system control and plug and play, and addDevice as the driver's AddDevice.
NTSTATUS PcInitializeAdapterDriver(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPathName,
                                   PDRIVER_ADD_DEVICE addDevice);

// Creates the functional device object for the physical device and attaches it.
// startDevice is called when the device starts; maxObjects bounds the number of
// subdevices; deviceExtensionSize 0 gives PORT_CLASS_DEVICE_EXTENSION_SIZE, any
// other value must include that size (the driver's part follows it).
NTSTATUS PcAddAdapterDevice(PDRIVER_OBJECT driverObject, PDEVICE_OBJECT physicalDeviceObject,
                            PCPFNSTARTDEVICE startDevice, ULONG maxObjects, ULONG deviceExtensionSize);

// Dispatch routine for devices added with PcAddAdapterDevice. Plug and play: start
// calls the start callback with the start request's resources; stop and removal
// release what was registered (subdevices, connections, power management); removal
// also deletes the device. Power: device-state queries and changes go to the
// registered IAdapterPowerManagement, and every registered port whose miniport
// offers IPowerNotify hears of the change (before the adapter when the device
// leaves D0, after it when it reaches D0). Create with a registered subdevice's
// name ("\Wave") opens its filter; a create relative to a filter whose name is
// KSSTRING_Pin, a KSPIN_CONNECT and a data format opens a pin on a wave-cyclic
// filter; device control requests to them are the IOCTL_KS_* requests (method
// neither); close closes them. Requests for devices the port class system did not
// create fail with STATUS_INVALID_DEVICE_REQUEST.
NTSTATUS PcDispatchIrp(PDEVICE_OBJECT deviceObject, PIRP irp);

// Registers a port (or any object) as the named subdevice of the device; the
// device keeps a reference. A port's filter becomes a device interface of
// KSCATEGORY_AUDIO (and KSCATEGORY_TOPOLOGY for a topology port, KSCATEGORY_RENDER
// and KSCATEGORY_CAPTURE for a wave-cyclic one) with the name as reference string,
// enabled until the device stops or is removed. STATUS_OBJECT_NAME_COLLISION for a
// name in use, STATUS_INSUFFICIENT_RESOURCES beyond the device's maxObjects.
NTSTATUS PcRegisterSubdevice(PDEVICE_OBJECT deviceObject, PCWSTR name, PUNKNOWN unknown);

// Records that pin fromPin of one registered subdevice feeds pin toPin of another.
// Both must be registered subdevices of the device (STATUS_INVALID_PARAMETER
// otherwise).
NTSTATUS PcRegisterPhysicalConnection(PDEVICE_OBJECT deviceObject, PUNKNOWN fromUnknown, ULONG fromUnknownPin,
                                      PUNKNOWN toUnknown, ULONG toUnknownPin);

// ---- Miniports, descriptors, events and synchronisation ---------------------------------
#include "platform/portcls/Miniport.h"

// CPort: a port of the given kind (wave-cyclic or topology). Init binds the port to
// its device, miniport, adapter and resources; the streaming and topology work
// that a port does with its miniport is built on this binding.
#pragma once

#include "platform/portcls/PortCls.h"
#include "platform/portcls/src/MasterDmaChannel.h"
#include "platform/portcls/src/TopologyPort.h"
#include "platform/portcls/src/WaveCyclicPort.h"

namespace portcls::detail {

// What a port adds to the methods all ports share, by port interface: the
// specialisations in TopologyPort.h and WaveCyclicPort.h.
template <class Interface>
class CPortFace;

// Implements a port for one port interface, whose ID is InterfaceId. A successful Init takes
// references on the miniport, adapter and resource list, and they are held until destruction or
// DropMiniport. Behaviour specific to the port kind comes from CPortFace.
template <class Interface, const GUID& InterfaceId>
class CPort final : public CPortFace<Interface>, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    DEFINE_STD_CONSTRUCTOR(CPort);

    // Releases whatever is still held. DropMiniport nulls the pointers, so nothing is released
    // twice.
    ~CPort() override
    {
        ReleaseIfSet(resourceList_);
        ReleaseIfSet(adapter_);
        ReleaseIfSet(miniport_);
    }

    STDMETHODIMP_(NTSTATUS) Init(PDEVICE_OBJECT deviceObject, PIRP irp, PUNKNOWN unknownMiniport,
                                 PUNKNOWN unknownAdapter, PRESOURCELIST resourceList) override
    {
        UNREFERENCED_PARAMETER(irp);
        // irp is ignored. Device and miniport are required, while the adapter and resource list
        // may be null.
        if (!deviceObject || !unknownMiniport) {
            return STATUS_INVALID_PARAMETER;
        }
        // deviceObject_ serves as the initialised flag, so a second Init on a working port is
        // refused.
        if (deviceObject_) {
            return STATUS_INVALID_DEVICE_REQUEST;
        }
        deviceObject_ = deviceObject;
        // Referenced adds a reference only to non-null pointers, so absent arguments stay null.
        miniport_ = Referenced(unknownMiniport);
        adapter_ = Referenced(unknownAdapter);
        resourceList_ = Referenced(resourceList);
        // The miniport's Init may already use the port, so the port is set up first.
        const NTSTATUS status = this->BindMiniport(unknownMiniport, unknownAdapter, resourceList);
        if (!NT_SUCCESS(status)) {
            // Every reference taken above is dropped and deviceObject_ is cleared. The port
            // returns to its uninitialised state, and Init may be called again.
            DropMiniport();
            deviceObject_ = nullptr;
        }
        return status;
    }

    // Releases what Init referenced.
    void DropMiniport()
    {
        ReleaseIfSet(resourceList_);
        ReleaseIfSet(adapter_);
        ReleaseIfSet(miniport_);
        // Cleared so the destructor and any later DropMiniport release nothing twice.
        resourceList_ = nullptr;
        adapter_ = nullptr;
        miniport_ = nullptr;
    }

    STDMETHODIMP_(NTSTATUS) GetDeviceProperty(DEVICE_REGISTRY_PROPERTY deviceProperty, ULONG bufferLength,
                                              PVOID propertyBuffer, PULONG resultLength) override
    {
        // Device properties need the device recorded by Init.
        if (!deviceObject_) {
            return STATUS_DEVICE_NOT_READY;
        }
        return PcGetDeviceProperty(deviceObject_, deviceProperty, bufferLength, propertyBuffer, resultLength);
    }

    STDMETHODIMP_(NTSTATUS) NewRegistryKey(PREGISTRYKEY* outRegistryKey, PUNKNOWN outerUnknown, ULONG registryKeyType,
                                           ACCESS_MASK desiredAccess, POBJECT_ATTRIBUTES objectAttributes,
                                           ULONG createOptions, PULONG disposition) override
    {
        // A general key is opened from its object attributes alone, so it works before Init.
        // Device and driver keys need deviceObject_, and subDevice is always passed as null.
        if (!deviceObject_ && registryKeyType != GeneralRegistryKey) {
            return STATUS_DEVICE_NOT_READY;
        }
        return PcNewRegistryKey(outRegistryKey, outerUnknown, registryKeyType, desiredAccess, deviceObject_, nullptr,
                                objectAttributes, createOptions, disposition);
    }

private:
    // Returns the same pointer it was given, with a reference added when that pointer is non-null.
    template <class T>
    static T* Referenced(T* object)
    {
        if (object) {
            object->AddRef();
        }
        return object;
    }

    template <class T>
    static void ReleaseIfSet(T* object)
    {
        if (object) {
            object->Release();
        }
    }

    PDEVICE_OBJECT deviceObject_ = nullptr;
    PUNKNOWN miniport_ = nullptr;
    PUNKNOWN adapter_ = nullptr;
    PRESOURCELIST resourceList_ = nullptr;
};

template <class Interface, const GUID& InterfaceId>
STDMETHODIMP_(NTSTATUS) CPort<Interface, InterfaceId>::NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object)
{
    // IUnknown, IPort and the port's own interface all return the Interface pointer. Any other ID
    // is offered to QueryFace, and a reference is added only on a match.
    if (IsEqualGUID(interfaceId, IID_IUnknown) || IsEqualGUID(interfaceId, IID_IPort) ||
        IsEqualGUID(interfaceId, InterfaceId)) {
        *object = static_cast<Interface*>(this);
        this->AddRef();
        return STATUS_SUCCESS;
    }
    if (this->QueryFace(interfaceId, object)) {
        this->AddRef();
        return STATUS_SUCCESS;
    }
    *object = nullptr;
    return STATUS_INVALID_PARAMETER;
}

using CPortWaveCyclic = CPort<IPortWaveCyclic, IID_IPortWaveCyclic>;
using CPortTopology = CPort<IPortTopology, IID_IPortTopology>;

}  // namespace portcls::detail

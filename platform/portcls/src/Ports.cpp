// Port and miniport creation.
#include "platform/portcls/src/Port.h"

namespace {

constexpr ULONG kPortTag = 'PcPt';

// Creates a port with no outer unknown in nonpaged pool. It is returned with one reference, owned
// by the caller.
template <class Port>
NTSTATUS NewPort(PPORT* outPort)
{
    auto* port = new (NonPagedPool, kPortTag) Port(nullptr);
    if (!port) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    *outPort = port;
    port->AddRef();
    return STATUS_SUCCESS;
}

}  // namespace

NTSTATUS PcNewPort(PPORT* outPort, REFCLSID classId)
{
    if (!outPort) {
        return STATUS_INVALID_PARAMETER;
    }
    *outPort = nullptr;
    // Only the wave-cyclic and topology class IDs are served. Any other ID returns an
    // invalid-parameter status with *outPort null.
    if (IsEqualGUID(classId, CLSID_PortWaveCyclic)) {
        return NewPort<portcls::detail::CPortWaveCyclic>(outPort);
    }
    if (IsEqualGUID(classId, CLSID_PortTopology)) {
        return NewPort<portcls::detail::CPortTopology>(outPort);
    }
    return STATUS_INVALID_PARAMETER;
}

NTSTATUS PcNewMiniport(PMINIPORT* outMiniport, REFCLSID classId)
{
    // This call always fails; *outMiniport is cleared when a pointer is given.
    UNREFERENCED_PARAMETER(classId);
    if (outMiniport) {
        *outMiniport = nullptr;
    }
    // The platform's built-in miniports (UART, FM synthesis) do not exist here.
    return STATUS_INVALID_PARAMETER;
}

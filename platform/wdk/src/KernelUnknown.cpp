// CUnknown, the reference-counted base that stdunk.h declares and the platform's
// own stdunk library defines: an object that is not aggregated is its own outer
// unknown, through its non-delegating face (the same three slots as IUnknown).
#include "platform/portcls/PortCls.h"

CUnknown::CUnknown(PUNKNOWN pUnknownOuter)
    : m_ref_count(0),
      m_outer_unknown(pUnknownOuter ? pUnknownOuter
                                    : reinterpret_cast<PUNKNOWN>(static_cast<PNONDELEGATINGUNKNOWN>(this)))
{
}

CUnknown::~CUnknown() = default;

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingAddRef()
{
    return ULONG(InterlockedIncrement(&m_ref_count));
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingRelease()
{
    const LONG count = InterlockedDecrement(&m_ref_count);
    if (count == 0) {
        // Keeps a destructor that takes and drops a reference from deleting twice.
        m_ref_count = 1;
        delete this;
    }
    return ULONG(count);
}

STDMETHODIMP_(NTSTATUS) CUnknown::NonDelegatingQueryInterface(REFIID rIID, PVOID* ppVoid)
{
    if (IsEqualGUIDAligned(rIID, IID_IUnknown)) {
        *ppVoid = PVOID(PUNKNOWN(static_cast<PNONDELEGATINGUNKNOWN>(this)));
        NonDelegatingAddRef();
        return STATUS_SUCCESS;
    }
    *ppVoid = nullptr;
    return STATUS_INVALID_PARAMETER;
}

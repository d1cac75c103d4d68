/*
 * Provides reference counting and aggregation for CUnknown: an inner object forwards to the
 * non-delegating methods, and the count changes atomically.
 */
#include "platform/portcls/StdUnknown.h"

#include "platform/kernel/Interlocked.h"

CUnknown::CUnknown(PUNKNOWN outerUnknown)
    : m_inner(*this), m_lRefCount(0), m_pUnknownOuter(outerUnknown ? outerUnknown : &m_inner)
{
}

CUnknown::~CUnknown() = default;

STDMETHODIMP_(NTSTATUS) CUnknown::NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object)
{
    if (IsEqualGUID(interfaceId, IID_IUnknown)) {
        *object = static_cast<IUnknown*>(&m_inner);
        m_inner.AddRef();
        return STATUS_SUCCESS;
    }
    *object = nullptr;
    // Only IUnknown is known here; for any other id the out pointer is cleared.
    return STATUS_INVALID_PARAMETER;
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingAddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_lRefCount));
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingRelease()
{
    const LONG remaining = InterlockedDecrement(&m_lRefCount);
    if (remaining == 0) {
        // Guards against a re-entrant release while the destructor runs.
        m_lRefCount = 1;
        delete this;
    }
    // Returns the count after the decrement, which is 0 when the object was just deleted.
    return static_cast<ULONG>(remaining);
}

STDMETHODIMP_(NTSTATUS) CUnknown::CInnerUnknown::QueryInterface(REFIID interfaceId, PVOID* object)
{
    return owner_.NonDelegatingQueryInterface(interfaceId, object);
}

STDMETHODIMP_(ULONG) CUnknown::CInnerUnknown::AddRef() { return owner_.NonDelegatingAddRef(); }

STDMETHODIMP_(ULONG) CUnknown::CInnerUnknown::Release() { return owner_.NonDelegatingRelease(); }

/*
 * Implements a reference-counted IClassFactory for one class-table entry. It hands out its own
 * IUnknown or IClassFactory, builds objects through the entry's create function, and forwards
 * LockServer to the server-wide lock count.
 */
#include "asio/ClassFactory.h"

namespace asiokrv5 {

STDMETHODIMP ClassFactory::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) ClassFactory::AddRef()
{
    return ++m_References;
}

STDMETHODIMP_(ULONG) ClassFactory::Release()
{
    // The count starts at 0, so the factory deletes itself when the reference that
    // DllGetClassObject added is released.
    const ULONG left = --m_References;
    if (left == 0) {
        delete this;
    }
    return left;
}

STDMETHODIMP ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out)
{
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    if (outer != nullptr && !IsEqualIID(iid, IID_IUnknown)) {
        return E_NOINTERFACE;
    }
    IUnknown* object = m_Entry.create(outer);
    if (object == nullptr) {
        return E_OUTOFMEMORY;
    }
    // create returns the object with no reference taken. This AddRef keeps it alive through
    // QueryInterface, and if QueryInterface fails, the Release drops the only reference.
    object->AddRef();
    const HRESULT result = object->QueryInterface(iid, out);
    object->Release();
    return result;
}

STDMETHODIMP ClassFactory::LockServer(BOOL lock)
{
    asiokrv5::LockServer(lock != FALSE);
    return S_OK;
}

} // namespace asiokrv5

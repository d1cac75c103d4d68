// The class factory of one entry of the class table, with COM's aggregation rules:
// an outer unknown may only ask for IUnknown, and gets the inner object's
// non-delegating face.
#pragma once

#include "asio/ComServer.h"

#include <atomic>

namespace asiokrv5 {

class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(const ClassEntry& entry) : m_Entry(entry) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    STDMETHODIMP LockServer(BOOL lock) override;

private:
    const ClassEntry& m_Entry;
    std::atomic<ULONG> m_References{0};
};

} // namespace asiokrv5

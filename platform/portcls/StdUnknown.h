// CUnknown: the reference-counted base of port class objects and of the driver's
// own objects, with the macros that let a class expose IUnknown through it.
//
//   class CFoo : public IFoo, public CUnknown {
//   public:
//       DECLARE_STD_UNKNOWN();
//       DEFINE_STD_CONSTRUCTOR(CFoo);
//       ...
//   };
//
// The class answers QueryInterface in NonDelegatingQueryInterface; the IUnknown
// methods of its interfaces delegate to the outer unknown, which is the object's
// own inner unknown when it is not aggregated.
#pragma once

#include "platform/kernel/Pool.h"
#include "platform/portcls/Unknown.h"

class CUnknown : public INonDelegatingUnknown {
public:
    // outerUnknown null: not aggregated. The count starts at 0; the creator adds
    // the first reference.
    explicit CUnknown(PUNKNOWN outerUnknown);
    virtual ~CUnknown();
    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;

    PUNKNOWN GetOuterUnknown() const { return m_pUnknownOuter; }

    // Answers IID_IUnknown with the inner unknown.
    STDMETHODIMP_(NTSTATUS) NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object) override;
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    // Deletes the object when the count reaches 0.
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

private:
    // IUnknown that forwards to the non-delegating methods: the outer unknown of an
    // object that is not aggregated.
    class CInnerUnknown final : public IUnknown {
    public:
        explicit CInnerUnknown(CUnknown& owner) : owner_(owner) {}
        STDMETHODIMP_(NTSTATUS) QueryInterface(REFIID interfaceId, PVOID* object) override;
        STDMETHODIMP_(ULONG) AddRef() override;
        STDMETHODIMP_(ULONG) Release() override;

    private:
        CUnknown& owner_;
    };

    CInnerUnknown m_inner;
    LONG m_lRefCount;
    PUNKNOWN m_pUnknownOuter;
};

// In a class derived from CUnknown and from interfaces: declares
// NonDelegatingQueryInterface and implements the delegating IUnknown methods.
#define DECLARE_STD_UNKNOWN()                                                                         \
    STDMETHODIMP_(NTSTATUS) NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object) override; \
    STDMETHODIMP_(NTSTATUS) QueryInterface(REFIID interfaceId, PVOID* object) override                \
    {                                                                                                 \
        return GetOuterUnknown()->QueryInterface(interfaceId, object);                                \
    }                                                                                                 \
    STDMETHODIMP_(ULONG) AddRef() override { return GetOuterUnknown()->AddRef(); }                    \
    STDMETHODIMP_(ULONG) Release() override { return GetOuterUnknown()->Release(); }

#define DEFINE_STD_CONSTRUCTOR(Class) \
    explicit Class(PUNKNOWN outerUnknown) : CUnknown(outerUnknown) {}

// Casts for NonDelegatingQueryInterface: QICAST(PIFOO) = this as IFoo*,
// QICASTUNKNOWN(PIFOO) = this as the IUnknown of its IFoo face.
#define QICAST(Type) PVOID((Type)(this))
#define QICASTUNKNOWN(Type) PVOID(PUNKNOWN((Type)(this)))

// Body of a creation function: allocates the object zero-filled from the pool
// (tag "PcCr"), gives its base-interface face with one reference in *ppUnknown.
#define STD_CREATE_BODY_(Class, ppUnknown, pUnknownOuter, poolType, base)  \
    NTSTATUS ntStatus;                                                   \
    Class* p = new (poolType, 'PcCr') Class(pUnknownOuter);              \
    if (p) {                                                             \
        *(ppUnknown) = PUNKNOWN((base)(p));                              \
        (*(ppUnknown))->AddRef();                                        \
        ntStatus = STATUS_SUCCESS;                                       \
    } else {                                                             \
        ntStatus = STATUS_INSUFFICIENT_RESOURCES;                        \
    }                                                                    \
    return ntStatus
#define STD_CREATE_BODY(Class, ppUnknown, pUnknownOuter, poolType) \
    STD_CREATE_BODY_(Class, ppUnknown, pUnknownOuter, poolType, PUNKNOWN)

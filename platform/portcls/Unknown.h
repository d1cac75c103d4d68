// IUnknown in the port class system's form: QueryInterface returns an NTSTATUS.
#pragma once

#include "platform/kernel/NtDef.h"
#include "platform/portcls/Guid.h"

typedef LONG HRESULT;

#define STDMETHODCALLTYPE
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define PURE = 0
#define THIS_
#define THIS void
#define DECLARE_INTERFACE(iface) struct iface
#define DECLARE_INTERFACE_(iface, baseiface) struct iface : public baseiface

DEFINE_GUID(IID_IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

DECLARE_INTERFACE(IUnknown)
{
    // On success *object holds a referenced interface pointer; otherwise null and
    // an error status (STATUS_INVALID_PARAMETER by convention).
    STDMETHOD_(NTSTATUS, QueryInterface)(THIS_ REFIID interfaceId, PVOID* object) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
};
typedef IUnknown* PUNKNOWN;

// The inner unknown of an aggregatable object: it keeps the count and answers
// for the object itself, whatever outer unknown the object delegates to.
DECLARE_INTERFACE(INonDelegatingUnknown)
{
    STDMETHOD_(NTSTATUS, NonDelegatingQueryInterface)(THIS_ REFIID interfaceId, PVOID* object) PURE;
    STDMETHOD_(ULONG, NonDelegatingAddRef)(THIS) PURE;
    STDMETHOD_(ULONG, NonDelegatingRelease)(THIS) PURE;
};
typedef INonDelegatingUnknown* PNONDELEGATINGUNKNOWN;

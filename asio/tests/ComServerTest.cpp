// The library's COM rules: the class object, aggregation, the object's identity
// and when the library may be unloaded.
#include "asio/AsioInterface.h"
#include "asio/ComServer.h"

#include <gtest/gtest.h>

#include <atomic>

namespace asiotest {
namespace {

// {6D5E4C3B-2A19-4807-B6F5-E4D3C2B1A098}: no class of ours.
constexpr CLSID kOtherClass = {0x6D5E4C3B, 0x2A19, 0x4807, {0xB6, 0xF5, 0xE4, 0xD3, 0xC2, 0xB1, 0xA0, 0x98}};

// Uses EXPECT because gtest's fatal ASSERT macros need a void function; a failed call leaves the
// result null for the caller to check.
IClassFactory* Factory()
{
    IClassFactory* factory = nullptr;
    EXPECT_EQ(S_OK, DllGetClassObject(CLSID_AsioKRV5, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    return factory;
}

// An aggregating object that counts the references its inner object passes on.
class Outer final : public IUnknown {
public:
    // Refuses every interface, so the test sees only what the inner object does with the outer
    // object's AddRef and Release.
    STDMETHODIMP QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; }
    // Starts at 1 for the test's own hold, so a count of 1 means the inner object holds no
    // reference on the outer one.
    std::atomic<ULONG> references{1};
};

TEST(ComServer, DllGetClassObjectServesOnlyOurClassAsAFactory)
{
    // Starts non-null so that the null check below shows a refused call clears the out pointer.
    void* out = reinterpret_cast<void*>(1);
    // The class id is not an interface of the class object, so DllGetClassObject refuses it even
    // though CreateInstance accepts it.
    EXPECT_EQ(E_NOINTERFACE, DllGetClassObject(CLSID_AsioKRV5, CLSID_AsioKRV5, &out));
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, DllGetClassObject(kOtherClass, IID_IClassFactory, &out));
    EXPECT_EQ(nullptr, out);
    ASSERT_EQ(S_OK, DllGetClassObject(CLSID_AsioKRV5, IID_IUnknown, &out));
    static_cast<IUnknown*>(out)->Release();

    IClassFactory* factory = Factory();
    ASSERT_NE(nullptr, factory);
    void* same = nullptr;
    EXPECT_EQ(S_OK, factory->QueryInterface(IID_IUnknown, &same));
    // COM identity: asking the factory for IUnknown yields the factory's own pointer.
    EXPECT_EQ(static_cast<IUnknown*>(factory), same);
    factory->Release();
    EXPECT_EQ(E_NOINTERFACE, factory->QueryInterface(CLSID_AsioKRV5, &same));
    EXPECT_EQ(E_POINTER, factory->QueryInterface(IID_IUnknown, nullptr));
    // The earlier Release dropped the reference QueryInterface added, so this one drops Factory's
    // reference and the count reaches 0.
    EXPECT_EQ(0u, factory->Release());
}

TEST(ComServer, HostsAskForTheClassAsTheInterface)
{
    IClassFactory* factory = Factory();
    // A null out pointer is rejected before anything is created.
    EXPECT_EQ(E_POINTER, factory->CreateInstance(nullptr, CLSID_AsioKRV5, nullptr));
    IASIO* asio = nullptr;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, CLSID_AsioKRV5, reinterpret_cast<void**>(&asio)));
    factory->Release();
    char name[32] = {};
    asio->getDriverName(name);
    EXPECT_STREQ("KRV5 Asio", name);

    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, asio->QueryInterface(IID_IClassFactory, &other));
    EXPECT_EQ(nullptr, other);
    EXPECT_EQ(E_POINTER, asio->QueryInterface(IID_IUnknown, nullptr));
    IUnknown* unknown = nullptr;
    ASSERT_EQ(S_OK, asio->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
    // One reference from CreateInstance, one from the IUnknown query and one here make 3; the
    // releases below bring it back to 0.
    EXPECT_EQ(3u, asio->AddRef());
    asio->Release();
    unknown->Release();
    EXPECT_EQ(0u, asio->Release());
}

TEST(ComServer, AnAggregatedObjectGivesItsInnerUnknownAndDelegatesTheRest)
{
    IClassFactory* factory = Factory();
    Outer outer;
    void* out = reinterpret_cast<void*>(1);
    // With an outer object only IID_IUnknown may be asked for; the refusal also clears the out
    // pointer.
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(&outer, CLSID_AsioKRV5, &out));
    EXPECT_EQ(nullptr, out);
    IUnknown* inner = nullptr;
    ASSERT_EQ(S_OK, factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)));
    factory->Release();
    // Creating the inner object takes no reference on the outer one.
    EXPECT_EQ(1u, outer.references.load());

    IASIO* asio = nullptr;
    ASSERT_EQ(S_OK, inner->QueryInterface(CLSID_AsioKRV5, reinterpret_cast<void**>(&asio)));
    EXPECT_EQ(2u, outer.references.load());  // the face's reference is the outer object's
    asio->Release();
    EXPECT_EQ(1u, outer.references.load());
    // The face's reference went to the outer object, so the inner object's own count is 1 and this
    // release ends it.
    EXPECT_EQ(0u, inner->Release());
}

TEST(ComServer, TheLibraryStaysWhileObjectsLiveOrTheServerIsLocked)
{
    // Requires that no object or server lock from earlier tests remains.
    ASSERT_EQ(S_OK, DllCanUnloadNow());
    IClassFactory* factory = Factory();
    IUnknown* object = nullptr;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)));
    EXPECT_EQ(S_FALSE, DllCanUnloadNow());
    object->Release();
    // The factory is still alive here, yet unloading is allowed: a live factory alone does not
    // hold the library, while objects and LockServer do.
    EXPECT_EQ(S_OK, DllCanUnloadNow());
    factory->LockServer(TRUE);
    EXPECT_EQ(S_FALSE, DllCanUnloadNow());
    factory->LockServer(FALSE);
    factory->Release();
    EXPECT_EQ(S_OK, DllCanUnloadNow());
}

} // namespace
} // namespace asiotest

/*
 * Tests drive the fake adapter driver through a host kernel (load, add device, start with a fixed
 * resource set, stop, remove, power changes) and then check what the port class library recorded.
 * Before each test the fixture resets the fake's state and the registry. After each test it
 * removes the device if it is still attached, unloads the driver and checks that no pool
 * allocation under the listed tags is left. The last test exercises resource lists on their own.
 */
#include "FakeAdapter.h"
#include "TestTopology.h"

#include "platform/kernel/host/Pnp.h"
#include "platform/kernel/host/PoolStats.h"
#include "platform/kernel/host/Registry.h"
#include "platform/kernel/host/Strings.h"
#include "platform/portcls/host/PortClsInspect.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Two I/O port ranges given as start and length (0xE800 of 0x20, then 0xE400 of 0x80) and one
// interrupt with vector 17; the start test checks that these come through in this order.
const kernel::HardwareResources kCardResources{{{0xE800, 0x20}, {0xE400, 0x80}}, {{17, 5}}};

class AdapterDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // State() is one static object shared by every test, so it and the registry are reset
        // here.
        fake::State() = fake::Behaviour{};
        kernel::Registry::Clear();
        NTSTATUS status = STATUS_UNSUCCESSFUL;
        // Loading runs fake::DriverEntry, which installs the port class dispatcher and AddDevice.
        driver_ = kernel::LoadDriver(fake::DriverEntry, u"fake", &status);
        ASSERT_EQ(status, STATUS_SUCCESS);
        kernel::PhysicalDeviceInfo info;
        info.description = u"Test card";
        info.driverKeyIndex = 3;
        pdo_ = kernel::CreatePhysicalDevice(info);
        ASSERT_EQ(kernel::AddDevice(driver_, pdo_), STATUS_SUCCESS);
        fdo_ = kernel::TopOfStack(pdo_);
        // A top of stack different from the PDO shows that AddDevice attached a device object
        // above it.
        ASSERT_NE(fdo_, pdo_);
    }

    void TearDown() override
    {
        // A test that already removed the device leaves the PDO on top, and the second removal is
        // skipped.
        if (kernel::TopOfStack(pdo_) != pdo_) {
            EXPECT_EQ(kernel::RemoveDevice(pdo_), STATUS_SUCCESS);
        }
        kernel::UnloadDriver(driver_);
        kernel::DeletePhysicalDevice(pdo_);
        // Any allocation still outstanding under these tags after unload means something was not
        // released; the tag is printed in hex.
        for (const ULONG tag : {ULONG('PcCr'), ULONG('PcPt'), ULONG('PcRl'), ULONG('PcRk')}) {
            EXPECT_EQ(kernel::OutstandingPoolAllocations(tag), 0u) << "tag " << std::hex << tag;
        }
    }

    PDRIVER_OBJECT driver_ = nullptr;
    PDEVICE_OBJECT pdo_ = nullptr;
    PDEVICE_OBJECT fdo_ = nullptr;
};

TEST_F(AdapterDeviceTest, EntryInstallsTheDispatcherAndAddDeviceAttachesAnAdapterDevice)
{
    // Each of these major functions must be routed through PcDispatchIrp.
    for (const UCHAR major : {IRP_MJ_CREATE, IRP_MJ_CLOSE, IRP_MJ_DEVICE_CONTROL, IRP_MJ_PNP, IRP_MJ_POWER}) {
        EXPECT_EQ(driver_->MajorFunction[major], PcDispatchIrp) << int(major);
    }
    EXPECT_EQ(fdo_->DriverObject, driver_);
    EXPECT_EQ(fdo_->Flags & DO_DEVICE_INITIALIZING, 0u);
    EXPECT_EQ(portcls::PhysicalDeviceOf(fdo_), pdo_);
    EXPECT_FALSE(portcls::IsStarted(fdo_));
}

TEST_F(AdapterDeviceTest, StartHandsTheTwoPortRangesAndTheInterruptToTheStartCallback)
{
    ASSERT_EQ(kernel::StartDevice(pdo_, kCardResources), STATUS_SUCCESS);
    const fake::StartRecord& start = fake::State().start;
    EXPECT_EQ(start.calls, 1);
    EXPECT_EQ(start.ports, 2u);
    EXPECT_EQ(start.interrupts, 1u);
    // The fake records translated ports in the order the resource set lists them.
    EXPECT_EQ(start.portStart[0], 0xE800u);
    EXPECT_EQ(start.portLength[0], 0x20u);
    EXPECT_EQ(start.portStart[1], 0xE400u);
    EXPECT_EQ(start.portLength[1], 0x80u);
    EXPECT_EQ(start.vector, 17u);
    EXPECT_TRUE(portcls::IsStarted(fdo_));
}

TEST_F(AdapterDeviceTest, WhatTheStartCallbackRegisteredCanBeInspected)
{
    ASSERT_EQ(kernel::StartDevice(pdo_, kCardResources), STATUS_SUCCESS);
    const auto subdevices = portcls::RegisteredSubdevices(fdo_);
    ASSERT_EQ(subdevices.size(), 2u);
    // The order follows the start callback, which installs Topology before Wave.
    EXPECT_EQ(subdevices[0].name, u"Topology");
    EXPECT_EQ(subdevices[1].name, u"Wave");
    const auto connections = portcls::PhysicalConnections(fdo_);
    ASSERT_EQ(connections.size(), 2u);
    // The first connection runs from wave pin 1 to topology pin 5, and the second from topology to
    // wave pin 3.
    EXPECT_EQ(connections[0].fromSubdevice, u"Wave");
    EXPECT_EQ(connections[0].fromPin, 1u);
    EXPECT_EQ(connections[0].toSubdevice, u"Topology");
    EXPECT_EQ(connections[0].toPin, 5u);
    EXPECT_EQ(connections[1].fromSubdevice, u"Topology");
    EXPECT_EQ(connections[1].toPin, 3u);
    EXPECT_NE(portcls::RegisteredPowerManagement(fdo_), nullptr);
}

TEST_F(AdapterDeviceTest, AFailedStartReportsTheCallbacksStatus)
{
    // The start callback returns this status after recording resources and before registering
    // anything.
    fake::State().startResult = STATUS_DEVICE_CONFIGURATION_ERROR;
    EXPECT_EQ(kernel::StartDevice(pdo_, kCardResources), STATUS_DEVICE_CONFIGURATION_ERROR);
    EXPECT_FALSE(portcls::IsStarted(fdo_));
}

TEST_F(AdapterDeviceTest, StopReleasesEverythingTheAdapterRegistered)
{
    ASSERT_EQ(kernel::StartDevice(pdo_, kCardResources), STATUS_SUCCESS);
    // The count is checked above zero first, so the zero after stop shows a release rather than
    // nothing ever allocated.
    ASSERT_GT(kernel::OutstandingPoolAllocations('PcPt'), 0u);
    ASSERT_EQ(kernel::StopDevice(pdo_), STATUS_SUCCESS);
    EXPECT_TRUE(portcls::RegisteredSubdevices(fdo_).empty());
    EXPECT_TRUE(portcls::PhysicalConnections(fdo_).empty());
    EXPECT_EQ(portcls::RegisteredPowerManagement(fdo_), nullptr);
    EXPECT_EQ(kernel::OutstandingPoolAllocations('PcPt'), 0u);
    EXPECT_EQ(kernel::OutstandingPoolAllocations('PcCr'), 0u);
}

TEST_F(AdapterDeviceTest, RemoveDetachesAndDeletesTheAdapterDevice)
{
    ASSERT_EQ(kernel::StartDevice(pdo_, kCardResources), STATUS_SUCCESS);
    ASSERT_EQ(kernel::RemoveDevice(pdo_), STATUS_SUCCESS);
    // After removal the PDO is alone on its stack and the driver owns no device objects.
    EXPECT_EQ(kernel::TopOfStack(pdo_), pdo_);
    EXPECT_EQ(driver_->DeviceObject, nullptr);
}

TEST_F(AdapterDeviceTest, DevicePowerChangesReachTheRegisteredPowerManagement)
{
    ASSERT_EQ(kernel::StartDevice(pdo_, kCardResources), STATUS_SUCCESS);
    // The fake adapter's QueryPowerChangeState refuses D2.
    fake::State().power.refused = PowerDeviceD2;
    struct Step {
        DEVICE_POWER_STATE state;
        NTSTATUS status;
        DEVICE_POWER_STATE after;
    };
    // Traced: D3 is queried and applied. D3 again is queried but, being the current state, is not
    // changed. D2 is queried, refused with STATUS_NOT_IMPLEMENTED, and the state stays D3. D0 is
    // queried and applied. That gives four queries and two changes.
    const Step steps[] = {
        {PowerDeviceD3, STATUS_SUCCESS, PowerDeviceD3},
        {PowerDeviceD3, STATUS_SUCCESS, PowerDeviceD3},          // same state: no change call
        {PowerDeviceD2, STATUS_NOT_IMPLEMENTED, PowerDeviceD3},  // refused by the query
        {PowerDeviceD0, STATUS_SUCCESS, PowerDeviceD0},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(kernel::SetDevicePowerState(pdo_, step.state), step.status) << step.state;
        EXPECT_EQ(portcls::CurrentDevicePowerState(fdo_), step.after) << step.state;
    }
    const fake::PowerRecord& power = fake::State().power;
    EXPECT_EQ(power.queries, (std::vector<DEVICE_POWER_STATE>{PowerDeviceD3, PowerDeviceD3, PowerDeviceD2, PowerDeviceD0}));
    EXPECT_EQ(power.changes, (std::vector<DEVICE_POWER_STATE>{PowerDeviceD3, PowerDeviceD0}));

    DEVICE_CAPABILITIES capabilities{};
    EXPECT_EQ(kernel::QueryCapabilities(pdo_, &capabilities), STATUS_SUCCESS);
    // DeviceD2 comes from the fake's QueryDeviceCapabilities, and the working state is expected to
    // map to D0.
    EXPECT_EQ(capabilities.DeviceD2, 1u);
    EXPECT_EQ(capabilities.DeviceState[PowerSystemWorking], PowerDeviceD0);
}

TEST_F(AdapterDeviceTest, RegistrationsAreCheckedAgainstTheDevicesLimits)
{
    ASSERT_EQ(kernel::StartDevice(pdo_, kCardResources), STATUS_SUCCESS);
    PUNKNOWN extra = nullptr;
    // A fresh topology miniport serves as the unknown to register.
    ASSERT_EQ(testtopo::NewTopologyMiniport(&extra), STATUS_SUCCESS);
    // Names compare without regard to case: "wave" collides with the registered "Wave".
    EXPECT_EQ(PcRegisterSubdevice(fdo_, u"wave", extra), STATUS_OBJECT_NAME_COLLISION);
    // A connection from extra to itself is refused while extra is not yet registered.
    EXPECT_EQ(PcRegisterPhysicalConnection(fdo_, extra, 0, extra, 1), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(PcRegisterSubdevice(fdo_, u"Third", extra), STATUS_SUCCESS);
    // AddDevice allowed 3 objects, and Topology, Wave and Third fill them.
    EXPECT_EQ(PcRegisterSubdevice(fdo_, u"Fourth", extra), STATUS_INSUFFICIENT_RESOURCES); // 3 at most
    // The PDO is not an adapter device, so registering on it is refused.
    EXPECT_EQ(PcRegisterSubdevice(pdo_, u"Elsewhere", extra), STATUS_INVALID_PARAMETER);
    extra->Release();
}

TEST_F(AdapterDeviceTest, PortsAnswerForTheirDevice)
{
    ASSERT_EQ(kernel::StartDevice(pdo_, kCardResources), STATUS_SUCCESS);
    // Index 1 is Wave, following the registration order.
    PUNKNOWN wave = portcls::RegisteredSubdevices(fdo_)[1].unknown;
    PVOID port = nullptr;
    ASSERT_EQ(wave->QueryInterface(IID_IPortWaveCyclic, &port), STATUS_SUCCESS);
    PVOID topology = nullptr;
    // The wave port does not answer for the topology interface and clears the out pointer.
    EXPECT_EQ(wave->QueryInterface(IID_IPortTopology, &topology), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(topology, nullptr);

    std::array<WCHAR, 32> description{};
    ULONG length = 0;
    // A 4-byte buffer is too small; length reports the bytes needed, 9 characters plus the
    // terminator, which is 20 bytes.
    EXPECT_EQ(static_cast<PPORT>(port)->GetDeviceProperty(DevicePropertyDeviceDescription, 4, description.data(),
                                                          &length),
              STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, sizeof(u"Test card"));
    EXPECT_EQ(static_cast<PPORT>(port)->GetDeviceProperty(DevicePropertyDeviceDescription, sizeof(description),
                                                          description.data(), &length),
              STATUS_SUCCESS);
    EXPECT_EQ(std::u16string_view(description.data()), u"Test card");
    // The port was already initialised by the start callback, so it refuses a second Init.
    EXPECT_EQ(static_cast<PPORT>(port)->Init(fdo_, nullptr, wave, nullptr, nullptr), STATUS_INVALID_DEVICE_REQUEST);
    static_cast<PPORT>(port)->Release();

    PPORT other = nullptr;
    // IID_IUnknown is not a port class, so no port is made and the out pointer is null.
    EXPECT_EQ(PcNewPort(&other, IID_IUnknown), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(other, nullptr);
}

TEST_F(AdapterDeviceTest, DriverRegistryKeyHoldsASettingsSubkeyCreatedWhenMissing)
{
    // The last path element is driverKeyIndex 3 written as four digits.
    const std::u16string driverKey = kernel::DriverKeyPath(pdo_);
    EXPECT_EQ(driverKey,
              u"\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Class\\"
              u"{4d36e96c-e325-11ce-bfc1-08002be10318}\\0003");
    // Seeds a DWORD value under the driver key so it can be read back through the port class key.
    kernel::Registry::SetDword(driverKey, u"SensauraEnable", 1);

    PREGISTRYKEY key = nullptr;
    ASSERT_EQ(PcNewRegistryKey(&key, nullptr, DriverRegistryKey, KEY_ALL_ACCESS, fdo_, nullptr, nullptr, 0, nullptr),
              STATUS_SUCCESS);
    std::array<UCHAR, 32> buffer{};
    ULONG resultLength = 0;
    kernel::OwnedUnicodeString sensaura{u"SensauraEnable"};
    ASSERT_EQ(key->QueryValueKey(sensaura.Get(), KeyValuePartialInformation, buffer.data(), buffer.size(),
                                 &resultLength),
              STATUS_SUCCESS);
    // A DWORD value holds 4 bytes of data.
    EXPECT_EQ(reinterpret_cast<KEY_VALUE_PARTIAL_INFORMATION*>(buffer.data())->DataLength, 4u);

    kernel::OwnedUnicodeString settingsName{u"Settings"};
    PREGISTRYKEY settings = nullptr;
    ULONG disposition = 0;
    ASSERT_EQ(key->NewSubKey(&settings, nullptr, KEY_ALL_ACCESS, settingsName.Get(), 0, &disposition),
              STATUS_SUCCESS);
    // The subkey did not exist, so it is created rather than opened.
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ULONG rate = 48000;
    kernel::OwnedUnicodeString rateName{u"DefaultSamplerate"};
    EXPECT_EQ(settings->SetValueKey(rateName.Get(), REG_DWORD, &rate, sizeof(rate)), STATUS_SUCCESS);
    // Writing through the subkey lands under the driver key's Settings path.
    EXPECT_EQ(kernel::Registry::QueryDword(driverKey + u"\\Settings", u"DefaultSamplerate"), 48000u);
    settings->Release();
    key->Release();
}

TEST(ResourceList, SublistTakesEntriesFromItsParentUpToItsSize)
{
    // CM_RESOURCE_LIST holds one partial descriptor inline; the extra array gives room for a
    // second one right after it.
    struct TwoPorts {
        CM_RESOURCE_LIST list;
        CM_PARTIAL_RESOURCE_DESCRIPTOR more[1];
    } resources{};
    resources.list.Count = 1;
    resources.list.List[0].PartialResourceList.Count = 2;
    for (ULONG i = 0; i < 2; ++i) {
        CM_PARTIAL_RESOURCE_DESCRIPTOR& d = resources.list.List[0].PartialResourceList.PartialDescriptors[i];
        d.Type = CmResourceTypePort;
        // The ports start at 0x100 and 0x200.
        d.u.Port.Start.QuadPart = 0x100 * (i + 1);
    }
    PRESOURCELIST parent = nullptr;
    // The same list serves as both the translated and the untranslated list.
    ASSERT_EQ(PcNewResourceList(&parent, nullptr, NonPagedPool, &resources.list, &resources.list), STATUS_SUCCESS);
    PRESOURCELIST sublist = nullptr;
    // Creates a sublist with room for one entry.
    ASSERT_EQ(PcNewResourceSublist(&sublist, nullptr, NonPagedPool, parent, 1), STATUS_SUCCESS);
    // The parent's port 1 (0x200) fills the only slot, so the next port add fails; the parent
    // holds no interrupts, so interrupt 0 is refused.
    EXPECT_EQ(sublist->AddPortFromParent(parent, 1), STATUS_SUCCESS);
    EXPECT_EQ(sublist->AddPortFromParent(parent, 0), STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(sublist->AddInterruptFromParent(parent, 0), STATUS_INVALID_PARAMETER);
    ASSERT_EQ(sublist->NumberOfPorts(), 1u);
    // Index 0 of the sublist is the parent's port 1.
    EXPECT_EQ(sublist->FindUntranslatedPort(0)->u.Port.Start.QuadPart, 0x200);
    // A list built from an existing one is expected to have no room beyond its entries.
    EXPECT_EQ(parent->AddEntry(parent->FindTranslatedPort(0), parent->FindUntranslatedPort(0)),
              STATUS_INSUFFICIENT_RESOURCES);
    sublist->Release();
    parent->Release();
    // The two releases free every allocation under this tag.
    EXPECT_EQ(kernel::OutstandingPoolAllocations('PcRl'), 0u);
}

}  // namespace

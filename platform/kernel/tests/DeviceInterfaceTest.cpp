// Device interfaces (registration, enabling, the paths clients list and open) and
// files opened relative to another file.
#include "platform/kernel/Wdm.h"
#include "platform/kernel/host/IoManager.h"
#include "platform/kernel/host/Pnp.h"
#include "platform/kernel/host/Strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two categories the tests tell apart, e.g. one category's paths must not list the other's
// interface.
DEFINE_GUID(kCategoryA, 0x6994AD04, 0x93EF, 0x11D0, 0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96);
DEFINE_GUID(kCategoryB, 0xDDA54A40, 0x1E4C, 0x11D1, 0xA0, 0x50, 0x40, 0x57, 0x05, 0xC1, 0x00, 0x00);

// What the function driver saw of each create.
struct CreateSeen {
    std::u16string name;
    // Compared only by identity against the file objects the tests opened.
    PFILE_OBJECT related;
};
// Filled by Create in request order and cleared in SetUp, so indexes count this test's opens only.
std::vector<CreateSeen> g_creates;

// Information is always zero, and the status is returned so a dispatch routine can hand it
// straight back.
NTSTATUS Complete(PIRP irp, NTSTATUS status)
{
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

NTSTATUS Create(PDEVICE_OBJECT, PIRP irp)
{
    const PFILE_OBJECT file = IoGetCurrentIrpStackLocation(irp)->FileObject;
    // Copies the name into an owning string so the record stays valid after the file object's
    // buffer is gone.
    g_creates.push_back({std::u16string(kernel::View(file->FileName)), file->RelatedFileObject});
    return Complete(irp, STATUS_SUCCESS);
}

NTSTATUS Succeed(PDEVICE_OBJECT, PIRP irp) { return Complete(irp, STATUS_SUCCESS); }

NTSTATUS AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT physical)
{
    PDEVICE_OBJECT device = nullptr;
    const NTSTATUS status = IoCreateDevice(driver, 0, nullptr, FILE_DEVICE_KS, 0, FALSE, &device);
    if (NT_SUCCESS(status)) {
        // Attaching puts this function device on top of the card's stack, so opens naming the
        // physical device are dispatched here.
        IoAttachDeviceToDeviceStack(device, physical);
        // Clears the initializing flag so the new device can receive requests.
        device->Flags &= ~DO_DEVICE_INITIALIZING;
    }
    return status;
}

NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING)
{
    driver->MajorFunction[IRP_MJ_CREATE] = Create;
    driver->MajorFunction[IRP_MJ_CLOSE] = Succeed;
    driver->DriverExtension->AddDevice = AddDevice;
    return STATUS_SUCCESS;
}

class DeviceInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_creates.clear();
        NTSTATUS status = STATUS_UNSUCCESSFUL;
        driver_ = kernel::LoadDriver(DriverEntry, u"ifaces", &status);
        ASSERT_EQ(status, STATUS_SUCCESS);
        // Two cards that differ only in the last part of their instance ID, which therefore tells
        // their interface links apart.
        first_ = AddCard(u"PCI\\VEN_1412&DEV_1724\\1");
        second_ = AddCard(u"PCI\\VEN_1412&DEV_1724\\2");
    }

    void TearDown() override
    {
        // Entries set to null by a test that already deleted its card are skipped.
        for (PDEVICE_OBJECT physical : {first_, second_}) {
            if (!physical) {
                continue;
            }
            // The top of the stack must be read before detaching, since afterwards the physical
            // device no longer leads to it.
            PDEVICE_OBJECT function = kernel::TopOfStack(physical);
            IoDetachDevice(physical);
            IoDeleteDevice(function);
            // The physical device is deleted last, after everything attached to it is gone.
            kernel::DeletePhysicalDevice(physical);
        }
        kernel::UnloadDriver(driver_);
    }

    PDEVICE_OBJECT AddCard(std::u16string instanceId)
    {
        kernel::PhysicalDeviceInfo info;
        info.instanceId = std::move(instanceId);
        PDEVICE_OBJECT physical = kernel::CreatePhysicalDevice(info);
        EXPECT_EQ(kernel::AddDevice(driver_, physical), STATUS_SUCCESS);
        return physical;
    }

    // Registers and returns the interface's name.
    static std::u16string Register(PDEVICE_OBJECT physical, const GUID& category, const char16_t* reference)
    {
        UNICODE_STRING referenceString;
        RtlInitUnicodeString(&referenceString, reference);
        UNICODE_STRING name{};
        EXPECT_EQ(IoRegisterDeviceInterface(physical, &category, &referenceString, &name), STATUS_SUCCESS);
        // Copies the name before freeing the buffer IoRegisterDeviceInterface allocated for it.
        std::u16string text(kernel::View(name));
        RtlFreeUnicodeString(&name);
        return text;
    }

    static NTSTATUS SetState(const std::u16string& name, bool enable)
    {
        kernel::OwnedUnicodeString string(name);
        return IoSetDeviceInterfaceState(string.Get(), enable ? TRUE : FALSE);
    }

    PDRIVER_OBJECT driver_ = nullptr;
    PDEVICE_OBJECT first_ = nullptr;
    PDEVICE_OBJECT second_ = nullptr;
};

// The instance ID with each backslash turned into '#', followed by the category GUID in lower-case
// braces; the reference string is appended to this link.
constexpr char16_t kLinkA1[] = u"PCI#VEN_1412&DEV_1724#1#{6994ad04-93ef-11d0-a3cc-00a0c9223196}";
constexpr char16_t kLinkA2[] = u"PCI#VEN_1412&DEV_1724#2#{6994ad04-93ef-11d0-a3cc-00a0c9223196}";

TEST_F(DeviceInterfaceTest, EnabledInterfacesAreListedInRegistrationOrderAndOpen)
{
    const std::u16string wave = Register(first_, kCategoryA, u"Wave");
    const std::u16string topology = Register(first_, kCategoryA, u"Topology");
    const std::u16string other = Register(second_, kCategoryA, u"Wave");
    const std::u16string typed = Register(first_, kCategoryB, u"Topology");
    EXPECT_EQ(wave, std::u16string(u"\\??\\") + kLinkA1 + u"\\Wave");
    EXPECT_EQ(Register(first_, kCategoryA, u"Wave"), wave) << "registering again names the same interface";
    EXPECT_TRUE(kernel::DeviceInterfacePaths(kCategoryA).empty()) << "registered, not yet enabled";

    for (const std::u16string* name : {&wave, &topology, &other, &typed}) {
        EXPECT_EQ(SetState(*name, true), STATUS_SUCCESS);
    }
    // Enabling an already enabled interface reports STATUS_OBJECT_NAME_EXISTS and does not list it
    // twice.
    EXPECT_EQ(SetState(wave, true), STATUS_OBJECT_NAME_EXISTS);
    const std::vector<std::u16string> expected{std::u16string(u"\\\\.\\") + kLinkA1 + u"\\Wave",
                                               std::u16string(u"\\\\.\\") + kLinkA1 + u"\\Topology",
                                               std::u16string(u"\\\\.\\") + kLinkA2 + u"\\Wave"};
    EXPECT_EQ(kernel::DeviceInterfacePaths(kCategoryA), expected);
    ASSERT_EQ(kernel::DeviceInterfacePaths(kCategoryB).size(), 1u);

    PFILE_OBJECT file = nullptr;
    ASSERT_EQ(kernel::OpenDevice(expected[1], &file), STATUS_SUCCESS);
    // The file reports the physical device, while the create request was dispatched to the
    // function device at the top of its stack.
    EXPECT_EQ(file->DeviceObject, first_) << "the device the path names; its stack's top got the request";
    ASSERT_EQ(g_creates.size(), 1u);
    // The driver sees only the part after the link: the reference string with its leading
    // backslash.
    EXPECT_EQ(g_creates[0].name, u"\\Topology");
    EXPECT_EQ(kernel::CloseDevice(file), STATUS_SUCCESS);
}

TEST_F(DeviceInterfaceTest, DisablingRemovesThePathAndTheLinkGoesWithItsLastInterface)
{
    const std::u16string wave = Register(first_, kCategoryA, u"Wave");
    const std::u16string topology = Register(first_, kCategoryA, u"Topology");
    ASSERT_EQ(SetState(wave, true), STATUS_SUCCESS);
    ASSERT_EQ(SetState(topology, true), STATUS_SUCCESS);

    EXPECT_EQ(SetState(wave, false), STATUS_SUCCESS);
    // Disabling twice fails the second time, so state changes are not counted.
    EXPECT_EQ(SetState(wave, false), STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(kernel::DeviceInterfacePaths(kCategoryA),
              std::vector<std::u16string>{std::u16string(u"\\\\.\\") + kLinkA1 + u"\\Topology"});
    std::u16string target;
    // The link survives while any interface under it is still enabled.
    EXPECT_TRUE(kernel::FindSymbolicLink(std::u16string(u"\\??\\") + kLinkA1, &target));

    EXPECT_EQ(SetState(topology, false), STATUS_SUCCESS);
    EXPECT_TRUE(kernel::DeviceInterfacePaths(kCategoryA).empty());
    EXPECT_FALSE(kernel::FindSymbolicLink(std::u16string(u"\\??\\") + kLinkA1, &target));
    PFILE_OBJECT file = nullptr;
    // Opening a disabled interface's path fails once its link is gone.
    EXPECT_EQ(kernel::OpenDevice(std::u16string(u"\\\\.\\") + kLinkA1 + u"\\Topology", &file),
              STATUS_OBJECT_NAME_NOT_FOUND);
}

TEST_F(DeviceInterfaceTest, RefusesBadRequests)
{
    UNICODE_STRING name{};
    PDEVICE_OBJECT function = kernel::TopOfStack(first_);
    EXPECT_EQ(IoRegisterDeviceInterface(function, &kCategoryA, nullptr, &name), STATUS_INVALID_DEVICE_REQUEST)
        << "interfaces belong to physical devices";
    UNICODE_STRING nested;
    RtlInitUnicodeString(&nested, u"a\\b");
    // A reference string may not contain a backslash.
    EXPECT_EQ(IoRegisterDeviceInterface(first_, &kCategoryA, &nested, &name), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(SetState(u"\\??\\NoSuchInterface", true), STATUS_OBJECT_NAME_NOT_FOUND);
}

TEST_F(DeviceInterfaceTest, DeletingThePhysicalDeviceTakesItsInterfaces)
{
    ASSERT_EQ(SetState(Register(second_, kCategoryA, u"Wave"), true), STATUS_SUCCESS);
    PDEVICE_OBJECT function = kernel::TopOfStack(second_);
    IoDetachDevice(second_);
    IoDeleteDevice(function);
    kernel::DeletePhysicalDevice(second_);
    // Nulling the member keeps TearDown from deleting the card again.
    second_ = nullptr;
    EXPECT_TRUE(kernel::DeviceInterfacePaths(kCategoryA).empty());
}

TEST_F(DeviceInterfaceTest, RelativeOpenCarriesBinaryNameAndOutlivesItsRelatedFile)
{
    ASSERT_EQ(SetState(Register(first_, kCategoryA, u"Wave"), true), STATUS_SUCCESS);
    PFILE_OBJECT filter = nullptr;
    ASSERT_EQ(kernel::OpenDevice(kernel::DeviceInterfacePaths(kCategoryA)[0], &filter), STATUS_SUCCESS);

    std::u16string name = u"{146F1A80-4791-11D0-A5D6-28DB04C10000}";
    // Embedded zero units and 0xFFFF check that the name is passed by length, not cut at the first
    // zero.
    name.append({char16_t(0), char16_t(0xFFFF), char16_t(0x1234), char16_t(0)});
    PFILE_OBJECT pin = nullptr;
    ASSERT_EQ(kernel::OpenRelative(filter, name, &pin), STATUS_SUCCESS);
    ASSERT_EQ(g_creates.size(), 2u);
    EXPECT_EQ(g_creates[1].name, name) << "every byte of the name, zeros included";
    EXPECT_EQ(g_creates[1].related, filter);
    // A relative open goes to the device of its related file.
    EXPECT_EQ(pin->DeviceObject, filter->DeviceObject);

    // The related file is closed first to check the pin can still read it afterwards.
    EXPECT_EQ(kernel::CloseDevice(filter), STATUS_SUCCESS);
    // The pin's related file object is still there to read (the sanitizer watches).
    EXPECT_EQ(pin->RelatedFileObject->DeviceObject, pin->DeviceObject);
    EXPECT_EQ(kernel::CloseDevice(pin), STATUS_SUCCESS);
}

}  // namespace

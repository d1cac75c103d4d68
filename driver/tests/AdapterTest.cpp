// The adapter object's interfaces, the control device and the WDM level found at
// driver entry.
#include "driver/tests/CardFixture.h"

#include "common/ControlProtocol.h"
#include "platform/kernel/host/IoManager.h"
#include "platform/kernel/host/Strings.h"
#include "platform/portcls/host/PortClsInspect.h"

namespace krv5test {
namespace {

// Each case asks the first card's adapter for one interface and checks both the status and the
// pointer returned. The adapter pointer itself must come back for IUnknown and IAdapterCommon, and
// a separate power object for IAdapterPowerManagement.
TEST_F(CardTest, QueryInterfaceAnswersTheAdapterFaces)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    const PADAPTERCOMMON adapter = g_Adapters.entries[0];
    const PVOID adapterFace = adapter;
    // What the port class system was given for the card's power requests.
    const PVOID powerFace = portcls::RegisteredPowerManagement(Card().FunctionalDevice());
    // The power interface the port class system holds must be a distinct object from the adapter,
    // so the table below can tell the two answers apart.
    ASSERT_NE(powerFace, nullptr);
    ASSERT_NE(powerFace, adapterFace);

    const struct {
        const char* name;
        const GUID& iid;
        NTSTATUS status;
        PVOID face;
    } cases[] = {
        {"IUnknown", IID_IUnknown, STATUS_SUCCESS, adapterFace},
        {"IAdapterCommon", IID_IAdapterCommon, STATUS_SUCCESS, adapterFace},
        {"IAdapterPowerManagement", IID_IAdapterPowerManagement, STATUS_SUCCESS, powerFace},
        {"IPort", IID_IPort, STATUS_INVALID_PARAMETER, nullptr},
        {"IResourceList", IID_IResourceList, STATUS_INVALID_PARAMETER, nullptr},
    };
    for (const auto& query : cases) {
        SCOPED_TRACE(query.name);
        // The out pointer starts non-null, so a refused query passes only if QueryInterface clears
        // it rather than leaving it untouched.
        PVOID object = reinterpret_cast<PVOID>(0x1);
        EXPECT_EQ(adapter->QueryInterface(query.iid, &object), query.status);
        EXPECT_EQ(object, query.face);
        if (object) {
            // One reference was added for the caller: releasing it leaves the
            // card table's and the port class system's references.
            EXPECT_GE(static_cast<PUNKNOWN>(object)->Release(), 2u);
        }
    }
}

// No card is plugged here: the control device must exist and open from driver entry alone, with an
// empty card table.
TEST_F(CardTest, TheControlDeviceOpensWithNoCard)
{
    std::u16string target;
    // The user-visible name must resolve to the control device's kernel name, compared without
    // regard to case.
    ASSERT_TRUE(kernel::FindSymbolicLink(u"\\DosDevices\\KRV5Cntrl", &target));
    EXPECT_TRUE(kernel::EqualsIgnoreCase(target, u"\\Device\\KRV5Cntrl"));

    PFILE_OBJECT file = nullptr;
    ASSERT_EQ(kernel::OpenDevice("\\\\.\\KRV5Cntrl", &file), STATUS_SUCCESS);
    EXPECT_EQ(file->DeviceObject, g_ControlDevice);
    EXPECT_EQ(g_Adapters.count, 0u);
    EXPECT_EQ(kernel::CloseDevice(file), STATUS_SUCCESS);
}

// A WDM version the host kernel reports, and the index driver entry is expected to record for it.
struct WdmLevel {
    UCHAR major;
    UCHAR minor;
    ULONG index;
};

class WdmIndexTest : public testing::TestWithParam<WdmLevel> {};

TEST_P(WdmIndexTest, DriverEntryRecordsTheWdmLevel)
{
    kernel::SetWdmVersion(GetParam().major, GetParam().minor);
    NTSTATUS status = STATUS_UNSUCCESSFUL;
    ASSERT_NE(kernel::LoadDriver(DriverEntry, u"krv5", &status), nullptr);
    EXPECT_EQ(status, STATUS_SUCCESS);
    EXPECT_EQ(g_Adapters.wdmIndex, GetParam().index);
}

// As the table reads, 1.30, 1.20 and 0.90 give index 0, while 1.10, 1.05 and 1.00 give 1, 2 and 3.
INSTANTIATE_TEST_SUITE_P(Levels, WdmIndexTest,
                         testing::Values(WdmLevel{1, 0x30, 0}, WdmLevel{1, 0x20, 0}, WdmLevel{1, 0x10, 1},
                                         WdmLevel{1, 0x05, 2}, WdmLevel{1, 0x00, 3}, WdmLevel{0, 0x90, 0}));

} // namespace
} // namespace krv5test

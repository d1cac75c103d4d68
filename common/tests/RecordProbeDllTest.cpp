/*
 * Loads the probe DLL at run time and checks that the record sizes, field offsets and two request
 * codes it reports equal the literal values expected here.
 */
#include "common/ControlProtocol.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

namespace {

using DescribeRecords = uint32_t (*)(uint32_t*, uint32_t);

TEST(RecordProbeDll, ModuleAcrossADllBoundaryAgreesOnTheLayout)
{
    HMODULE dll = LoadLibraryA("krv5_record_probe.dll");
    ASSERT_NE(dll, nullptr) << "LoadLibrary failed: " << GetLastError();
    auto describe = reinterpret_cast<DescribeRecords>(
        reinterpret_cast<void*>(GetProcAddress(dll, "Krv5DescribeRecords")));
    ASSERT_NE(describe, nullptr);

    // A count of 0 copies nothing and returns the total, so the first call sizes the vector.
    std::vector<uint32_t> layout(describe(nullptr, 0));
    describe(layout.data(), static_cast<uint32_t>(layout.size()));
    const std::vector<uint32_t> expected = {
        20, 0, 4, 8, 12, 16, 20, 4, ICEAPI_SAMPLE_RATE, ICEAPI_ASIO_TRANSFER,
    };
    EXPECT_EQ(layout, expected);
    FreeLibrary(dll);
}

} // namespace

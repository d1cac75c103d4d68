// A started card of the fake adapter (TestTopology and TestWave behind their
// ports), reached as a client reaches it: filters opened by their interface path,
// pins relative to a filter, requests through the I/O manager with the wire
// records of common/KsProtocol.h.
#pragma once

#include "FakeAdapter.h"
#include "TestTopology.h"
#include "TestWave.h"

#include "common/KsProtocol.h"
#include "platform/kernel/host/IoManager.h"
#include "platform/kernel/host/Pnp.h"
#include "platform/kernel/host/PoolStats.h"
#include "platform/kernel/host/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kstest {

// Passed to kernel::StartDevice in SetUp, so the card in every test starts with the same resource
// list.
inline const kernel::HardwareResources kCardResources{{{0xE800, 0x20}, {0xE400, 0x80}}, {{17, 5}}};

template <class Wire>
const GUID& AsGuid(const Wire& guid)
{
    // The cast is sound only when the wire record and the platform GUID have the same size;
    // KsLayoutTest also checks that the identifiers match byte for byte.
    static_assert(sizeof(Wire) == sizeof(GUID));
    return reinterpret_cast<const GUID&>(guid);
}

// A pin-create name: the text, a PinConnect and the data format's bytes.
inline std::u16string PinCreateName(uint32_t pinId, const void* format, size_t formatBytes)
{
    // The interface and medium sets are the standard ones, and only the pin id changes between
    // calls.
    kswire::PinConnect connect{};
    connect.interface.set = kswire::KSINTERFACESETID_Standard;
    connect.medium.set = kswire::KSMEDIUMSETID_Standard;
    connect.pinId = pinId;
    // formatBytes may be shorter than the format object; a test passes 40 to build a name that
    // ends inside the data format.
    std::vector<UCHAR> bytes(sizeof(connect) + formatBytes);
    std::memcpy(bytes.data(), &connect, sizeof(connect));
    std::memcpy(bytes.data() + sizeof(connect), format, formatBytes);
    std::u16string name = kswire::kPinCreateName;
    // The binary tail is rounded up to whole char16_t units, so an odd byte count such as 131
    // becomes 66 units whose last byte is zero. Embedded zero units stay in the name because
    // std::u16string keeps its own length.
    std::u16string binary((bytes.size() + 1) / 2, u'\0');
    std::memcpy(binary.data(), bytes.data(), bytes.size());
    return name + binary;
}

inline kswire::WaveDataFormat PcmFormat(uint16_t channels, uint16_t bits, uint32_t rate)
{
    kswire::WaveDataFormat format{};
    // formatSize covers the header and the wave format together, which is the whole record that a
    // pin-create name carries.
    format.header.formatSize = sizeof(format);
    format.header.majorFormat = kswire::KSDATAFORMAT_TYPE_AUDIO;
    format.header.subFormat = kswire::KSDATAFORMAT_SUBTYPE_PCM;
    format.header.specifier = kswire::KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    format.wave.formatTag = kswire::kWaveFormatPcm;
    format.wave.channels = channels;
    format.wave.samplesPerSec = rate;
    format.wave.bitsPerSample = bits;
    // This is one frame in bytes, for example 2 channels × 16 bits / 8 = 4, and at 48000 Hz
    // avgBytesPerSec becomes 192000.
    format.wave.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    format.wave.avgBytesPerSec = rate * format.wave.blockAlign;
    format.header.sampleSize = format.wave.blockAlign;
    return format;
}

// Leaving out the flags makes this a get request.
inline kswire::Identifier Property(const kswire::Guid& set, uint32_t id, uint32_t flags = kswire::KSPROPERTY_TYPE_GET)
{
    return kswire::Identifier{set, id, flags};
}

inline kswire::PinProperty PinProperty(uint32_t id, uint32_t pinId)
{
    return kswire::PinProperty{Property(kswire::KSPROPSETID_Pin, id), pinId, 0};
}

// SetUp loads the fake driver, creates the physical device, adds the device and starts it. Handles
// opened through OpenFilter and OpenPin are recorded so that TearDown can close them.
class KsCardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resetting the fake adapter's behaviour and the registry keeps settings from an earlier
        // test out of this one.
        fake::State() = fake::Behaviour{};
        kernel::Registry::Clear();
        NTSTATUS status = STATUS_UNSUCCESSFUL;
        driver_ = kernel::LoadDriver(fake::DriverEntry, u"fake", &status);
        ASSERT_EQ(status, STATUS_SUCCESS);
        pdo_ = kernel::CreatePhysicalDevice(kernel::PhysicalDeviceInfo{});
        ASSERT_EQ(kernel::AddDevice(driver_, pdo_), STATUS_SUCCESS);
        // A failed ASSERT here returns from SetUp, so gtest skips the test body but still runs
        // TearDown.
        ASSERT_EQ(kernel::StartDevice(pdo_, kCardResources), STATUS_SUCCESS);
    }

    void TearDown() override
    {
        // Handles close in reverse order, so pins opened relative to a filter close before that
        // filter does.
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            EXPECT_EQ(kernel::CloseDevice(*it), STATUS_SUCCESS);
        }
        // When something still sits above the physical device, the device has not been removed
        // yet, so it is removed here before the driver is unloaded.
        if (kernel::TopOfStack(pdo_) != pdo_) {
            EXPECT_EQ(kernel::RemoveDevice(pdo_), STATUS_SUCCESS);
        }
        kernel::UnloadDriver(driver_);
        kernel::DeletePhysicalDevice(pdo_);
        // Filters, pins, ports and miniports: nothing kept alive by a lost reference.
        for (const ULONG tag : {ULONG('PcFl'), ULONG('PcPn'), ULONG('PcPt'), ULONG('PcCr'), fake::kTag}) {
            // This runs after every handle is closed and the driver and device are gone, so any
            // count above zero is an allocation that is still held.
            EXPECT_EQ(kernel::OutstandingPoolAllocations(tag), 0u) << "tag " << std::hex << tag;
        }
    }

    // The interface path of the card's subdevice ("Wave", "Topology"), or "".
    static std::u16string FilterPath(const kswire::Guid& category, std::u16string_view subdevice)
    {
        // Only a path that ends in a backslash followed by the subdevice name matches, so "Wave"
        // does not match a path that merely ends in those letters. The first match is returned,
        // and an empty string is returned when the device is stopped or the name is unknown.
        for (const std::u16string& path : kernel::DeviceInterfacePaths(AsGuid(category))) {
            // Requiring the path to be longer than the name keeps the index of the backslash
            // inside the string.
            if (path.size() > subdevice.size() && path.substr(path.size() - subdevice.size()) == subdevice &&
                path[path.size() - subdevice.size() - 1] == u'\\') {
                return path;
            }
        }
        return {};
    }

    PFILE_OBJECT OpenFilter(std::u16string_view subdevice)
    {
        PFILE_OBJECT file = nullptr;
        // EXPECT is used because ASSERT cannot be used in a function that returns a value; a
        // failed open returns null and is not recorded.
        EXPECT_EQ(kernel::OpenDevice(FilterPath(kswire::KSCATEGORY_AUDIO, subdevice), &file), STATUS_SUCCESS);
        if (file) {
            open_.push_back(file);
        }
        return file;
    }

    NTSTATUS OpenPin(PFILE_OBJECT filter, uint32_t pinId, const kswire::WaveDataFormat& format, PFILE_OBJECT* pin)
    {
        // The whole WaveDataFormat goes into the name. Only successful opens are recorded, so
        // TearDown never closes a handle that was refused.
        const NTSTATUS status = kernel::OpenRelative(filter, PinCreateName(pinId, &format, sizeof(format)), pin);
        if (NT_SUCCESS(status)) {
            open_.push_back(*pin);
        }
        return status;
    }

    // Closes a file this fixture opened.
    void Close(PFILE_OBJECT file)
    {
        // The file must be one that this fixture recorded. Removing it first keeps TearDown from
        // closing it a second time.
        open_.erase(std::find(open_.begin(), open_.end(), file));
        EXPECT_EQ(kernel::CloseDevice(file), STATUS_SUCCESS);
    }

    template <class Request>
    static kernel::IoResult Ks(PFILE_OBJECT file, uint32_t code, const Request& request, void* output,
                               ULONG outputLength)
    {
        // The request object's own bytes are the input, and the result carries both the status and
        // the byte count that the port reports.
        return kernel::DeviceIoControl(file, code, &request, sizeof(request), output, outputLength);
    }

    template <class Value, class Request>
    static NTSTATUS Get(PFILE_OBJECT file, const Request& request, Value* value)
    {
        const kernel::IoResult result = Ks(file, kswire::IOCTL_KS_PROPERTY, request, value, sizeof(*value));
        // A successful get must fill exactly one Value; the size is not checked on failure.
        EXPECT_TRUE(!NT_SUCCESS(result.status) || result.information == sizeof(*value));
        return result.status;
    }

    PDRIVER_OBJECT driver_ = nullptr;
    PDEVICE_OBJECT pdo_ = nullptr;
    // Holds the open handles in the order they were opened.
    std::vector<PFILE_OBJECT> open_;
};

}  // namespace kstest

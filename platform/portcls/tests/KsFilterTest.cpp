// Filters as clients reach them: the device interfaces of the subdevices, the
// description properties the port answers, the miniport's data intersection in
// the port's order, node properties, control-change events and power notices.
#include "KsCardFixture.h"

#include "platform/portcls/host/PortClsInspect.h"

#include <array>
#include <optional>
#include <utility>

namespace kstest {
namespace {

using kswire::KSPROPERTY_TYPE_GET;

class KsFilterTest : public KsCardTest {
protected:
    // After AddDevice, the functional device object is the top of the physical device's stack.
    PDEVICE_OBJECT Fdo() { return kernel::TopOfStack(pdo_); }

    // The topology port's IPortEvents, as the topology miniport reaches it.
    void RaiseNodeEvent(ULONG node)
    {
        PVOID events = nullptr;
        // The first registered subdevice is taken as the topology port. QueryInterface adds a
        // reference, and the Release below drops it so that nothing is held past TearDown's pool
        // check.
        ASSERT_EQ(portcls::RegisteredSubdevices(Fdo())[0].unknown->QueryInterface(IID_IPortEvents, &events),
                  STATUS_SUCCESS);
        GUID set = KSEVENTSETID_AudioControlChange;
        // The arguments mark a node event rather than a pin event: the pin flag is FALSE with pin
        // 0, and the node flag is TRUE with the given node.
        static_cast<PPORTEVENTS>(events)->GenerateEventList(&set, KSEVENT_CONTROL_CHANGE, FALSE, 0, TRUE, node);
        static_cast<PPORTEVENTS>(events)->Release();
    }
};

TEST_F(KsFilterTest, SubdevicesAreInterfacesOfTheirCategoriesWhileTheDeviceRuns)
{
    const std::u16string link = u"\\\\.\\PCI#VEN_1412&DEV_1724#0#";
    // Both subdevices sit under the audio category with the same device prefix, in this order, and
    // differ only in the reference string after the last backslash.
    EXPECT_EQ(kernel::DeviceInterfacePaths(AsGuid(kswire::KSCATEGORY_AUDIO)),
              (std::vector<std::u16string>{link + u"{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\Topology",
                                           link + u"{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\Wave"}));
    const std::pair<const GUID*, const char16_t*> categories[] = {
        {&KSCATEGORY_TOPOLOGY, u"Topology"}, {&KSCATEGORY_RENDER, u"Wave"}, {&KSCATEGORY_CAPTURE, u"Wave"}};
    // Each narrower category has exactly one path, and the Wave subdevice is registered for both
    // render and capture.
    for (const auto& [category, subdevice] : categories) {
        const std::vector<std::u16string> paths = kernel::DeviceInterfacePaths(*category);
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_EQ(paths[0].substr(paths[0].rfind(u'\\') + 1), subdevice);
    }
    const std::u16string wave = FilterPath(kswire::KSCATEGORY_AUDIO, u"Wave");
    PFILE_OBJECT file = nullptr;
    // The same device prefix with a reference string that nobody registered is not found.
    EXPECT_EQ(kernel::OpenDevice(wave.substr(0, wave.rfind(u'\\')) + u"\\NoSuchSubdevice", &file),
              STATUS_OBJECT_NAME_NOT_FOUND);

    // Stopping the device removes every interface, so the path that opened before now fails.
    ASSERT_EQ(kernel::StopDevice(pdo_), STATUS_SUCCESS);
    for (const GUID* category : {&KSCATEGORY_AUDIO, &KSCATEGORY_TOPOLOGY, &KSCATEGORY_RENDER, &KSCATEGORY_CAPTURE}) {
        EXPECT_TRUE(kernel::DeviceInterfacePaths(*category).empty());
    }
    EXPECT_EQ(kernel::OpenDevice(wave, &file), STATUS_OBJECT_NAME_NOT_FOUND);
}

TEST_F(KsFilterTest, PinPropertiesComeFromTheMiniportsDescription)
{
    PFILE_OBJECT wave = OpenFilter(u"Wave");
    struct Case {
        uint32_t id;
        uint32_t pin;
        ULONG expected;
    };
    const Case cases[] = {
        {kswire::KSPROPERTY_PIN_DATAFLOW, testwave::kCapturePin, KSPIN_DATAFLOW_OUT},
        {kswire::KSPROPERTY_PIN_DATAFLOW, testwave::kRenderPin, KSPIN_DATAFLOW_IN},
        {kswire::KSPROPERTY_PIN_COMMUNICATION, testwave::kBridgePin, KSPIN_COMMUNICATION_NONE},
        {kswire::KSPROPERTY_PIN_COMMUNICATION, testwave::kRenderPin, KSPIN_COMMUNICATION_SINK},
    };
    for (const Case& test : cases) {
        ULONG value = 0;
        // Get also checks that exactly one ULONG came back.
        EXPECT_EQ(Get(wave, PinProperty(test.id, test.pin), &value), STATUS_SUCCESS);
        EXPECT_EQ(value, test.expected) << "property " << test.id << " of pin " << test.pin;
    }
    ULONG count = 0;
    EXPECT_EQ(Get(wave, Property(kswire::KSPROPSETID_Pin, kswire::KSPROPERTY_PIN_CTYPES), &count), STATUS_SUCCESS);
    // The wave filter describes three pin types.
    EXPECT_EQ(count, 3u);
    GUID category{};
    EXPECT_EQ(Get(wave, PinProperty(kswire::KSPROPERTY_PIN_CATEGORY, testwave::kCapturePin), &category),
              STATUS_SUCCESS);
    EXPECT_EQ(category, KSCATEGORY_CAPTURE);

    // Sizing, a short buffer, a pin the filter lacks, a verb it does not serve, a name nobody registered.
    kernel::IoResult result = Ks(wave, kswire::IOCTL_KS_PROPERTY, PinProperty(kswire::KSPROPERTY_PIN_DATAFLOW, 0),
                                 nullptr, 0);
    EXPECT_EQ(result.status, STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(result.information, sizeof(ULONG));
    UCHAR shortBuffer[2];
    result = Ks(wave, kswire::IOCTL_KS_PROPERTY, PinProperty(kswire::KSPROPERTY_PIN_DATAFLOW, 0), shortBuffer, 2);
    // A nonzero buffer that is too short gets a different status from the sizing query.
    EXPECT_EQ(result.status, STATUS_BUFFER_TOO_SMALL);
    // Pin 3 lies past the three pins, so the port rejects it before reading any property.
    EXPECT_EQ(Get(wave, PinProperty(kswire::KSPROPERTY_PIN_DATAFLOW, 3), &count), STATUS_INVALID_PARAMETER);
    auto set = PinProperty(kswire::KSPROPERTY_PIN_DATAFLOW, 0);
    set.property.flags = kswire::KSPROPERTY_TYPE_SET;
    // The dataflow property can only be read, so a set request is refused.
    EXPECT_EQ(Get(wave, set, &count), STATUS_INVALID_DEVICE_REQUEST);
    std::array<char16_t, 32> name{};
    // SetUp cleared the registry, so no name is registered for pin 2's category.
    EXPECT_EQ(Ks(wave, kswire::IOCTL_KS_PROPERTY, PinProperty(kswire::KSPROPERTY_PIN_NAME, 2), name.data(), 64).status,
              STATUS_NOT_FOUND);
}

TEST_F(KsFilterTest, PinNameIsTheRegisteredMediaCategoryName)
{
    // The port answers the pin name from the Name value under this media category key; the test
    // expects it for the capture pin.
    kernel::Registry::SetString(
        u"\\Registry\\Machine\\System\\CurrentControlSet\\Control\\MediaCategories\\"
        u"{65E8773D-8F56-11D0-A3B9-00A0C9223196}",
        u"Name", u"Capture");
    PFILE_OBJECT wave = OpenFilter(u"Wave");
    std::array<char16_t, 16> name{};
    const kernel::IoResult result = Ks(wave, kswire::IOCTL_KS_PROPERTY,
                                       PinProperty(kswire::KSPROPERTY_PIN_NAME, testwave::kCapturePin), name.data(),
                                       sizeof(name));
    ASSERT_EQ(result.status, STATUS_SUCCESS);
    // The count includes the terminating zero: sizeof(u"Capture") is 8 units, or 16 bytes.
    EXPECT_EQ(result.information, sizeof(u"Capture"));
    EXPECT_EQ(std::u16string(name.data()), u"Capture");
}

TEST_F(KsFilterTest, DataRangesAreAMultipleItemOfAlignedRanges)
{
    PFILE_OBJECT wave = OpenFilter(u"Wave");
    std::array<UCHAR, 256> answer{};
    const kernel::IoResult result = Ks(wave, kswire::IOCTL_KS_PROPERTY,
                                       PinProperty(kswire::KSPROPERTY_PIN_DATARANGES, testwave::kRenderPin),
                                       answer.data(), answer.size());
    ASSERT_EQ(result.status, STATUS_SUCCESS);
    kswire::MultipleItem header;
    std::memcpy(&header, answer.data(), sizeof(header));
    EXPECT_EQ(header.count, 2u);
    // An 8-byte header (size and count) is followed by two 88-byte ranges, 184 bytes in all, and
    // the header's size covers itself.
    EXPECT_EQ(header.size, 8u + 88u + 88u);
    EXPECT_EQ(result.information, header.size);
    kswire::AudioDataRange second;
    // Ranges are packed back to back, so the second one starts at 8 + 88 = 96.
    std::memcpy(&second, answer.data() + 8 + 88, sizeof(second));
    EXPECT_EQ(second.header.formatSize, 88u);
    EXPECT_EQ(second.maximumBitsPerSample, 24u);
    EXPECT_EQ(second.minimumSampleFrequency, 8000u);
}

TEST_F(KsFilterTest, TopologyPropertiesListNodesConnectionsAndCategories)
{
    PFILE_OBJECT wave = OpenFilter(u"Wave");
    struct NodesAnswer {
        kswire::MultipleItem header;
        kswire::Guid types[2];
    } nodes{};
    // NodesAnswer has room for exactly two node types, so the size check in Get also confirms how
    // many types the port wrote.
    EXPECT_EQ(Get(wave, Property(kswire::KSPROPSETID_Topology, kswire::KSPROPERTY_TOPOLOGY_NODES), &nodes),
              STATUS_SUCCESS);
    EXPECT_EQ(nodes.header.count, 2u);
    EXPECT_EQ(AsGuid(nodes.types[1]), KSNODETYPE_ADC);
    struct ConnectionsAnswer {
        kswire::MultipleItem header;
        kswire::TopologyConnection connections[3];
    } connections{};
    EXPECT_EQ(Get(wave, Property(kswire::KSPROPSETID_Topology, kswire::KSPROPERTY_TOPOLOGY_CONNECTIONS),
                  &connections),
              STATUS_SUCCESS);
    EXPECT_EQ(connections.header.count, 3u);
    // Connection index 1 ends at the filter itself, on the bridge pin.
    EXPECT_EQ(connections.connections[1].toNode, kswire::kFilterNode);
    EXPECT_EQ(connections.connections[1].toNodePin, testwave::kBridgePin);
    kswire::MultipleItem categories{};
    EXPECT_EQ(Get(wave, Property(kswire::KSPROPSETID_Topology, kswire::KSPROPERTY_TOPOLOGY_CATEGORIES),
                  &categories),
              STATUS_SUCCESS);
    // An empty list is just the 8-byte header with a count of zero.
    EXPECT_EQ(categories.size, 8u);
    EXPECT_EQ(categories.count, 0u);
}

// The client asks for an intersection of two ranges with pin 0's two ranges.
struct IntersectionRequest {
    // The pin property is followed by a multiple-item header that counts two ranges, 8 + 2 × 88 =
    // 184 bytes.
    kswire::PinProperty property = PinProperty(kswire::KSPROPERTY_PIN_DATAINTERSECTION, testwave::kRenderPin);
    kswire::MultipleItem header{8 + 2 * 88, 2};
    kswire::AudioDataRange ranges[2];
};

IntersectionRequest ClientRanges()
{
    // Both ranges allow 2 channels of 16 bits from 8000 Hz; only the maximum rate differs, and the
    // fake miniport uses it to tell which client range it was given.
    IntersectionRequest request;
    for (uint32_t i = 0; i < 2; ++i) {
        kswire::AudioDataRange& range = request.ranges[i];
        range = kswire::AudioDataRange{};
        range.header.formatSize = sizeof(range);
        range.header.majorFormat = kswire::KSDATAFORMAT_TYPE_AUDIO;
        range.header.subFormat = kswire::KSDATAFORMAT_SUBTYPE_PCM;
        range.header.specifier = kswire::KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
        range.maximumChannels = 2;
        range.minimumBitsPerSample = 16;
        range.maximumBitsPerSample = 16;
        range.minimumSampleFrequency = 8000;
        range.maximumSampleFrequency = i == 0 ? 44100 : 48000; // tells the client ranges apart
    }
    return request;
}

TEST_F(KsFilterTest, IntersectionAsksTheMiniportRangeByRangeAndFallsBackToThePort)
{
    struct Case {
        const char* what;
        // The miniport's answer per (client range, own range).
        NTSTATUS answers[2][2];
        // The miniport's answer for each pair is looked up by client range (row) and own range
        // (column). The port walks the client ranges in the outer loop and its own ranges in the
        // inner loop.
        NTSTATUS expected;
        size_t expectedCalls;
        uint32_t expectedRate; // of the proposal
    };
    // The cases trace that walk. In the second, client range 0 fails on both own ranges and client
    // range 1 succeeds on the first, which makes 3 calls. In the third, NOT_IMPLEMENTED on the
    // second call makes the port intersect the first pair itself, and its proposal's 44100 is
    // client range 0's maximum. In the fourth, all four pairs fail. In the fifth, any other error
    // is returned at once.
    const Case cases[] = {
        {"the miniport's own proposal", {{STATUS_SUCCESS, STATUS_SUCCESS}, {}}, STATUS_SUCCESS, 1, 11025},
        {"not supported falls to the next range",
         {{STATUS_NOT_SUPPORTED, STATUS_NOT_SUPPORTED}, {STATUS_SUCCESS, STATUS_SUCCESS}},
         STATUS_SUCCESS,
         3,
         11025},
        {"not implemented: the port's default intersection of the first pair",
         {{STATUS_NO_MATCH, STATUS_NOT_IMPLEMENTED}, {}},
         STATUS_SUCCESS,
         2,
         44100},
        {"nothing matches",
         {{STATUS_NOT_SUPPORTED, STATUS_NO_MATCH}, {STATUS_NO_MATCH, STATUS_NOT_SUPPORTED}},
         STATUS_NO_MATCH,
         4,
         0},
        {"another failure ends the search", {{STATUS_INVALID_PARAMETER, STATUS_SUCCESS}, {}},
         STATUS_INVALID_PARAMETER, 1, 0},
    };
    PFILE_OBJECT wave = OpenFilter(u"Wave");
    for (const Case& test : cases) {
        std::vector<std::pair<uint32_t, uint32_t>> calls; // client rate, own maximum bits
        // The handler is replaced for each case, and it captures calls and test by reference, so
        // it must not outlive this iteration.
        testwave::State().intersection = [&](ULONG, const KSDATARANGE_AUDIO& client, const KSDATARANGE_AUDIO& own,
                                             ULONG outputLength, PVOID result, PULONG resultLength) {
            calls.emplace_back(client.MaximumSampleFrequency, own.MaximumBitsPerSample);
            const NTSTATUS answer =
                test.answers[client.MaximumSampleFrequency == 48000][own.MaximumBitsPerSample == 24];
            if (answer == STATUS_SUCCESS) {
                // Every proposal from the miniport is 11025 Hz, which tells it apart from the
                // port's own proposal.
                kswire::WaveDataFormat format = PcmFormat(2, 16, 11025);
                EXPECT_GE(outputLength, sizeof(format));
                std::memcpy(result, &format, sizeof(format));
                *resultLength = sizeof(format);
            }
            return answer;
        };
        kswire::WaveDataFormat proposal{};
        const kernel::IoResult result =
            Ks(wave, kswire::IOCTL_KS_PROPERTY, ClientRanges(), &proposal, sizeof(proposal));
        EXPECT_EQ(result.status, test.expected) << test.what;
        EXPECT_EQ(calls.size(), test.expectedCalls) << test.what;
        if (NT_SUCCESS(test.expected)) {
            EXPECT_EQ(result.information, sizeof(proposal)) << test.what;
            EXPECT_EQ(proposal.wave.samplesPerSec, test.expectedRate) << test.what;
            // 2 channels × 16 bits gives 4 bytes, whether the proposal came from the miniport or
            // from the port.
            EXPECT_EQ(proposal.wave.blockAlign, 4u) << test.what;
        }
        ASSERT_GE(calls.size(), 1u);
        // Every case starts with the first client range and the first own range.
        EXPECT_EQ(calls[0], std::make_pair(44100u, 16u)) << "the first client range with the first own range";
    }
}

TEST_F(KsFilterTest, DefaultIntersectionSizesItsAnswerAndRefusesBrokenRanges)
{
    PFILE_OBJECT wave = OpenFilter(u"Wave");
    // With no output buffer, the default intersection reports that it needs a whole
    // WaveDataFormat.
    kernel::IoResult result = Ks(wave, kswire::IOCTL_KS_PROPERTY, ClientRanges(), nullptr, 0);
    EXPECT_EQ(result.status, STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(result.information, sizeof(kswire::WaveDataFormat));

    IntersectionRequest broken = ClientRanges();
    // The port checks each range's size against the request length and fails without writing any
    // bytes.
    broken.ranges[1].header.formatSize = 4000; // runs past the request
    kswire::WaveDataFormat proposal{};
    result = Ks(wave, kswire::IOCTL_KS_PROPERTY, broken, &proposal, sizeof(proposal));
    EXPECT_EQ(result.status, STATUS_INVALID_PARAMETER);
    EXPECT_EQ(result.information, 0u);
}

TEST_F(KsFilterTest, NodePropertiesGoThroughTheMiniportsAutomationTables)
{
    PFILE_OBJECT topology = OpenFilter(u"Topology");
    // The node property names the volume node, followed by channel 1 and a zero reserved field;
    // the topology flag routes the request to the node's handler.
    kswire::ChannelProperty request{
        {Property(kswire::KSPROPSETID_Audio, kswire::KSPROPERTY_AUDIO_VOLUMELEVEL,
                  kswire::KSPROPERTY_TYPE_SET | kswire::KSPROPERTY_TYPE_TOPOLOGY),
         testtopo::kVolumeNode, 0},
        1,
        0};
    // -3 × 65536 = -196608, which is -3 dB in the audio property set's 1/65536 dB units.
    LONG volume = -3 * 65536;
    EXPECT_EQ(Ks(topology, kswire::IOCTL_KS_PROPERTY, request, &volume, sizeof(volume)).status, STATUS_SUCCESS);
    request.node.property.flags = KSPROPERTY_TYPE_GET | kswire::KSPROPERTY_TYPE_TOPOLOGY;
    LONG read = 0;
    EXPECT_EQ(Get(topology, request, &read), STATUS_SUCCESS);
    EXPECT_EQ(read, volume);
}

// The record receives the event data, and result stays empty until the completion callback runs.
struct PendingEvent {
    kswire::EventRecord record{};
    std::optional<kernel::IoResult> result;
};

void WaitForEvent(PFILE_OBJECT filter, PendingEvent* pending)
{
    static const kswire::Identifier kControlChange{kswire::KSEVENTSETID_AudioControlChange,
                                                   kswire::KSEVENT_CONTROL_CHANGE, 0};
    // The request completes later, so pending must stay alive until the callback has stored the
    // result.
    kernel::DeviceIoControlAsync(filter, kswire::IOCTL_KS_ENABLE_EVENT, &kControlChange, sizeof(kControlChange),
                                 &pending->record, sizeof(pending->record),
                                 [pending](const kernel::IoResult& result) { pending->result = result; });
}

TEST_F(KsFilterTest, ControlChangesCompleteEveryHandlesEventRequest)
{
    PFILE_OBJECT first = OpenFilter(u"Topology");
    PFILE_OBJECT second = OpenFilter(u"Topology");
    PendingEvent a;
    PendingEvent b;
    WaitForEvent(first, &a);
    WaitForEvent(second, &b);
    // Enabling the event only queues the request; it completes when the filter raises an event.
    EXPECT_FALSE(a.result || b.result) << "pending until the filter raises an event";

    // A client's volume change through the first handle.
    const kswire::ChannelProperty request{
        {Property(kswire::KSPROPSETID_Audio, kswire::KSPROPERTY_AUDIO_VOLUMELEVEL,
                  kswire::KSPROPERTY_TYPE_SET | kswire::KSPROPERTY_TYPE_TOPOLOGY),
         testtopo::kVolumeNode, 0},
        0,
        0};
    LONG volume = 0;
    // A set through one handle raises a control change that completes the waiting requests of
    // every handle on the filter.
    ASSERT_EQ(Ks(first, kswire::IOCTL_KS_PROPERTY, request, &volume, sizeof(volume)).status, STATUS_SUCCESS);
    for (const PendingEvent* pending : {&a, &b}) {
        ASSERT_TRUE(pending->result);
        EXPECT_EQ(pending->result->status, STATUS_SUCCESS);
        EXPECT_EQ(pending->result->information, sizeof(kswire::EventRecord));
        EXPECT_EQ(pending->record.event.set, kswire::KSEVENTSETID_AudioControlChange);
        EXPECT_EQ(pending->record.nodeId, testtopo::kVolumeNode);
        // This is a node event rather than a pin event, so the record's pinId holds the
        // filter-node value.
        EXPECT_EQ(pending->record.pinId, kswire::kFilterNode);
    }
}

TEST_F(KsFilterTest, EventsWithoutAWaitingRequestAreKeptOncePerNode)
{
    PFILE_OBJECT topology = OpenFilter(u"Topology");
    // No request is waiting yet, so the events are kept: node 4 and then node 7, while the
    // repeated node 4 is dropped because it is already kept.
    RaiseNodeEvent(4);
    RaiseNodeEvent(7);
    RaiseNodeEvent(4);
    std::array<PendingEvent, 3> requests;
    for (PendingEvent& pending : requests) {
        WaitForEvent(topology, &pending);
    }
    // Each request takes one kept event at once, in the order the events were kept, and the third
    // request finds none.
    ASSERT_TRUE(requests[0].result && requests[1].result);
    EXPECT_EQ(requests[0].record.nodeId, 4u);
    EXPECT_EQ(requests[1].record.nodeId, 7u);
    EXPECT_FALSE(requests[2].result) << "node 4's second change was kept only once";

    // Cancelling the handle's I/O completes the request that is still waiting.
    kernel::CancelIo(topology);
    ASSERT_TRUE(requests[2].result);
    EXPECT_EQ(requests[2].result->status, STATUS_CANCELLED);
    RaiseNodeEvent(9); // kept for the next request
    PendingEvent next;
    // Event 9 was kept while nothing waited, so this request completes as soon as it is sent.
    WaitForEvent(topology, &next);
    ASSERT_TRUE(next.result);
    EXPECT_EQ(next.record.nodeId, 9u);
}

TEST_F(KsFilterTest, ClosingAHandleCancelsItsEventRequests)
{
    PFILE_OBJECT topology = OpenFilter(u"Topology");
    PendingEvent pending;
    WaitForEvent(topology, &pending);
    // Closing the handle completes its waiting request before Close returns.
    Close(topology);
    ASSERT_TRUE(pending.result);
    EXPECT_EQ(pending.result->status, STATUS_CANCELLED);
    RaiseNodeEvent(1); // reaches no closed handle
}

TEST_F(KsFilterTest, EventRequestsTheFilterDoesNotOfferAreRefused)
{
    PFILE_OBJECT wave = OpenFilter(u"Wave");
    PFILE_OBJECT topology = OpenFilter(u"Topology");
    const kswire::Identifier controlChange{kswire::KSEVENTSETID_AudioControlChange, kswire::KSEVENT_CONTROL_CHANGE,
                                           0};
    kswire::EventRecord record{};
    // The wave filter offers no control-change event.
    EXPECT_EQ(Ks(wave, kswire::IOCTL_KS_ENABLE_EVENT, controlChange, &record, sizeof(record)).status,
              STATUS_NOT_FOUND);
    const kswire::Identifier otherEvent{kswire::KSPROPSETID_Audio, 0, 0};
    // The set here is a property set id, and no event is offered under it.
    EXPECT_EQ(Ks(topology, kswire::IOCTL_KS_ENABLE_EVENT, otherEvent, &record, sizeof(record)).status,
              STATUS_NOT_FOUND);
    // 8 bytes cannot hold an EventRecord.
    EXPECT_EQ(Ks(topology, kswire::IOCTL_KS_ENABLE_EVENT, controlChange, &record, 8).status,
              STATUS_BUFFER_TOO_SMALL);
}

TEST_F(KsFilterTest, MiniportsHearOfPowerChangesWhileTheAdapterRuns)
{
    using fake::PowerEvent;
    ASSERT_EQ(kernel::SetDevicePowerState(pdo_, PowerDeviceD3), STATUS_SUCCESS);
    ASSERT_EQ(kernel::SetDevicePowerState(pdo_, PowerDeviceD0), STATUS_SUCCESS);
    // Miniports hear of a change before the adapter on the way down to D3, and after the adapter
    // on the way back up to D0.
    const std::vector<PowerEvent> expected{{PowerEvent::Miniport, PowerDeviceD3},
                                           {PowerEvent::Adapter, PowerDeviceD3},
                                           {PowerEvent::Adapter, PowerDeviceD0},
                                           {PowerEvent::Miniport, PowerDeviceD0}};
    EXPECT_EQ(fake::State().power.order, expected);
}

}  // namespace
}  // namespace kstest

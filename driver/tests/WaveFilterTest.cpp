// The wave filter as the port sees it: its description, the formats it proposes
// and accepts, and its property handlers.
#include "driver/tests/WaveFixture.h"

#include "platform/kernel/host/Registry.h"
#include "platform/portcls/host/PortClsKs.h"

#include <array>
#include <cstring>
#include <vector>

namespace krv5test {
namespace {

// In a connection, F in a node position means the filter itself, so the number beside it is one of
// the filter's pins; the short name keeps each topology entry on one line.
constexpr ULONG F = PCFILTER_NODE;

using Connection = std::array<ULONG, 4>; // from node, from pin, to node, to pin

// Copies the connections in their declared order, so two topologies compare equal only when they
// list the same connections in the same order; with ConnectionCount zero the result is empty.
std::vector<Connection> ConnectionsOf(const PCFILTER_DESCRIPTOR& filter)
{
    std::vector<Connection> connections;
    for (ULONG i = 0; i < filter.ConnectionCount; ++i) {
        const PCCONNECTION_DESCRIPTOR& c = filter.Connections[i];
        connections.push_back({c.FromNode, c.FromNodePin, c.ToNode, c.ToNodePin});
    }
    return connections;
}

// The caller must keep index below the pin's DataRangesCount and use this only on ranges whose
// FormatSize covers the audio fields.
const KSDATARANGE_AUDIO& AudioRange(const PCPIN_DESCRIPTOR& pin, ULONG index)
{
    return *reinterpret_cast<const KSDATARANGE_AUDIO*>(pin.KsPinDescriptor.DataRanges[index]);
}

// A client's audio range, as the port passes it to an intersection.
KSDATARANGE_AUDIO ClientRange(ULONG maximumChannels, ULONG maximumBits, ULONG minimumHz, ULONG maximumHz,
                              const GUID& specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX)
{
    // Starting from zero leaves Flags, SampleSize and Reserved at zero. FormatSize spans the whole
    // audio range, so the miniport may read the channel, bit and rate limits; IntersectionRefusals
    // shrinks it to a bare KSDATARANGE to take them away.
    KSDATARANGE_AUDIO range = {};
    range.DataRange.FormatSize = sizeof(range);
    range.DataRange.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    range.DataRange.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    range.DataRange.Specifier = specifier;
    range.MaximumChannels = maximumChannels;
    range.MinimumBitsPerSample = 8;
    range.MaximumBitsPerSample = maximumBits;
    range.MinimumSampleFrequency = minimumHz;
    range.MaximumSampleFrequency = maximumHz;
    return range;
}

class WaveFilterTest : public WaveTest {
protected:
    // The outcome of one intersection call: the status, the length the miniport reported, and the
    // bytes it wrote, with room for the 104-byte extensible proposal, the largest any test
    // expects.
    struct Proposal {
        NTSTATUS status;
        ULONG length;
        ClientFormat format; // enough for every proposal
    };

    // The 0xCD fill and the 0xCDCDCDCD length show afterwards whether the miniport wrote anything,
    // which the refusal tests check. The client's range goes into both range arguments. The
    // default output length of 104 bytes fits an extensible PCM proposal exactly; tests pass 103
    // or 0 to get a too-small buffer or a size query.
    Proposal Intersect(ULONG pin, KSDATARANGE_AUDIO client, ULONG outputLength = sizeof(ClientFormat))
    {
        Proposal proposal = {};
        std::memset(&proposal.format, 0xCD, sizeof proposal.format);
        proposal.length = 0xCDCDCDCD;
        proposal.status = Miniport().DataRangeIntersection(pin, &client.DataRange, &client.DataRange, outputLength,
                                                           &proposal.format, &proposal.length);
        return proposal;
    }

    // Shapes a request as the port hands it to the filter's first property item: the target is the
    // miniport seen through its wave-cyclic interface as IUnknown, and the node is PCFILTER_NODE.
    // The component-id test treats Properties[0] as that item.
    PCPROPERTY_REQUEST ComponentIdRequest(ULONG verb, void* value, ULONG valueSize)
    {
        PCPROPERTY_REQUEST request = {};
        request.MajorTarget = PUNKNOWN(PMINIPORTWAVECYCLIC(&Miniport()));
        request.Node = PCFILTER_NODE;
        request.PropertyItem = &Description().AutomationTable->Properties[0];
        request.Verb = verb;
        request.Value = value;
        request.ValueSize = valueSize;
        return request;
    }
};

// ---- Description ----------------------------------------------------------------------

TEST_F(WaveFilterTest, PinsNodesAndRangesDescribeTheCard)
{
    const PCFILTER_DESCRIPTOR& filter = Description();
    ASSERT_EQ(filter.PinCount, WAVE_PIN_COUNT);
    ASSERT_EQ(filter.NodeCount, WAVE_NODE_COUNT);
    EXPECT_EQ(filter.CategoryCount, 0u);

    // One row per pin number from 0 to 4. Rows with zero instances and no communication are the
    // bridge pins. Pin 0 has nine render ranges and pin 4 has two. The loop needs exactly
    // WAVE_PIN_COUNT rows.
    const struct {
        ULONG instances;
        KSPIN_DATAFLOW flow;
        KSPIN_COMMUNICATION communication;
        const GUID* category;
        ULONG ranges;
    } pins[] = {
        {1, KSPIN_DATAFLOW_IN, KSPIN_COMMUNICATION_SINK, &KSCATEGORY_AUDIO, 9},
        {0, KSPIN_DATAFLOW_OUT, KSPIN_COMMUNICATION_NONE, &KSCATEGORY_AUDIO, 1},
        {1, KSPIN_DATAFLOW_OUT, KSPIN_COMMUNICATION_SINK, &KSCATEGORY_CAPTURE, 1},
        {0, KSPIN_DATAFLOW_IN, KSPIN_COMMUNICATION_NONE, &KSCATEGORY_AUDIO, 1},
        {1, KSPIN_DATAFLOW_IN, KSPIN_COMMUNICATION_SINK, &KSCATEGORY_AUDIO, 2},
    };
    for (ULONG i = 0; i < WAVE_PIN_COUNT; ++i) {
        SCOPED_TRACE(i);
        const PCPIN_DESCRIPTOR& pin = filter.Pins[i];
        EXPECT_EQ(pin.MaxGlobalInstanceCount, pins[i].instances);
        EXPECT_EQ(pin.MaxFilterInstanceCount, pins[i].instances);
        EXPECT_EQ(pin.MinFilterInstanceCount, 0u);
        EXPECT_EQ(pin.KsPinDescriptor.DataFlow, pins[i].flow);
        EXPECT_EQ(pin.KsPinDescriptor.Communication, pins[i].communication);
        EXPECT_TRUE(IsEqualGUID(*pin.KsPinDescriptor.Category, *pins[i].category));
        EXPECT_EQ(pin.KsPinDescriptor.DataRangesCount, pins[i].ranges);
    }
    EXPECT_TRUE(IsEqualGUID(*filter.Pins[WAVE_PIN_CAPTURE].KsPinDescriptor.Name, KSAUDFNAME_RECORDING_CONTROL));

    // The render pin lists one fixed-rate range per entry, with minimum equal to maximum. The
    // order is the descriptor's, not sorted. Each range allows eight channels and declares 88
    // bytes.
    const ULONG rates[] = {48000, 192000, 96000, 44100, 32000, 22050, 16000, 11025, 8000};
    for (ULONG i = 0; i < 9; ++i) {
        const KSDATARANGE_AUDIO& range = AudioRange(filter.Pins[WAVE_PIN_RENDER], i);
        EXPECT_EQ(range.MinimumSampleFrequency, rates[i]);
        EXPECT_EQ(range.MaximumSampleFrequency, rates[i]);
        EXPECT_EQ(range.MaximumChannels, 8u);
        EXPECT_EQ(range.DataRange.FormatSize, 88u);
    }
    const KSDATARANGE_AUDIO& capture = AudioRange(filter.Pins[WAVE_PIN_CAPTURE], 0);
    EXPECT_EQ(capture.MaximumChannels, 2u);
    EXPECT_EQ(capture.MinimumSampleFrequency, 8000u);
    EXPECT_EQ(capture.MaximumSampleFrequency, 96000u);
    // Index 1 of the AC-3 pin is the DirectSound-specifier form of the AC-3 S/PDIF format, fixed
    // at 16 bits.
    const KSDATARANGE_AUDIO& ac3 = AudioRange(filter.Pins[WAVE_PIN_AC3], 1);
    EXPECT_TRUE(IsEqualGUID(ac3.DataRange.SubFormat, KSDATAFORMAT_SUBTYPE_DOLBY_AC3_SPDIF));
    EXPECT_TRUE(IsEqualGUID(ac3.DataRange.Specifier, KSDATAFORMAT_SPECIFIER_DSOUND));
    EXPECT_EQ(ac3.MinimumBitsPerSample, 16u);
    EXPECT_EQ(ac3.MaximumBitsPerSample, 16u);
    // The render bridge range is a bare 64-byte KSDATARANGE with no audio limits, so it is not
    // read through AudioRange.
    EXPECT_EQ(filter.Pins[WAVE_PIN_RENDER_BRIDGE].KsPinDescriptor.DataRanges[0]->FormatSize, 64u);
}

TEST_F(WaveFilterTest, OldestWdmLevelsWithThreeDSoundGetTheReducedConnections)
{
    // In the reduced table node 2 is gone: filter pin 0 feeds node 1 directly and filter pin 4 is
    // left unconnected. The first, second and last connections are the same in both tables.
    const std::vector<Connection> full = {
        {F, 3, 0, 1}, {0, 0, F, 2}, {F, 0, 2, 1}, {F, 4, 2, 2}, {2, 0, 1, 1}, {1, 0, F, 1}};
    const std::vector<Connection> reduced = {{F, 3, 0, 1}, {0, 0, F, 2}, {F, 0, 1, 1}, {1, 0, F, 1}};
    // Only WDM index 2 or 3 together with 3D sound selects the reduced table. Indexes 0 and 1 keep
    // the full one with 3D sound on, and 2 and 3 keep it with 3D sound off.
    const struct {
        ULONG wdmIndex;
        BOOLEAN sensaura;
        bool reduced;
    } cases[] = {{0, TRUE, false}, {1, TRUE, false}, {2, TRUE, true}, {3, TRUE, true}, {2, FALSE, false},
                 {3, FALSE, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "wdm index " << c.wdmIndex << " 3D " << int(c.sensaura));
        // Description() calls GetDescription on each pass, so the table reflects the settings made
        // just before it; the global wdmIndex is left at the last case's value.
        g_Adapters.wdmIndex = c.wdmIndex;
        Hardware().sensauraEnable = c.sensaura;
        EXPECT_EQ(ConnectionsOf(Description()), c.reduced ? reduced : full);
    }
}

TEST_F(WaveFilterTest, InitNeedsAPortAndAnInterruptResource)
{
    // One I/O port range and no interrupt descriptor, passed as both raw and translated resources.
    CM_RESOURCE_LIST list = {};
    list.Count = 1;
    list.List[0].PartialResourceList.Count = 1;
    CM_PARTIAL_RESOURCE_DESCRIPTOR& port = list.List[0].PartialResourceList.PartialDescriptors[0];
    port.Type = CmResourceTypePort;
    port.u.Port.Start.QuadPart = 0xE000;
    port.u.Port.Length = 0x20;
    PRESOURCELIST resources = nullptr;
    ASSERT_EQ(PcNewResourceList(&resources, nullptr, NonPagedPool, &list, &list), STATUS_SUCCESS);
    PPORT wavePort = nullptr;
    ASSERT_EQ(PcNewPort(&wavePort, CLSID_PortWaveCyclic), STATUS_SUCCESS);
    PVOID portWaveCyclic = nullptr;
    ASSERT_EQ(wavePort->QueryInterface(IID_IPortWaveCyclic, &portWaveCyclic), STATUS_SUCCESS);
    PUNKNOWN unknown = nullptr;
    // A second miniport object, apart from the one the fixture's card already started.
    ASSERT_EQ(CreateMiniportWave(&unknown, CLSID_PortWaveCyclic, nullptr, NonPagedPool), STATUS_SUCCESS);
    PVOID miniport = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IMiniportWaveCyclic, &miniport), STATUS_SUCCESS);

    // The port-only list is refused, and the failure must not displace the adapter's miniport. The
    // started miniport then refuses a second Init.
    EXPECT_EQ(static_cast<PMINIPORTWAVECYCLIC>(miniport)->Init(g_Adapters.entries[0], resources,
                                                               static_cast<PPORTWAVECYCLIC>(portWaveCyclic)),
              STATUS_DEVICE_CONFIGURATION_ERROR);
    EXPECT_EQ(g_Adapters.entries[0]->GetWaveMiniport(), &Miniport()) << "the card keeps its miniport";
    EXPECT_EQ(Miniport().Init(g_Adapters.entries[0], resources, static_cast<PPORTWAVECYCLIC>(portWaveCyclic)),
              STATUS_INVALID_PARAMETER)
        << "a miniport starts once";

    // Each QueryInterface added a reference, so both the queried interface and the object it came
    // from are released.
    static_cast<PMINIPORTWAVECYCLIC>(miniport)->Release();
    unknown->Release();
    static_cast<PPORTWAVECYCLIC>(portWaveCyclic)->Release();
    wavePort->Release();
    resources->Release();
}

// ---- Intersection -------------------------------------------------------------------------

TEST_F(WaveFilterTest, IntersectionRefusals)
{
    // With FormatSize cut to 64 bytes, the eight-channel limit lies outside the declared range.
    // The miniport sees no channel count and answers STATUS_NO_MATCH.
    KSDATARANGE_AUDIO shortRange = ClientRange(8, 16, 8000, 96000);
    shortRange.DataRange.FormatSize = sizeof(KSDATARANGE);
    // Pin 0 is the PCM pin, 4 the AC-3 pin, 2 capture and 1 a bridge. With 104 bytes a proposal
    // fits exactly, so only the 103-byte row fails for size. A one-channel client matches on
    // neither the PCM pin nor the AC-3 pin.
    const struct {
        const char* what;
        ULONG pin;
        KSDATARANGE_AUDIO client;
        ULONG outputLength;
        NTSTATUS status;
    } cases[] = {
        {"DirectSound range on the PCM pin", 0, ClientRange(2, 16, 8000, 96000, KSDATAFORMAT_SPECIFIER_DSOUND), 104,
         STATUS_NOT_SUPPORTED},
        {"capture", 2, ClientRange(2, 16, 8000, 96000), 104, STATUS_NOT_IMPLEMENTED},
        {"bridge", 1, ClientRange(2, 16, 8000, 96000), 104, STATUS_NOT_IMPLEMENTED},
        {"output too small", 0, ClientRange(2, 16, 8000, 96000), 103, STATUS_BUFFER_TOO_SMALL},
        {"mono client", 0, ClientRange(1, 16, 8000, 96000), 104, STATUS_NO_MATCH},
        {"range without channel counts", 0, shortRange, 104, STATUS_NO_MATCH},
        {"mono AC-3 client", 4, ClientRange(1, 16, 48000, 48000), 104, STATUS_NO_MATCH},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Proposal proposal = Intersect(c.pin, c.client, c.outputLength);
        EXPECT_EQ(proposal.status, c.status);
        EXPECT_EQ(proposal.length, 0xCDCDCDCDu) << "no length given";
    }

    // An output length of zero is a size query: STATUS_BUFFER_OVERFLOW, with the 104 bytes a PCM
    // proposal needs written to the length.
    const Proposal sizeQuery = Intersect(0, ClientRange(2, 16, 8000, 96000), 0);
    EXPECT_EQ(sizeQuery.status, STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(sizeQuery.length, 104u);
}

TEST_F(WaveFilterTest, PcmProposalFollowsSpeakersAndTheClock)
{
    // Nothing configured yet: no channels to propose.
    Proposal proposal = Intersect(0, ClientRange(8, 16, 8000, 96000));
    ASSERT_EQ(proposal.status, STATUS_SUCCESS);
    EXPECT_EQ(proposal.format.wave.Format.nChannels, 0u);
    EXPECT_EQ(proposal.format.wave.dwChannelMask, 0u);

    // Mask 0x3F has six bits, so the proposal is six 16-bit channels at the client's 96 kHz
    // maximum. That gives a block of 6 × 2 = 12 bytes, 12 × 96000 = 1152000 bytes per second, and
    // 64 + 40 = 104 bytes of format whose cbSize 22 covers the extension.
    ASSERT_EQ(SetSpeakers(0x3F), STATUS_SUCCESS);
    proposal = Intersect(0, ClientRange(8, 16, 8000, 96000));
    ASSERT_EQ(proposal.status, STATUS_SUCCESS);
    EXPECT_EQ(proposal.length, 104u);
    EXPECT_EQ(proposal.format.header.FormatSize, 104u);
    EXPECT_EQ(proposal.format.header.SampleSize, 12u);
    EXPECT_TRUE(IsEqualGUID(proposal.format.header.Specifier, KSDATAFORMAT_SPECIFIER_WAVEFORMATEX));
    const WAVEFORMATEXTENSIBLE& wave = proposal.format.wave;
    EXPECT_EQ(wave.Format.wFormatTag, WAVE_FORMAT_EXTENSIBLE);
    EXPECT_EQ(wave.Format.nChannels, 6u);
    EXPECT_EQ(wave.Format.nSamplesPerSec, 96000u);
    EXPECT_EQ(wave.Format.nBlockAlign, 12u);
    EXPECT_EQ(wave.Format.nAvgBytesPerSec, 1152000u);
    EXPECT_EQ(wave.Format.wBitsPerSample, 16u);
    EXPECT_EQ(wave.Samples.wValidBitsPerSample, 16u);
    EXPECT_EQ(wave.Format.cbSize, 22u);
    EXPECT_EQ(wave.dwChannelMask, 0x3Fu);
    EXPECT_TRUE(IsEqualGUID(wave.SubFormat, KSDATAFORMAT_SUBTYPE_PCM));

    // Whenever the clock cannot change, the rate it runs at.
    Hardware().currentRate = 48000;
    // Member pointers let one loop raise either flag. Each flag is cleared again so the next case
    // sees only its own.
    const struct {
        const char* what;
        BOOLEAN CHardware::*flag;
    } fixedClock[] = {{"recording", &CHardware::recordRunning}, {"rate lock", &CHardware::rateLocked}};
    for (const auto& c : fixedClock) {
        SCOPED_TRACE(c.what);
        Hardware().*c.flag = TRUE;
        // With the clock fixed, the proposal takes currentRate, 48000, instead of the client's
        // 96000 maximum.
        EXPECT_EQ(Intersect(0, ClientRange(8, 16, 8000, 96000)).format.wave.Format.nSamplesPerSec, 48000u);
        Hardware().*c.flag = FALSE;
    }
    // Selecting clock source 1 also pins the proposal to 48000; it is not reset, being the last
    // check.
    Hardware().clockSource = 1;
    EXPECT_EQ(Intersect(0, ClientRange(8, 16, 8000, 96000)).format.wave.Format.nSamplesPerSec, 48000u);
}

TEST_F(WaveFilterTest, Ac3ProposalCarriesTheClientsSpecifier)
{
    for (const bool dsound : {false, true}) {
        SCOPED_TRACE(dsound ? "DirectSound" : "wave format");
        const Proposal proposal =
            Intersect(4, ClientRange(2, 16, 48000, 48000,
                                     dsound ? KSDATAFORMAT_SPECIFIER_DSOUND : KSDATAFORMAT_SPECIFIER_WAVEFORMATEX));
        ASSERT_EQ(proposal.status, STATUS_SUCCESS);
        // With the WAVEFORMATEX specifier the wave format follows the 64-byte KSDATAFORMAT
        // directly. The DirectSound specifier puts the 8 bytes of the buffer description's Flags
        // and Control first, so the wave format starts at 72. Either way an 18-byte WAVEFORMATEX
        // with cbSize 0 ends the format.
        const ULONG waveOffset = dsound ? 72 : 64;
        EXPECT_EQ(proposal.length, waveOffset + 18);
        EXPECT_EQ(proposal.format.header.FormatSize, waveOffset + 18);
        EXPECT_EQ(proposal.format.header.SampleSize, 4u);
        EXPECT_TRUE(IsEqualGUID(proposal.format.header.SubFormat, KSDATAFORMAT_SUBTYPE_DOLBY_AC3_SPDIF));
        WAVEFORMATEX wave;
        // At offset 72 the bytes do not line up with ClientFormat's wave member, so both layouts
        // are copied out by byte offset.
        std::memcpy(&wave, reinterpret_cast<const UCHAR*>(&proposal.format) + waveOffset, sizeof wave);
        EXPECT_EQ(wave.wFormatTag, WAVE_FORMAT_DOLBY_AC3_SPDIF);
        EXPECT_EQ(wave.nChannels, 2u);
        EXPECT_EQ(wave.nSamplesPerSec, 48000u);
        EXPECT_EQ(wave.nAvgBytesPerSec, 192000u);
        EXPECT_EQ(wave.nBlockAlign, 4u);
        EXPECT_EQ(wave.wBitsPerSample, 16u);
        EXPECT_EQ(wave.cbSize, 0u);
        if (dsound) {
            const UCHAR zeros[8] = {};
            EXPECT_EQ(std::memcmp(reinterpret_cast<const UCHAR*>(&proposal.format) + 64, zeros, 8), 0);
        }
    }
}

// ---- Format judgement ---------------------------------------------------------------------

TEST_F(WaveFilterTest, ValidateFormatTable)
{
    ASSERT_EQ(SetSpeakers(0x03), STATUS_SUCCESS); // two channels

    // Copies a base format, lets the lambda change one field, and returns the copy, so each row
    // states its single difference inline.
    const auto with = [](ClientFormat format, auto change) {
        change(format);
        return format;
    };
    enum Setup { NONE, SPDIF_OUT, EXTERNAL_CLOCK_48K, RATE_LOCKED_44K };
    // Render must match the two-speaker count, except that mono is accepted; capture takes one or
    // two channels. Widths of 8, 16, 24 and 32 bits pass and 20 fails. Plain formats need at least
    // 82 bytes; extensible ones need 104 bytes, cbSize 22 and a PCM subformat.
    const struct {
        const char* what;
        Setup setup;
        BOOLEAN capture;
        ClientFormat format;
        NTSTATUS status;
    } cases[] = {
        {"16-bit stereo", NONE, FALSE, PcmFormat(2, 16, 44100), STATUS_SUCCESS},
        {"mono counts as stereo", NONE, FALSE, PcmFormat(1, 16, 44100), STATUS_SUCCESS},
        {"channels other than the speakers'", NONE, FALSE, PcmFormat(6, 16, 44100), STATUS_INVALID_PARAMETER},
        {"capture takes any speaker layout", NONE, TRUE, PcmFormat(1, 16, 44100), STATUS_SUCCESS},
        {"capture of more than two channels", NONE, TRUE, PcmFormat(4, 16, 44100), STATUS_INVALID_PARAMETER},
        {"no channels", NONE, TRUE, PcmFormat(0, 16, 44100), STATUS_INVALID_PARAMETER},
        {"no rate", NONE, FALSE, PcmFormat(2, 16, 0), STATUS_INVALID_PARAMETER},
        {"20 bits", NONE, FALSE, PcmFormat(2, 20, 44100), STATUS_INVALID_PARAMETER},
        {"8 bits", NONE, FALSE, PcmFormat(2, 8, 8000), STATUS_SUCCESS},
        {"32 bits", NONE, FALSE, PcmFormat(2, 32, 192000), STATUS_SUCCESS},
        {"format too short", NONE, FALSE, with(PcmFormat(2, 16, 44100), [](auto& f) { f.header.FormatSize = 81; }),
         STATUS_INVALID_PARAMETER},
        {"not audio", NONE, FALSE,
         with(PcmFormat(2, 16, 44100), [](auto& f) { f.header.MajorFormat = KSDATAFORMAT_SUBTYPE_ANALOG; }),
         STATUS_INVALID_PARAMETER},
        {"DirectSound specifier", NONE, FALSE,
         with(PcmFormat(2, 16, 44100), [](auto& f) { f.header.Specifier = KSDATAFORMAT_SPECIFIER_DSOUND; }),
         STATUS_INVALID_PARAMETER},
        {"unknown tag", NONE, FALSE, with(PcmFormat(2, 16, 44100), [](auto& f) { f.wave.Format.wFormatTag = 3; }),
         STATUS_INVALID_PARAMETER},
        {"extensible", NONE, FALSE, PcmFormat(2, 24, 44100, true), STATUS_SUCCESS},
        {"extensible too short", NONE, FALSE,
         with(PcmFormat(2, 24, 44100, true), [](auto& f) { f.header.FormatSize = 103; }), STATUS_INVALID_PARAMETER},
        {"extensible, small extra size", NONE, FALSE,
         with(PcmFormat(2, 24, 44100, true), [](auto& f) { f.wave.Format.cbSize = 21; }), STATUS_INVALID_PARAMETER},
        {"extensible, not PCM", NONE, FALSE,
         with(PcmFormat(2, 24, 44100, true), [](auto& f) { f.wave.SubFormat = KSDATAFORMAT_SUBTYPE_ANALOG; }),
         STATUS_INVALID_PARAMETER},
        {"extensible 44.1 kHz with S/PDIF out", SPDIF_OUT, FALSE, PcmFormat(2, 24, 44100, true), STATUS_SUCCESS},
        {"extensible 22.05 kHz with S/PDIF out", SPDIF_OUT, FALSE, PcmFormat(2, 24, 22050, true),
         STATUS_INVALID_PARAMETER},
        {"plain 22.05 kHz with S/PDIF out", SPDIF_OUT, FALSE, PcmFormat(2, 24, 22050), STATUS_SUCCESS},
        {"the external clock's rate", EXTERNAL_CLOCK_48K, FALSE, PcmFormat(2, 16, 48000), STATUS_SUCCESS},
        {"another rate on the external clock", EXTERNAL_CLOCK_48K, FALSE, PcmFormat(2, 16, 44100),
         STATUS_INVALID_PARAMETER},
        {"the locked rate", RATE_LOCKED_44K, FALSE, PcmFormat(2, 16, 44100), STATUS_SUCCESS},
        {"another rate while locked", RATE_LOCKED_44K, TRUE, PcmFormat(2, 16, 48000), STATUS_INVALID_PARAMETER},
        {"AC-3 whatever the speakers", NONE, FALSE, with(Ac3Format(), [](auto& f) { f.wave.Format.nChannels = 6; }),
         STATUS_SUCCESS},
    };
    // Every field is reset on each pass so no row inherits another's setup. externalRate is always
    // 48000 and currentRate 44100, so the external-clock rows accept only 48000 and the locked
    // rows only 44100.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CHardware& hardware = Hardware();
        hardware.spdifOutEnabled = c.setup == SPDIF_OUT;
        hardware.clockSource = c.setup == EXTERNAL_CLOCK_48K ? 1 : 0;
        hardware.externalRate = 48000;
        hardware.rateLocked = c.setup == RATE_LOCKED_44K;
        hardware.currentRate = 44100;
        // A mutable copy, since Get() is non-const and the row is const.
        ClientFormat format = c.format;
        EXPECT_EQ(Miniport().ValidateFormat(c.capture, format.Get()), c.status);
    }
}

TEST_F(WaveFilterTest, Ac3FormatMakesTheChannelCountStereo)
{
    // Order matters here. The stereo check passes with six speakers set, and that is how the test
    // shows the AC-3 validation before it changed the expected count to two.
    ASSERT_EQ(SetSpeakers(0x3F), STATUS_SUCCESS);
    ClientFormat ac3 = Ac3Format();
    ASSERT_EQ(Miniport().ValidateFormat(FALSE, ac3.Get()), STATUS_SUCCESS);
    ClientFormat stereo = PcmFormat(2, 16, 44100);
    EXPECT_EQ(Miniport().ValidateFormat(FALSE, stereo.Get()), STATUS_SUCCESS);
}

// ---- Properties -----------------------------------------------------------------------------

TEST_F(WaveFilterTest, SpeakerConfigurationsSetChannelsAndAreSaved)
{
    // Cases run in order against one card. Each accepted mask sets the proposed channels to its
    // bit count (0x107 has four) and is stored as ChannelConfig. The refused 0x07 and 0 leave the
    // preceding 0x03 in place.
    const struct {
        ULONG mask;
        NTSTATUS status;
        USHORT channels; // proposed afterwards
        ULONG proposedMask;
    } cases[] = {
        {0x3F, STATUS_SUCCESS, 6, 0x3F},          {0xFF, STATUS_SUCCESS, 8, 0xFF},
        {0x33, STATUS_SUCCESS, 4, 0x33},          {0x107, STATUS_SUCCESS, 4, 0x107},
        {0x03, STATUS_SUCCESS, 2, 0x03},          {0x07, STATUS_INVALID_PARAMETER, 2, 0x03},
        {0, STATUS_INVALID_PARAMETER, 2, 0x03},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mask);
        EXPECT_EQ(SetSpeakers(c.mask), c.status);
        // ClientRange allows eight channels, so the proposal shows the whole speaker count rather
        // than a client limit.
        const Proposal proposal = Intersect(0, ClientRange(8, 16, 48000, 48000));
        EXPECT_EQ(proposal.format.wave.Format.nChannels, c.channels);
        EXPECT_EQ(proposal.format.wave.dwChannelMask, c.proposedMask);
        EXPECT_EQ(kernel::Registry::QueryDword(Card().SettingsKeyPath(), u"ChannelConfig"), c.proposedMask);
    }
    // A three-byte value is shorter than the ULONG mask and is refused, so two channels remain.
    EXPECT_EQ(SetSpeakers(0x3F, 3), STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(Intersect(0, ClientRange(8, 16, 48000, 48000)).format.wave.Format.nChannels, 2u);
}

TEST_F(WaveFilterTest, TheDacNodeServesTheChannelConfigurationUnderBothIds)
{
    // As a client sends it: through the port, which finds the item by its id.
    const struct {
        ULONG id;
        ULONG mask;
        NTSTATUS status;
        ULONG saved;
    } cases[] = {
        {KSPROPERTY_AUDIO_CHANNEL_CONFIG, 0x3F, STATUS_SUCCESS, 0x3F},
        {KSPROPERTY_AUDIO_3D_INTERFACE, 0xFF, STATUS_SUCCESS, 0xFF}, // id 36
        {KSPROPERTY_AUDIO_3D_INTERFACE + 1, 0x33, STATUS_NOT_FOUND, 0xFF},
    };
    // The port's own dispatch for the Wave subdevice looks the handler up by set, id and DAC node.
    // The channel-config id and the 3D-interface id reach the same handler. The next id is not
    // found, and the stored mask stays at 0xFF.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        KSNODEPROPERTY request{};
        request.Property.Set = KSPROPSETID_Audio;
        request.Property.Id = c.id;
        request.Property.Flags = KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_TOPOLOGY;
        request.NodeId = WAVE_NODE_DAC;
        ULONG mask = c.mask;
        ULONG size = sizeof(mask);
        EXPECT_EQ(portcls::SendPropertyRequest(Card().FunctionalDevice(), u"Wave", &request, sizeof(request), &mask,
                                               &size),
                  c.status);
        EXPECT_EQ(kernel::Registry::QueryDword(Card().SettingsKeyPath(), u"ChannelConfig"), c.saved);
    }
}

TEST_F(WaveFilterTest, ComponentIdNamesTheBoardOnlyWithThreeDSound)
{
    // With 3D sound off, the GET fails for the board the fixture plugged.
    KSCOMPONENTID id = {};
    PCPROPERTY_REQUEST request = ComponentIdRequest(KSPROPERTY_TYPE_GET, &id, sizeof id);
    EXPECT_EQ(request.PropertyItem->Handler(&request), STATUS_UNSUCCESSFUL) << "3D sound off";

    Hardware().sensauraEnable = TRUE;
    // Two known subsystem ids each name a product whose GUID differs in Data1. Any other id fails
    // the GET, and its fields go unchecked.
    const struct {
        USHORT ssid;
        NTSTATUS status;
        ULONG productFirst;
    } boards[] = {{SSID_71_MODEL, STATUS_SUCCESS, 0x261A4857}, {SSID_51_MODEL, STATUS_SUCCESS, 0x261A4858},
                  {0x1234, STATUS_UNSUCCESSFUL, 0}};
    for (const auto& board : boards) {
        SCOPED_TRACE(board.ssid);
        Hardware().ssid = board.ssid;
        // Clearing id and rebuilding the request on each pass keeps an earlier board's answer from
        // passing for this one.
        id = {};
        request = ComponentIdRequest(KSPROPERTY_TYPE_GET, &id, sizeof id);
        EXPECT_EQ(request.PropertyItem->Handler(&request), board.status);
        if (board.status == STATUS_SUCCESS) {
            // 72 bytes is the whole KSCOMPONENTID: four GUIDs plus the Version and Revision
            // ULONGs.
            EXPECT_EQ(request.ValueSize, 72u);
            EXPECT_EQ(id.Manufacturer.Data1, 0x7DC5E737u);
            EXPECT_EQ(id.Product.Data1, board.productFirst);
            EXPECT_TRUE(IsEqualGUID(id.Component, GUID_NULL));
            EXPECT_EQ(id.Version, 0u);
        }
    }

    // With room for a full 40-byte KSPROPERTY_DESCRIPTION, basic support reports GET only and no
    // member ranges.
    KSPROPERTY_DESCRIPTION description = {};
    request = ComponentIdRequest(KSPROPERTY_TYPE_BASICSUPPORT, &description, sizeof description);
    ASSERT_EQ(request.PropertyItem->Handler(&request), STATUS_SUCCESS);
    EXPECT_EQ(request.ValueSize, 40u);
    EXPECT_EQ(description.AccessFlags, KSPROPERTY_TYPE_GET);
    EXPECT_EQ(description.DescriptionSize, 40u);
    EXPECT_EQ(description.MembersListCount, 0u);

    // With only four bytes of room, basic support returns just the access flags.
    ULONG access = 0;
    request = ComponentIdRequest(KSPROPERTY_TYPE_BASICSUPPORT, &access, sizeof access);
    ASSERT_EQ(request.PropertyItem->Handler(&request), STATUS_SUCCESS);
    EXPECT_EQ(request.ValueSize, 4u);
    EXPECT_EQ(access, KSPROPERTY_TYPE_GET);
}

} // namespace
} // namespace krv5test

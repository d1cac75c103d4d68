/*
 * Builds the wave filter's static descriptors, at compile time where it can: PCM, AC-3 and bridge
 * data ranges, the pointer lists that pin descriptors take, the filter and DAC property tables,
 * five pins, three nodes and two connection lists. PINS and NODES must stay in the order of the
 * WAVE_PIN and WAVE_NODE enums, because the connection lists and the counts refer to them by those
 * values. Both exported filters share the same pins, nodes and filter automation table and differ
 * only in their connections.
 */
#include "driver/wave/WaveTables.h"

#include "driver/adapter/GuidValue.h"
#include "driver/wave/MiniportWave.h"

namespace {

// Shorthand for the filter itself in connection lists: an entry whose node is F names one of the
// filter's own pins rather than a pin of a node.
constexpr ULONG F = PCFILTER_NODE;

// ---- Data ranges ----------------------------------------------------------------------
// The platform's GUIDs are objects defined elsewhere; ranges built at compile
// time take their values.
constexpr GUID TYPE_AUDIO = GUID_VALUE(STATICGUIDOF(KSDATAFORMAT_TYPE_AUDIO));
constexpr GUID SUBTYPE_PCM = GUID_VALUE(STATICGUIDOF(KSDATAFORMAT_SUBTYPE_PCM));
constexpr GUID SUBTYPE_ANALOG = GUID_VALUE(STATICGUIDOF(KSDATAFORMAT_SUBTYPE_ANALOG));
constexpr GUID SUBTYPE_AC3 = GUID_VALUE(STATICGUIDOF(KSDATAFORMAT_SUBTYPE_DOLBY_AC3_SPDIF));
constexpr GUID SPECIFIER_WAVEFORMATEX = GUID_VALUE(STATICGUIDOF(KSDATAFORMAT_SPECIFIER_WAVEFORMATEX));
constexpr GUID SPECIFIER_DSOUND = GUID_VALUE(STATICGUIDOF(KSDATAFORMAT_SPECIFIER_DSOUND));
constexpr GUID SPECIFIER_NONE = GUID_VALUE(STATICGUIDOF(KSDATAFORMAT_SPECIFIER_NONE));

// Every PCM range allows 8 to 32 bits per sample; only the sample size field, the channel limit
// and the rate span vary. Example: PcmRange(16, 2, 8000, 96000) gives up to two channels at any
// rate from 8000 to 96000 Hz.
constexpr KSDATARANGE_AUDIO PcmRange(ULONG sampleSize, ULONG maximumChannels, ULONG minimumHz, ULONG maximumHz)
{
    return {{{sizeof(KSDATARANGE_AUDIO), 0, sampleSize, 0, TYPE_AUDIO, SUBTYPE_PCM, SPECIFIER_WAVEFORMATEX}},
            maximumChannels,
            8,
            32,
            minimumHz,
            maximumHz};
}

// AC-3 is offered only as two channels of 16-bit samples at exactly 48000 Hz, with a sample size
// field of 0; the two instances differ only in their specifier.
constexpr KSDATARANGE_AUDIO Ac3Range(const GUID& specifier)
{
    return {{{sizeof(KSDATARANGE_AUDIO), 0, 0, 0, TYPE_AUDIO, SUBTYPE_AC3, specifier}},
            2,
            16,
            16,
            48000,
            48000};
}

// One range per rate: the render pin offers exactly these rates. Mutable only
// because pin descriptors list non-const range pointers.
KSDATARANGE_AUDIO RENDER_RANGES[WAVE_RENDER_RANGE_COUNT] = {
    PcmRange(16, 8, 48000, 48000), PcmRange(16, 8, 192000, 192000), PcmRange(16, 8, 96000, 96000),
    PcmRange(16, 8, 44100, 44100), PcmRange(16, 8, 32000, 32000),   PcmRange(16, 8, 22050, 22050),
    PcmRange(16, 8, 16000, 16000), PcmRange(16, 8, 11025, 11025),   PcmRange(16, 8, 8000, 8000),
};
// Capture is one continuous range from 8000 to 96000 Hz, unlike render's fixed rates, and allows
// at most two channels.
KSDATARANGE_AUDIO CAPTURE_RANGE = PcmRange(16, 2, 8000, 96000);
// The same AC-3 range is listed under both the WAVEFORMATEX and the DirectSound specifier, so a
// request with either kind of format can match it.
KSDATARANGE_AUDIO AC3_RANGES[2] = {Ac3Range(SPECIFIER_WAVEFORMATEX), Ac3Range(SPECIFIER_DSOUND)};
// Bridge pins carry analog audio with no specifier, so a plain KSDATARANGE serves with no
// audio-specific limits.
KSDATARANGE BRIDGE_RANGE = {{sizeof(KSDATARANGE), 0, 0, 0, TYPE_AUDIO, SUBTYPE_ANALOG, SPECIFIER_NONE}};

// Pin descriptors take pointers to the KSDATARANGE header of each range; this list needs one entry
// per RENDER_RANGES element, and WAVE_RENDER_RANGE_COUNT is also the count the render pin
// declares.
const PKSDATARANGE RENDER_RANGE_LIST[WAVE_RENDER_RANGE_COUNT] = {
    &RENDER_RANGES[0].DataRange, &RENDER_RANGES[1].DataRange, &RENDER_RANGES[2].DataRange,
    &RENDER_RANGES[3].DataRange, &RENDER_RANGES[4].DataRange, &RENDER_RANGES[5].DataRange,
    &RENDER_RANGES[6].DataRange, &RENDER_RANGES[7].DataRange, &RENDER_RANGES[8].DataRange,
};
const PKSDATARANGE CAPTURE_RANGE_LIST[] = {&CAPTURE_RANGE.DataRange};
const PKSDATARANGE AC3_RANGE_LIST[] = {&AC3_RANGES[0].DataRange, &AC3_RANGES[1].DataRange};
const PKSDATARANGE BRIDGE_RANGE_LIST[] = {&BRIDGE_RANGE};

// ---- Automation ---------------------------------------------------------------------------
const PCPROPERTY_ITEM FILTER_PROPERTIES[] = {
    {&KSPROPSETID_General, KSPROPERTY_GENERAL_COMPONENTID,
     PCPROPERTY_ITEM_FLAG_GET | PCPROPERTY_ITEM_FLAG_BASICSUPPORT, CMiniportWave::PropertyHandlerComponentId},
};
// Id 36 (the 3D interface) is served as a channel configuration too.
const PCPROPERTY_ITEM DAC_PROPERTIES[] = {
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_CHANNEL_CONFIG, PCPROPERTY_ITEM_FLAG_SET,
     CMiniportWave::PropertyHandlerChannelConfig},
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_3D_INTERFACE, PCPROPERTY_ITEM_FLAG_SET,
     CMiniportWave::PropertyHandlerChannelConfig},
};
// Filter-level automation: get and basic support for the component id, both answered by the
// miniport's handler.
DEFINE_PCAUTOMATION_TABLE_PROP(AUTOMATION_FILTER, FILTER_PROPERTIES);
// The DAC node's table sends both property ids to the one channel-configuration handler, for set
// requests only.
DEFINE_PCAUTOMATION_TABLE_PROP(AUTOMATION_DAC, DAC_PROPERTIES);

// ---- Pins and nodes -----------------------------------------------------------------------
constexpr PCPIN_DESCRIPTOR Pin(ULONG instances, ULONG rangeCount, const PKSDATARANGE* ranges, KSPIN_DATAFLOW flow,
                               KSPIN_COMMUNICATION communication, const GUID* category, const GUID* name)
{
    // The global and per-filter limits are the same value and the minimum is zero, so a pin built
    // with 0 instances, as the bridges are, can never be opened and serves only as a topology
    // endpoint.
    PCPIN_DESCRIPTOR pin = {};
    pin.MaxGlobalInstanceCount = instances;
    pin.MaxFilterInstanceCount = instances;
    pin.MinFilterInstanceCount = 0;
    pin.AutomationTable = nullptr;
    pin.KsPinDescriptor.DataRangesCount = rangeCount;
    pin.KsPinDescriptor.DataRanges = ranges;
    pin.KsPinDescriptor.DataFlow = flow;
    pin.KsPinDescriptor.Communication = communication;
    pin.KsPinDescriptor.Category = category;
    pin.KsPinDescriptor.Name = name;
    return pin;
}

// Indexed by WAVE_PIN: render, render bridge, capture, capture bridge, AC-3. Each streaming pin
// allows one instance, and only the capture pin carries a name.
const PCPIN_DESCRIPTOR PINS[WAVE_PIN_COUNT] = {
    Pin(1, WAVE_RENDER_RANGE_COUNT, RENDER_RANGE_LIST, KSPIN_DATAFLOW_IN, KSPIN_COMMUNICATION_SINK,
        &KSCATEGORY_AUDIO, nullptr),
    Pin(0, 1, BRIDGE_RANGE_LIST, KSPIN_DATAFLOW_OUT, KSPIN_COMMUNICATION_NONE, &KSCATEGORY_AUDIO, nullptr),
    Pin(1, 1, CAPTURE_RANGE_LIST, KSPIN_DATAFLOW_OUT, KSPIN_COMMUNICATION_SINK, &KSCATEGORY_CAPTURE,
        &KSAUDFNAME_RECORDING_CONTROL),
    Pin(0, 1, BRIDGE_RANGE_LIST, KSPIN_DATAFLOW_IN, KSPIN_COMMUNICATION_NONE, &KSCATEGORY_AUDIO, nullptr),
    Pin(1, 2, AC3_RANGE_LIST, KSPIN_DATAFLOW_IN, KSPIN_COMMUNICATION_SINK, &KSCATEGORY_AUDIO, nullptr),
};

// Indexed by WAVE_NODE; only the DAC node has an automation table.
const PCNODE_DESCRIPTOR NODES[WAVE_NODE_COUNT] = {
    {0, nullptr, &KSNODETYPE_ADC, nullptr},
    {0, &AUTOMATION_DAC, &KSNODETYPE_DAC, nullptr},
    {0, nullptr, &KSNODETYPE_SUM, nullptr},
};

// Each entry is from-node, from-pin, to-node, to-pin. Capture runs from its bridge into ADC pin 1
// and out of ADC pin 0 to the capture pin. Render enters sum input 1 and AC-3 enters sum input 2;
// the sum's output feeds DAC input 1, whose output leaves by the render bridge.
const PCCONNECTION_DESCRIPTOR CONNECTIONS_FULL[] = {
    {F, WAVE_PIN_CAPTURE_BRIDGE, WAVE_NODE_ADC, 1},
    {WAVE_NODE_ADC, 0, F, WAVE_PIN_CAPTURE},
    {F, WAVE_PIN_RENDER, WAVE_NODE_SUM, 1},
    {F, WAVE_PIN_AC3, WAVE_NODE_SUM, 2},
    {WAVE_NODE_SUM, 0, WAVE_NODE_DAC, 1},
    {WAVE_NODE_DAC, 0, F, WAVE_PIN_RENDER_BRIDGE},
};

// The capture path is the same, but render goes straight into the DAC. WAVE_NODE_SUM and
// WAVE_PIN_AC3 are still declared in NODES and PINS but appear in no connection.
const PCCONNECTION_DESCRIPTOR CONNECTIONS_REDUCED[] = {
    {F, WAVE_PIN_CAPTURE_BRIDGE, WAVE_NODE_ADC, 1},
    {WAVE_NODE_ADC, 0, F, WAVE_PIN_CAPTURE},
    {F, WAVE_PIN_RENDER, WAVE_NODE_DAC, 1},
    {WAVE_NODE_DAC, 0, F, WAVE_PIN_RENDER_BRIDGE},
};

// PinSize and NodeSize give the port the element stride of PINS and NODES; version 0 and no
// categories.
constexpr PCFILTER_DESCRIPTOR Filter(ULONG connectionCount, const PCCONNECTION_DESCRIPTOR* connections)
{
    PCFILTER_DESCRIPTOR filter = {};
    filter.Version = 0;
    filter.AutomationTable = &AUTOMATION_FILTER;
    filter.PinSize = sizeof(PCPIN_DESCRIPTOR);
    filter.PinCount = WAVE_PIN_COUNT;
    filter.Pins = PINS;
    filter.NodeSize = sizeof(PCNODE_DESCRIPTOR);
    filter.NodeCount = WAVE_NODE_COUNT;
    filter.Nodes = NODES;
    filter.ConnectionCount = connectionCount;
    filter.Connections = connections;
    filter.CategoryCount = 0;
    filter.Categories = nullptr;
    return filter;
}

} // namespace

// SIZEOF_ARRAY keeps each connection count in step with its list.
const PCFILTER_DESCRIPTOR WAVE_FILTER_FULL = Filter(SIZEOF_ARRAY(CONNECTIONS_FULL), CONNECTIONS_FULL);
const PCFILTER_DESCRIPTOR WAVE_FILTER_REDUCED = Filter(SIZEOF_ARRAY(CONNECTIONS_REDUCED), CONNECTIONS_REDUCED);

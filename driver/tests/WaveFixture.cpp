/*
 * Builds the client formats the wave tests offer, releases what NewStream returned, and gives
 * WaveTest its ways into the wave miniport. Every helper reaches the miniport through the first
 * adapter entry, so each one depends on SetUp having plugged the card and found the miniport
 * started.
 */
#include "driver/tests/WaveFixture.h"

namespace krv5test {

// FormatSize is 64 + 18 = 82 bytes plain or 104 extensible. Block align is channels × bits / 8, so
// six 16-bit channels give 12, and the byte rate is block × rate.
ClientFormat PcmFormat(USHORT channels, USHORT bits, ULONG rate, bool extensible)
{
    ClientFormat format = {};
    format.header.FormatSize = extensible ? sizeof(ClientFormat) : sizeof(KSDATAFORMAT) + sizeof(WAVEFORMATEX);
    format.header.SampleSize = channels * bits / 8;
    format.header.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    format.header.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    format.header.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    WAVEFORMATEX& wave = format.wave.Format;
    wave.wFormatTag = extensible ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM;
    wave.nChannels = channels;
    wave.nSamplesPerSec = rate;
    wave.nBlockAlign = static_cast<USHORT>(channels * bits / 8);
    wave.nAvgBytesPerSec = wave.nBlockAlign * rate;
    wave.wBitsPerSample = bits;
    if (extensible) {
        wave.cbSize = 22;
        format.wave.Samples.wValidBitsPerSample = bits;
        format.wave.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    }
    return format;
}

// Stereo 16-bit 48 kHz PCM retagged as AC-3 over S/PDIF in both the header and the wave tag,
// giving a 4-byte block and 192000 bytes per second.
ClientFormat Ac3Format()
{
    ClientFormat format = PcmFormat(2, 16, 48000);
    format.header.SubFormat = KSDATAFORMAT_SUBTYPE_DOLBY_AC3_SPDIF;
    format.wave.Format.wFormatTag = WAVE_FORMAT_DOLBY_AC3_SPDIF;
    return format;
}

// Releases only the pointers NewStream set.
OpenedStream::~OpenedStream()
{
    if (group) {
        group->Release();
    }
    if (channel) {
        channel->Release();
    }
    if (stream) {
        stream->Release();
    }
}

void WaveTest::SetUp()
{
    CardTest::SetUp();
    ASSERT_EQ(PlugCard(config_), STATUS_SUCCESS);
    ASSERT_NE(g_Adapters.entries[0]->GetWaveMiniport(), nullptr) << "the wave port initialised its miniport";
    // No calibration to come: the DMA engines are the streams' alone.
    Hardware().calibrating = FALSE;
}

CMiniportWave& WaveTest::Miniport()
{
    return *g_Adapters.entries[0]->GetWaveMiniport();
}

std::unique_ptr<OpenedStream> WaveTest::Open(ULONG pin, ClientFormat format)
{
    auto opened = std::make_unique<OpenedStream>();
    // Only WAVE_PIN_CAPTURE opens as capture. The status is kept even on failure, when pointers
    // may stay null.
    const BOOLEAN capture = pin == WAVE_PIN_CAPTURE;
    opened->status = Miniport().NewStream(&opened->stream, nullptr, NonPagedPool, pin, capture, format.Get(),
                                          &opened->channel, &opened->group);
    return opened;
}

const PCFILTER_DESCRIPTOR& WaveTest::Description()
{
    PPCFILTER_DESCRIPTOR description = nullptr;
    EXPECT_EQ(Miniport().GetDescription(&description), STATUS_SUCCESS);
    return *description;
}

// valueSize defaults to the four bytes of the ULONG mask; tests pass less to get
// STATUS_BUFFER_TOO_SMALL.
NTSTATUS WaveTest::SetSpeakers(ULONG mask, ULONG valueSize)
{
    const PCAUTOMATION_TABLE* dac = Description().Nodes[WAVE_NODE_DAC].AutomationTable;
    PCPROPERTY_REQUEST request = {};
    request.MajorTarget = PUNKNOWN(PMINIPORTWAVECYCLIC(&Miniport()));
    request.Node = WAVE_NODE_DAC;
    request.PropertyItem = &dac->Properties[0];
    request.Verb = KSPROPERTY_TYPE_SET;
    request.ValueSize = valueSize;
    request.Value = &mask;
    return request.PropertyItem->Handler(&request);
}

} // namespace krv5test

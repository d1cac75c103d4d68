// CMiniportWave: the filter description, format judgement and proposals, and the
// property handlers of the filter and of its DAC node.
#include "driver/wave/MiniportWave.h"

#include "driver/adapter/Driver.h"
#include "driver/wave/WaveTables.h"

namespace {

constexpr ULONG WAVE_FORMAT_BYTES = sizeof(KSDATAFORMAT) + sizeof(WAVEFORMATEX);                    // 82
constexpr ULONG EXTENSIBLE_FORMAT_BYTES = sizeof(KSDATAFORMAT) + sizeof(WAVEFORMATEXTENSIBLE);      // 104
constexpr USHORT EXTENSIBLE_EXTRA_BYTES = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);      // 22
constexpr ULONG DSOUND_BUFFER_FLAGS_BYTES = 8; // flags and control words before the wave format
// Used only for WAVE_FORMAT_EXTENSIBLE formats, and only while S/PDIF output is enabled: a rate
// below this is refused, so 22050 Hz extensible is rejected then but accepted with S/PDIF output
// off.
constexpr ULONG SPDIF_MINIMUM_RATE = 32000;

// The WDM levels on which the 3D-audio component needs the reduced filter.
constexpr ULONG WDM_INDEX_OLDEST_FIRST = 2;
// Both bounds are inclusive: an index of 2 or 3 counts as one of these levels, and 1 or 4 does
// not.
constexpr ULONG WDM_INDEX_OLDEST_LAST = 3;

// AC-3 over S/PDIF: a 16-bit stereo stream at 48 kHz.
constexpr ULONG AC3_RATE = 48000;
// One frame of 16-bit stereo is 2 channels times 2 bytes, so 4 bytes; it serves as the block
// align, the header's sample size and the factor of the byte rate.
constexpr USHORT AC3_BLOCK_ALIGN = 4;

// Speaker configurations and the channel counts they play.
struct SPEAKER_CONFIG {
    // Compared for exact equality with the mask a client sets; no bitwise subset test is made.
    ULONG mask;
    // Copied into currentChannels when the mask matches, which then governs render format checks
    // and proposals.
    USHORT channels;
};
// SetChannelConfig scans this table in order and takes the first entry whose mask equals the
// request; a mask not listed is refused and changes nothing.
constexpr SPEAKER_CONFIG SPEAKER_CONFIGS[] = {
    {0x3F, 6}, {0xFF, 8}, {0x33, 4}, {0x107, 4}, {0x03, 2},
};

// {7DC5E737-B649-495A-AE49-1D7B47348F58}
constexpr GUID BOARD_MANUFACTURER = {0x7DC5E737, 0xB649, 0x495A, {0xAE, 0x49, 0x1D, 0x7B, 0x47, 0x34, 0x8F, 0x58}};
// {261A4857-9B8E-4918-8666-4035C877DF64}
constexpr GUID PRODUCT_71_MODEL = {0x261A4857, 0x9B8E, 0x4918, {0x86, 0x66, 0x40, 0x35, 0xC8, 0x77, 0xDF, 0x64}};
// {261A4858-9B8E-4918-8666-4035C877DF64}
constexpr GUID PRODUCT_51_MODEL = {0x261A4858, 0x9B8E, 0x4918, {0x86, 0x66, 0x40, 0x35, 0xC8, 0x77, 0xDF, 0x64}};

// MajorTarget is cast to the interface first and then down to the class, so the pointer adjustment
// of the class's multiple inheritance is applied correctly.
CMiniportWave* MiniportOf(PPCPROPERTY_REQUEST request)
{
    return static_cast<CMiniportWave*>(static_cast<PMINIPORTWAVECYCLIC>(request->MajorTarget));
}

// No size check here: each caller has already compared ValueSize with the bytes it writes.
// ValueSize is then set to the bytes written, so the reply is no longer than the value.
void WriteValue(PPCPROPERTY_REQUEST request, const void* value, ULONG bytes)
{
    RtlCopyMemory(request->Value, value, bytes);
    request->ValueSize = bytes;
}

} // namespace

// The reduced filter is returned only when the WDM index is 2 or 3 and the hardware exists with 3D
// sound enabled; a null hardware pointer gives the full filter. Example: index 3 with 3D off gives
// the full filter.
STDMETHODIMP_(NTSTATUS) CMiniportWave::GetDescription(PPCFILTER_DESCRIPTOR* description)
{
    if (!description) {
        return STATUS_INVALID_PARAMETER;
    }
    const bool oldestWdm = g_Adapters.wdmIndex >= WDM_INDEX_OLDEST_FIRST && g_Adapters.wdmIndex <= WDM_INDEX_OLDEST_LAST;
    const bool reduced = oldestWdm && hardware && hardware->sensauraEnable;
    *description = const_cast<PPCFILTER_DESCRIPTOR>(reduced ? &WAVE_FILTER_REDUCED : &WAVE_FILTER_FULL);
    return STATUS_SUCCESS;
}

// ---- Format judgement -----------------------------------------------------------------------

NTSTATUS CMiniportWave::ValidateFormat(BOOLEAN capture, PKSDATAFORMAT format)
{
    // The size test must come before the wave format behind the header is read; a shorter buffer
    // would be read past its end.
    if (!format || !hardware || format->FormatSize < WAVE_FORMAT_BYTES ||
        !IsEqualGUID(format->MajorFormat, KSDATAFORMAT_TYPE_AUDIO) ||
        !IsEqualGUID(format->Specifier, KSDATAFORMAT_SPECIFIER_WAVEFORMATEX)) {
        return STATUS_INVALID_PARAMETER;
    }
    const bool ac3 = IsEqualGUID(format->SubFormat, KSDATAFORMAT_SUBTYPE_DOLBY_AC3_SPDIF);
    if (!ac3 && !IsEqualGUID(format->SubFormat, KSDATAFORMAT_SUBTYPE_PCM)) {
        return STATUS_INVALID_PARAMETER;
    }
    // The wave format sits directly after the KSDATAFORMAT header, which is why the header's size
    // must already cover it.
    const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(format + 1);

    // No channels or no rate leaves nothing to size a buffer or a position by, and
    // the record engine delivers two channels at most.
    if (wave->nChannels == 0 || wave->nSamplesPerSec == 0 || (capture && wave->nChannels > 2)) {
        return STATUS_INVALID_PARAMETER;
    }
    // Mono is counted as two channels, so a mono render stream passes when the speaker setup is
    // stereo. Example: nChannels 1 with currentChannels 2 passes; with currentChannels 6 it is
    // refused.
    const ULONG channels = wave->nChannels == 1 ? 2 : wave->nChannels;
    // Capture and AC-3 streams skip the match with the speaker configuration; only PCM render must
    // carry exactly currentChannels.
    if (!ac3 && channels != currentChannels && !capture) {
        return STATUS_INVALID_PARAMETER;
    }
    const ULONG bits = wave->wBitsPerSample;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return STATUS_INVALID_PARAMETER;
    }
    const ULONG rate = wave->nSamplesPerSec;
    // When clocked from S/PDIF input the rate must equal the measured external rate, and when
    // locked it must equal the current rate. Example: locked at 48000, a 44100 request is refused.
    if ((hardware->clockSource == CLOCK_SPDIF_IN && rate != hardware->externalRate) ||
        (hardware->rateLocked && rate != hardware->currentRate)) {
        return STATUS_INVALID_PARAMETER;
    }

    switch (wave->wFormatTag) {
    case WAVE_FORMAT_PCM:
        break;
    case WAVE_FORMAT_EXTENSIBLE: {
        // An extensible format is larger than the size accepted above, so its length is checked
        // again before its extra fields are read.
        if (format->FormatSize < EXTENSIBLE_FORMAT_BYTES) {
            return STATUS_INVALID_PARAMETER;
        }
        const auto* extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(wave);
        // The inner subformat must be PCM and cbSize must cover the 22 extension bytes; a smaller
        // cbSize would describe fields the client did not fill.
        if (!IsEqualGUID(extensible->SubFormat, KSDATAFORMAT_SUBTYPE_PCM) ||
            extensible->Format.cbSize < EXTENSIBLE_EXTRA_BYTES ||
            (hardware->spdifOutEnabled && rate < SPDIF_MINIMUM_RATE)) {
            return STATUS_INVALID_PARAMETER;
        }
        break;
    }
    case WAVE_FORMAT_DOLBY_AC3_SPDIF:
        // Validation also changes state: an AC-3 format sets the miniport's channel count to 2,
        // which later render checks and PCM proposals then use.
        currentChannels = 2;
        break;
    default:
        return STATUS_INVALID_PARAMETER;
    }
    return STATUS_SUCCESS;
}

// ---- Format proposals --------------------------------------------------------------------------

STDMETHODIMP_(NTSTATUS) CMiniportWave::DataRangeIntersection(ULONG pinId, PKSDATARANGE dataRange,
                                                             PKSDATARANGE matchingDataRange,
                                                             ULONG outputBufferLength, PVOID resultantFormat,
                                                             PULONG resultantFormatLength)
{
    UNREFERENCED_PARAMETER(matchingDataRange);
    if (!dataRange || !resultantFormatLength) {
        return STATUS_INVALID_PARAMETER;
    }
    // A DirectSound-specifier range is accepted only on the AC-3 pin; on every other pin it is
    // refused before any size handling.
    if (pinId != WAVE_PIN_AC3 && IsEqualGUID(dataRange->Specifier, KSDATAFORMAT_SPECIFIER_DSOUND)) {
        return STATUS_NOT_SUPPORTED;
    }
    // Capture and the bridges: the port's default intersection applies.
    if (pinId != WAVE_PIN_RENDER && pinId != WAVE_PIN_AC3) {
        return STATUS_NOT_IMPLEMENTED;
    }
    // A zero-length buffer is a size query: the extensible size is reported with
    // STATUS_BUFFER_OVERFLOW so the caller can retry with that length.
    if (outputBufferLength == 0) {
        *resultantFormatLength = EXTENSIBLE_FORMAT_BYTES;
        return STATUS_BUFFER_OVERFLOW;
    }
    // The extensible size is required even for the AC-3 pin, whose format is shorter; the caller's
    // buffer is then large enough for either proposal.
    if (outputBufferLength < EXTENSIBLE_FORMAT_BYTES || !resultantFormat) {
        return STATUS_BUFFER_TOO_SMALL;
    }
    // Only an audio range says how many channels the client takes.
    if (dataRange->FormatSize < sizeof(KSDATARANGE_AUDIO) ||
        reinterpret_cast<const KSDATARANGE_AUDIO*>(dataRange)->MaximumChannels < 2) {
        return STATUS_NO_MATCH;
    }
    if (pinId == WAVE_PIN_AC3) {
        return IntersectAc3(dataRange, resultantFormat, resultantFormatLength);
    }
    return IntersectPcm(dataRange, resultantFormat, resultantFormatLength);
}

// The one AC-3 format, with the specifier the client asked for. The length is the
// format's own, so that the port copies no more than was written.
NTSTATUS CMiniportWave::IntersectAc3(PKSDATARANGE clientRange, PVOID resultantFormat, PULONG resultantFormatLength)
{
    // The DirectSound layout puts 8 bytes of flags between the header and the wave format.
    // Example: dsound gives waveOffset = sizeof(KSDATAFORMAT) + 8 and formatBytes 8 bytes longer
    // than the plain layout.
    const bool dsound = IsEqualGUID(clientRange->Specifier, KSDATAFORMAT_SPECIFIER_DSOUND);
    const ULONG waveOffset = sizeof(KSDATAFORMAT) + (dsound ? DSOUND_BUFFER_FLAGS_BYTES : 0);
    const ULONG formatBytes = waveOffset + sizeof(WAVEFORMATEX);
    auto* out = static_cast<PUCHAR>(resultantFormat);
    // Zeroing the whole format first leaves the 8 DirectSound flag bytes at zero, since nothing
    // else writes them.
    RtlZeroMemory(out, formatBytes);

    KSDATAFORMAT header = {};
    header.FormatSize = formatBytes;
    header.Flags = 0;
    header.SampleSize = AC3_BLOCK_ALIGN;
    header.Reserved = 0;
    header.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    header.SubFormat = KSDATAFORMAT_SUBTYPE_DOLBY_AC3_SPDIF;
    header.Specifier = dsound ? KSDATAFORMAT_SPECIFIER_DSOUND : KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    RtlCopyMemory(out, &header, sizeof(header));

    WAVEFORMATEX wave = {};
    wave.wFormatTag = WAVE_FORMAT_DOLBY_AC3_SPDIF;
    wave.nChannels = 2;
    wave.nSamplesPerSec = AC3_RATE;
    // 48000 frames per second times 4 bytes per frame gives 192000 bytes per second.
    wave.nAvgBytesPerSec = AC3_RATE * AC3_BLOCK_ALIGN;
    wave.nBlockAlign = AC3_BLOCK_ALIGN;
    wave.wBitsPerSample = 16;
    wave.cbSize = 0;
    RtlCopyMemory(out + waveOffset, &wave, sizeof(wave));
    *resultantFormatLength = formatBytes;
    return STATUS_SUCCESS;
}

// The speaker configuration's channels at the client's largest width; the rate is
// the client's highest unless the clock cannot change now.
NTSTATUS CMiniportWave::IntersectPcm(PKSDATARANGE clientRange, PVOID resultantFormat, PULONG resultantFormatLength)
{
    const auto* client = reinterpret_cast<const KSDATARANGE_AUDIO*>(clientRange);
    // The client's highest rate is used only while the clock is free; a running recording, an
    // S/PDIF-input clock or a locked rate all keep currentRate.
    const bool rateFixed = hardware->recordRunning || hardware->clockSource == CLOCK_SPDIF_IN || hardware->rateLocked;
    const ULONG rate = rateFixed ? hardware->currentRate : client->MaximumSampleFrequency;
    // The client's widest sample becomes both the container and the valid bits; the width is not
    // checked against the widths ValidateFormat accepts.
    const USHORT bits = static_cast<USHORT>(client->MaximumBitsPerSample);
    // Example: 6 channels at 24 bits gives 6 * 24 / 8 = 18 bytes per frame, and at 48000 Hz
    // nAvgBytesPerSec = 864000.
    const USHORT blockAlign = static_cast<USHORT>(currentChannels * bits / 8);

    KSDATAFORMAT header;
    // A data range starts with the same fields as a data format, so copying it keeps the client's
    // major format, subformat, specifier and flags; only the size and sample size are replaced.
    RtlCopyMemory(&header, clientRange, sizeof(header));
    header.FormatSize = EXTENSIBLE_FORMAT_BYTES;
    header.SampleSize = blockAlign;

    WAVEFORMATEXTENSIBLE wave = {};
    wave.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    wave.Format.nChannels = currentChannels;
    wave.Format.nSamplesPerSec = rate;
    wave.Format.wBitsPerSample = bits;
    wave.Format.nBlockAlign = blockAlign;
    wave.Format.nAvgBytesPerSec = blockAlign * rate;
    wave.Format.cbSize = EXTENSIBLE_EXTRA_BYTES;
    wave.Samples.wValidBitsPerSample = bits;
    // The mask and currentChannels are set together by SetChannelConfig, so the proposed mask and
    // channel count come from the same table entry, except after an AC-3 format has forced the
    // count to 2.
    wave.dwChannelMask = speakerMask;
    wave.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;

    auto* out = static_cast<PUCHAR>(resultantFormat);
    RtlCopyMemory(out, &header, sizeof(header));
    RtlCopyMemory(out + sizeof(header), &wave, sizeof(wave));
    *resultantFormatLength = EXTENSIBLE_FORMAT_BYTES;
    return STATUS_SUCCESS;
}

// ---- Property handlers -------------------------------------------------------------------------

NTSTATUS CMiniportWave::SetChannelConfig(ULONG mask)
{
    // On a match the mask, the channel count and the adapter's saved setting are all updated
    // before returning; an unknown mask leaves all three as they were.
    for (const SPEAKER_CONFIG& config : SPEAKER_CONFIGS) {
        if (config.mask == mask) {
            speakerMask = mask;
            currentChannels = config.channels;
            adapter->SaveChannelConfig(mask);
            return STATUS_SUCCESS;
        }
    }
    return STATUS_INVALID_PARAMETER;
}

// Serves both ids of the DAC node: each carries a speaker mask.
NTSTATUS NTAPI CMiniportWave::PropertyHandlerChannelConfig(PPCPROPERTY_REQUEST request)
{
    // Only a set is served; get and basic-support requests are refused here.
    if (!(request->Verb & KSPROPERTY_TYPE_SET) || !request->Value) {
        return STATUS_INVALID_PARAMETER;
    }
    if (request->ValueSize < sizeof(ULONG)) {
        return STATUS_BUFFER_TOO_SMALL;
    }
    ULONG mask = 0;
    // Only the first ULONG of the value is read; any further bytes are ignored.
    RtlCopyMemory(&mask, request->Value, sizeof(mask));
    return MiniportOf(request)->SetChannelConfig(mask);
}

// The board's identity for the 3D-audio component, which only listens while 3D
// sound is on.
NTSTATUS NTAPI CMiniportWave::PropertyHandlerComponentId(PPCPROPERTY_REQUEST request)
{
    const CHardware* hardware = MiniportOf(request)->hardware;
    if (!hardware || !hardware->sensauraEnable) {
        return STATUS_UNSUCCESSFUL;
    }
    // A zero ValueSize is let through so that the size queries below can answer it.
    if (request->ValueSize > 0 && !request->Value) {
        return STATUS_INVALID_PARAMETER;
    }
    if (request->Verb & KSPROPERTY_TYPE_BASICSUPPORT) {
        // The reported access is the item's own flags without the basic-support bit.
        const ULONG access = request->PropertyItem->Flags & ~KSPROPERTY_TYPE_BASICSUPPORT;
        if (request->ValueSize >= sizeof(KSPROPERTY_DESCRIPTION)) {
            KSPROPERTY_DESCRIPTION description = {};
            description.AccessFlags = access;
            description.DescriptionSize = sizeof(KSPROPERTY_DESCRIPTION);
            description.PropTypeSet.Set = GUID_NULL;
            description.PropTypeSet.Id = 0;
            description.PropTypeSet.Flags = 0;
            description.MembersListCount = 0;
            description.Reserved = 0;
            WriteValue(request, &description, sizeof(description));
            return STATUS_SUCCESS;
        }
        // A buffer that holds a ULONG but not a full description gets the access flags alone; one
        // smaller than a ULONG is told the full description's size.
        if (request->ValueSize < sizeof(ULONG)) {
            request->ValueSize = sizeof(KSPROPERTY_DESCRIPTION);
            return STATUS_BUFFER_TOO_SMALL;
        }
        WriteValue(request, &access, sizeof(access));
        return STATUS_SUCCESS;
    }
    if (!(request->Verb & KSPROPERTY_TYPE_GET)) {
        return STATUS_INVALID_PARAMETER;
    }
    // A short buffer is told the component id's size with STATUS_BUFFER_TOO_SMALL, so the caller
    // can retry with that length.
    if (request->ValueSize < sizeof(KSCOMPONENTID)) {
        request->ValueSize = sizeof(KSCOMPONENTID);
        return STATUS_BUFFER_TOO_SMALL;
    }
    KSCOMPONENTID id = {};
    id.Manufacturer = BOARD_MANUFACTURER;
    // Only the two known subsystem ids name a product; any other board fails even with 3D sound
    // on.
    if (hardware->ssid == SSID_71_MODEL) {
        id.Product = PRODUCT_71_MODEL;
    } else if (hardware->ssid == SSID_51_MODEL) {
        id.Product = PRODUCT_51_MODEL;
    } else {
        return STATUS_UNSUCCESSFUL;
    }
    id.Component = GUID_NULL;
    id.Name = GUID_NULL;
    id.Version = 0;
    id.Revision = 0;
    WriteValue(request, &id, sizeof(id));
    return STATUS_SUCCESS;
}

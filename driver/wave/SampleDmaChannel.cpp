// CSampleDmaChannel: sizes in client units over a hardware-unit buffer, and the
// sample conversions of CopyTo and CopyFrom.
#include "driver/wave/SampleDmaChannel.h"

#include "driver/adapter/AdapterCommon.h"
#include "driver/wave/SampleConversion.h"

namespace {

using namespace sampleconv;

// SetFormatInfo reads the WAVEFORMATEX right after the KSDATAFORMAT header, so a format smaller
// than both together is not parsed at all.
constexpr ULONG kWaveFormatSize = sizeof(KSDATAFORMAT) + sizeof(WAVEFORMATEX); // 82

ULONG Smaller(ULONG a, ULONG b) { return a < b ? a : b; }

}  // namespace

// ---- Object ------------------------------------------------------------------------------
NTSTATUS NewSampleDmaChannel(PSAMPLEDMACHANNEL* channel, PUNKNOWN outerUnknown, POOL_TYPE poolType)
{
    // A null out-pointer is rejected before anything is allocated.
    if (!channel) {
        return STATUS_INVALID_PARAMETER;
    }
    *channel = new (poolType, POOL_TAG_NEW) CSampleDmaChannel(outerUnknown);
    if (!*channel) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    (*channel)->AddRef();
    return STATUS_SUCCESS;
}

// With 4 bytes per sample, HardwareBytes and ClientBytes change nothing apart from the mono
// doubling until a format is set. Whether the SSSE3 forms may run is asked once, here, and reused
// by every copy.
CSampleDmaChannel::CSampleDmaChannel(PUNKNOWN outerUnknown)
    : CUnknown(outerUnknown), bitsPerSample(32), bytesPerSample(4), shuffles(sampleconv::simd::HasShuffles())
{
}

CSampleDmaChannel::~CSampleDmaChannel()
{
    // Runs before inner is released, because FreeBuffer calls inner->FreeBuffer and may clear the
    // owner's S/PDIF pointer.
    FreeBuffer();
    if (inner) {
        inner->Release();
    }
}

STDMETHODIMP_(NTSTATUS) CSampleDmaChannel::NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object)
{
    // IDmaChannel and ISampleDmaChannel both yield the same interface pointer. An unknown IID
    // yields null and takes no reference.
    if (IsEqualGUID(interfaceId, IID_IUnknown)) {
        *object = QICASTUNKNOWN(PDMACHANNEL);
    } else if (IsEqualGUID(interfaceId, IID_IDmaChannel) || IsEqualGUID(interfaceId, IID_ISampleDmaChannel)) {
        *object = QICAST(PDMACHANNEL);
    } else {
        *object = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    AddRef();
    return STATUS_SUCCESS;
}

NTSTATUS CSampleDmaChannel::Init(PSAMPLE_DMA_OWNER ownerState, PPORTWAVECYCLIC port, BOOLEAN captureChannel,
                                 ULONG slot)
{
    // slot is compared later against the S/PDIF and multichannel slot constants, so it must be one
    // of the known slots.
    if (!ownerState || !ownerState->hardware || !port || slot >= SAMPLE_DMA_SLOT_COUNT) {
        return STATUS_INVALID_PARAMETER;
    }
    // A second Init would replace, and so lose, the master channel already held.
    if (inner) {
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    PDMACHANNEL master = nullptr;
    // The master channel works in hardware bytes of 32-bit words; this object converts between
    // client and hardware units around it.
    const NTSTATUS status = port->NewMasterDmaChannel(&master, nullptr, nullptr, SAMPLE_DMA_MAXIMUM_LENGTH, TRUE,
                                                      FALSE, Width32Bits, MaximumDmaSpeed);
    // Nothing is stored on failure, so Init may be called again.
    if (!NT_SUCCESS(status) || !master) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    inner = master;
    owner = ownerState;
    index = slot;
    capture = captureChannel;
    // Widths return to 32 bits, so sizes stay unconverted until SetFormatInfo.
    bitsPerSample = 32;
    bytesPerSample = 4;
    return STATUS_SUCCESS;
}

NTSTATUS CSampleDmaChannel::SetFormatInfo(BOOLEAN captureChannel, PKSDATAFORMAT dataFormat)
{
    // A missing, short or non-WAVEFORMATEX format keeps the previous widths and channel count;
    // only the direction and the transfer count change.
    if (dataFormat && dataFormat->FormatSize >= kWaveFormatSize &&
        IsEqualGUID(dataFormat->Specifier, KSDATAFORMAT_SPECIFIER_WAVEFORMATEX)) {
        const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(dataFormat + 1);
        const ULONG bits = wave->wBitsPerSample;
        const ULONG count = wave->nChannels;
        // Widths the copies handle; anything else would leave them without a
        // sample size.
        if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || count == 0 || count > kMaximumChannels) {
            return STATUS_INVALID_PARAMETER;
        }
        channels = count;
        bitsPerSample = bits;
        bytesPerSample = bits / 8;
    }
    capture = captureChannel;
    // The transfer count restarts with every format change, accepted or not.
    transferCount = 0;
    return STATUS_SUCCESS;
}

void CSampleDmaChannel::ResetPosition() { transferCount = 0; }

// ---- Sizes -------------------------------------------------------------------------------
ULONG CSampleDmaChannel::HardwareBytes(ULONG clientBytes) const
{
    // Computed in 64 bits so that doubling and the multiplication by 4 cannot wrap before the
    // clamp below.
    ULONGLONG bytes = clientBytes;
    if (channels == 1) {
        // A mono sample fills both words of a stereo hardware frame.
        bytes *= 2;
    }
    if (bytesPerSample != 4) {
        // Division comes first and drops any partial sample. Example: 1000 bytes of 24-bit stereo
        // give 333 samples, so 1332 hardware bytes; 1000 bytes of 16-bit mono give 2000, then 1000
        // samples, so 4000.
        bytes = bytes / bytesPerSample * 4;
    }
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : ULONG(bytes);
}

ULONGLONG CSampleDmaChannel::ClientBytes64(ULONGLONG hardwareBytes) const
{
    // This is the inverse of HardwareBytes: 4000 hardware bytes of 16-bit mono give 2000, then
    // 2000 × 2 / 4 = 1000 client bytes.
    if (channels == 1) {
        hardwareBytes /= 2;
    }
    if (bytesPerSample != 4) {
        hardwareBytes = hardwareBytes * bytesPerSample / 4;
    }
    return hardwareBytes;
}

// The result is never larger than the input, because mono halves it and bytesPerSample is at most
// 4, so the narrowing loses nothing.
ULONG CSampleDmaChannel::ClientBytes(ULONG hardwareBytes) const { return ULONG(ClientBytes64(hardwareBytes)); }

// ---- IDmaChannel ---------------------------------------------------------------------------
STDMETHODIMP_(NTSTATUS) CSampleDmaChannel::AllocateBuffer(ULONG bufferSize, PPHYSICAL_ADDRESS physicalAddressConstraint)
{
    if (!inner) {
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    // The port asks in client units; the inner channel needs the matching hardware size.
    const ULONG hardwareSize = HardwareBytes(bufferSize);
    const NTSTATUS status = inner->AllocateBuffer(hardwareSize, physicalAddressConstraint);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    bufferVA = inner->SystemAddress();
    hwBytes = hardwareSize;
    // The inner channel may allocate more than was asked for. The copies bound their writes by
    // this allocated size, not by hwBytes.
    allocatedHwBytes = inner->AllocatedBufferSize();
    // The S/PDIF slot publishes its buffer so that the multichannel slot's CopyTo can write the
    // companion copy into it.
    if (index == SAMPLE_DMA_SPDIF_SLOT) {
        owner->spdifBuffer = bufferVA;
        owner->spdifBufferBytes = allocatedHwBytes;
    }
    return STATUS_SUCCESS;
}

STDMETHODIMP_(void) CSampleDmaChannel::FreeBuffer()
{
    // With no buffer, this does nothing, so the destructor may call it after an explicit free.
    if (!bufferVA) {
        return;
    }
    // The multichannel slot must not copy into a freed S/PDIF buffer.
    if (index == SAMPLE_DMA_SPDIF_SLOT && owner->spdifBuffer == bufferVA) {
        owner->spdifBuffer = nullptr;
        owner->spdifBufferBytes = 0;
    }
    // A null bufferVA makes CopyTo and CopyFrom return at once.
    bufferVA = nullptr;
    hwBytes = 0;
    allocatedHwBytes = 0;
    inner->FreeBuffer();
}

// Client bytes CopyTo has written since the last reset, each copy rounded down to
// whole 32-bit words; nothing in the port needs them exact (it follows positions).
STDMETHODIMP_(ULONG) CSampleDmaChannel::TransferCount() { return ULONG(ULONGLONG(transferCount) * 4); }

// Each size is reported in client units. Before Init there is no inner channel, and every size is
// 0.
STDMETHODIMP_(ULONG) CSampleDmaChannel::MaximumBufferSize() { return inner ? ClientBytes(inner->MaximumBufferSize()) : 0; }

STDMETHODIMP_(ULONG) CSampleDmaChannel::AllocatedBufferSize()
{
    return inner ? ClientBytes(inner->AllocatedBufferSize()) : 0;
}

STDMETHODIMP_(ULONG) CSampleDmaChannel::BufferSize() { return inner ? ClientBytes(inner->BufferSize()) : 0; }

STDMETHODIMP_(void) CSampleDmaChannel::SetBufferSize(ULONG bufferSize)
{
    // hwBytes is kept even when no inner channel exists yet.
    hwBytes = HardwareBytes(bufferSize);
    if (inner) {
        inner->SetBufferSize(hwBytes);
    }
}

STDMETHODIMP_(PVOID) CSampleDmaChannel::SystemAddress() { return inner ? inner->SystemAddress() : nullptr; }

STDMETHODIMP_(PHYSICAL_ADDRESS) CSampleDmaChannel::PhysicalAddress()
{
    if (inner) {
        return inner->PhysicalAddress();
    }
    PHYSICAL_ADDRESS none = {};
    return none;
}

STDMETHODIMP_(PADAPTER_OBJECT) CSampleDmaChannel::GetAdapterObject()
{
    return inner ? inner->GetAdapterObject() : nullptr;
}

// ---- Copies --------------------------------------------------------------------------------
// destination lies in the buffer, at an offset the port computed in client units.
// Writes stay inside the allocated buffer (and the S/PDIF buffer): a copy that
// would run past the last whole frame is cut there.
STDMETHODIMP_(void) CSampleDmaChannel::CopyTo(PVOID destination, PVOID source, ULONG byteCount)
{
    const auto* base = static_cast<const UCHAR*>(bufferVA);
    const auto* target = static_cast<const UCHAR*>(destination);
    // A copy is ignored when no buffer is allocated or when the destination lies before the
    // buffer.
    if (!base || !source || target < base) {
        return;
    }
    const ULONG bytes = bytesPerSample;
    // The client offset divided by the sample size gives the sample index. In stereo and
    // multichannel this is also the hardware word index; in mono it is the stereo frame index.
    // Example: 24-bit, 300 bytes in, gives sample 100.
    const ULONG_PTR firstSample = ULONG_PTR(target - base) / bytes;
    // A trailing partial sample is dropped.
    ULONG samples = byteCount / bytes;
    const auto* from = static_cast<const UCHAR*>(source);
    const CHardware* hardware = owner->hardware;
    const bool passThrough = hardware->passThroughActive != FALSE;

    // The companion copy feeds the S/PDIF output from the multichannel slot; the
    // S/PDIF slot's own stream is the pass-through one.
    ULONG* spdif = nullptr;
    ULONG spdifFrames = 0;
    if (!passThrough && index == SAMPLE_DMA_MULTICHANNEL_SLOT && owner->spdifBuffer) {
        spdif = static_cast<ULONG*>(owner->spdifBuffer);
        // Each S/PDIF frame is two words, or 8 bytes.
        spdifFrames = owner->spdifBufferBytes / 8;
    }
    ULONG* words = static_cast<ULONG*>(bufferVA);

    if (channels == 1) {
        // In mono, each client sample occupies one 8-byte stereo frame of the buffer.
        const ULONG frames = allocatedHwBytes / 8;
        if (firstSample >= frames) {
            return;
        }
        samples = Smaller(samples, ULONG(frames - firstSample));
        // The count is kept in 4-byte units, so each copy rounds down. Example: 5 samples of 24
        // bits are 15 bytes, which counts as 3 units.
        transferCount += samples * bytes / 4;
        const ULONG first = ULONG(firstSample);
        // Only frames that also fit the S/PDIF buffer get the companion copy. Example: S/PDIF
        // holds 100 frames, first is 90 and samples is 30; then 10 samples are copied with it and
        // 20 without.
        const ULONG withSpdif = (spdif && first < spdifFrames) ? Smaller(samples, spdifFrames - first) : 0;
        if (withSpdif) {
            SelectMono<true>(bytes)(words + 2 * first, spdif + 2 * first, from, withSpdif);
        }
        if (samples > withSpdif) {
            SelectMono<false>(bytes)(words + 2 * (first + withSpdif), nullptr, from + withSpdif * bytes,
                                     samples - withSpdif);
        }
        return;
    }

    ULONG pairs = hardware->stereoPairs;
    // The hardware's pair count is clamped to the 1 to 4 pairs the conversions handle.
    pairs = pairs < 1 ? 1 : (pairs > kMaximumPairs ? kMaximumPairs : pairs);
    // A pass-through stream keeps the client's channel order.
    const bool reorder = !passThrough && pairs >= 3;
    const ULONG frameWords = 2 * pairs;
    const ULONG bufferWords = allocatedHwBytes / 4;
    // A trailing partial frame is never written. Example: 1000 words in 6-word frames leave 996
    // usable words.
    const ULONG usableWords = bufferWords - bufferWords % frameWords;
    if (firstSample >= usableWords) {
        return;
    }
    samples = Smaller(samples, ULONG(usableWords - firstSample));
    transferCount += samples * bytes / 4;

    ULONG frame = ULONG(firstSample) / frameWords;
    // Example: firstSample 20 with 6-word frames is frame 3, position 2.
    const ULONG position = ULONG(firstSample) % frameWords;
    auto spdifPairOf = [&](ULONG f) { return (spdif && f < spdifFrames) ? spdif + 2 * f : nullptr; };
    // A copy that starts inside a frame first completes that frame, so the routines selected below
    // start on a frame boundary.
    if (position != 0) {
        const ULONG count = Smaller(samples, frameWords - position);
        PlayPartialFrame(words + frame * frameWords, spdifPairOf(frame), from, position, count, bytes, reorder);
        from += count * bytes;
        samples -= count;
        ++frame;
    }
    const ULONG frames = samples / frameWords;
    if (frames) {
        // The whole frames split the same way as in mono: first those within the S/PDIF buffer,
        // then the rest.
        const ULONG withSpdif = (spdif && frame < spdifFrames) ? Smaller(frames, spdifFrames - frame) : 0;
        if (withSpdif) {
            SelectFrames<true>(bytes, pairs, reorder, shuffles)(words + frame * frameWords, spdif + 2 * frame, from,
                                                                withSpdif);
        }
        if (frames > withSpdif) {
            SelectFrames<false>(bytes, pairs, reorder, shuffles)(words + (frame + withSpdif) * frameWords, nullptr,
                                                                 from + withSpdif * frameWords * bytes,
                                                                 frames - withSpdif);
        }
        from += frames * frameWords * bytes;
        frame += frames;
    }
    // Samples left over start a frame that a later copy completes.
    const ULONG rest = samples % frameWords;
    if (rest) {
        PlayPartialFrame(words + frame * frameWords, spdifPairOf(frame), from, 0, rest, bytes, reorder);
    }
}

// source lies in the buffer, at an offset the port computed in client units.
STDMETHODIMP_(void) CSampleDmaChannel::CopyFrom(PVOID destination, PVOID source, ULONG byteCount)
{
    const auto* base = static_cast<const UCHAR*>(bufferVA);
    const auto* from = static_cast<const UCHAR*>(source);
    if (!base || !destination || from < base) {
        return;
    }
    const ULONG bytes = bytesPerSample;
    // For mono, each sample index spans two buffer words, as the scaling in the lines below shows.
    const ULONG_PTR firstSample = ULONG_PTR(from - base) / bytes;
    const bool mono = channels == 1;
    // Mono samples come from whole stereo frames.
    const ULONG wordsPerSample = mono ? 2 : 1;
    // The count of whole samples in the allocated buffer; reads never go past it.
    const ULONG available = allocatedHwBytes / 4 / wordsPerSample;
    if (firstSample >= available) {
        return;
    }
    const ULONG samples = Smaller(byteCount / bytes, ULONG(available - firstSample));
    const ULONG* words = static_cast<const ULONG*>(bufferVA) + firstSample * wordsPerSample;
    // The routine is selected on every copy from the sample size, mono and the processor check
    // made when the channel was built.
    SelectRecord(bytes, mono, shuffles)(static_cast<UCHAR*>(destination), words, samples);
}

// CSampleDmaChannel: the DMA channel the wave miniport gives the port for each of
// its four DMA slots. The controller's DMA engines move 32-bit samples only (two
// to eight per playback frame in the hardware's channel order, two per record
// frame); the port works in the client's format. The channel speaks to the port in
// client units over a buffer kept in hardware units, and converts in CopyTo
// (playback: width, channel order, S/PDIF companion copy of the front pair) and
// CopyFrom (record: width, stereo or mono).
#pragma once

#include "driver/hardware/Hardware.h"
#include "platform/portcls/PortCls.h"

// {245AE964-49C8-11D2-95D7-00C04FB921D5}: answered with the channel's IDmaChannel
// face, which belongs to a CSampleDmaChannel.
DEFINE_GUID(IID_ISampleDmaChannel, 0x245AE964, 0x49C8, 0x11D2, 0x95, 0xD7, 0x00, 0xC0, 0x4F, 0xB9, 0x21, 0xD5);

inline constexpr ULONG SAMPLE_DMA_SLOT_COUNT = 4;
inline constexpr ULONG SAMPLE_DMA_MULTICHANNEL_SLOT = 0; // multichannel playback, has the S/PDIF companion
inline constexpr ULONG SAMPLE_DMA_SPDIF_SLOT = 1;        // S/PDIF playback
inline constexpr ULONG SAMPLE_DMA_MAXIMUM_LENGTH = 0x20000;

// The wave miniport's state its channels share; the miniport owns it and passes
// it to every channel's Init. CopyTo reads it directly (no call per copy).
struct SAMPLE_DMA_OWNER {
    CHardware* hardware;    // stereoPairs and passThroughActive
    PVOID spdifBuffer;      // system address of the slot-1 buffer, kept by that slot's channel
    ULONG spdifBufferBytes; // its allocated size in hardware bytes
};
typedef SAMPLE_DMA_OWNER* PSAMPLE_DMA_OWNER;

class CSampleDmaChannel : public IDmaChannel, public CUnknown
{
public:
    DECLARE_STD_UNKNOWN();
    // 32-bit samples until a format is given.
    explicit CSampleDmaChannel(PUNKNOWN outerUnknown);
    ~CSampleDmaChannel() override;

    // Takes a master channel from the port (maximum length 0x20000, 32-bit
    // addresses); STATUS_INSUFFICIENT_RESOURCES when the port gives none,
    // STATUS_INVALID_PARAMETER for a missing owner or port or a slot above 3.
    NTSTATUS Init(PSAMPLE_DMA_OWNER owner, PPORTWAVECYCLIC port, BOOLEAN capture, ULONG index);
    // Takes channels and sample width from a WAVEFORMATEX(-EXTENSIBLE) format of at
    // least 82 bytes (other formats keep the current ones) and restarts the
    // transfer count. STATUS_INVALID_PARAMETER, nothing changed, for a wave format
    // of 0 or more than 8 channels or a sample width other than 8, 16, 24 or 32.
    NTSTATUS SetFormatInfo(BOOLEAN capture, PKSDATAFORMAT dataFormat);
    void ResetPosition();

    // The allocated buffer in hardware bytes, whatever format the last stream gave.
    ULONG AllocatedHardwareBytes() const { return allocatedHwBytes; }

    // Size conversions (mono streams take two hardware words per client sample).
    ULONG HardwareBytes(ULONG clientBytes) const;
    ULONG ClientBytes(ULONG hardwareBytes) const;

    // IDmaChannel, in client units.
    IMP_IDmaChannel;

private:
    ULONGLONG ClientBytes64(ULONGLONG hardwareBytes) const;

    PDMACHANNEL inner = nullptr; // the port's master channel
    ULONG index = 0;             // DMA slot 0-3
    PSAMPLE_DMA_OWNER owner = nullptr;
    BOOLEAN capture = FALSE;
    ULONG channels = 0; // 0 until a format is given
    ULONG bitsPerSample;
    ULONG bytesPerSample;
    PVOID bufferVA = nullptr;
    ULONG hwBytes = 0;          // buffer size in use, hardware bytes
    ULONG allocatedHwBytes = 0; // bounds every copy
    ULONG transferCount = 0;    // client bytes / 4 of each CopyTo since the last reset
    BOOLEAN shuffles;           // the processor runs the SSSE3 conversions
};
typedef CSampleDmaChannel* PSAMPLEDMACHANNEL;

// A channel (zero-filled nonpaged pool, tag "PcNw") with one reference, not yet
// initialised.
NTSTATUS NewSampleDmaChannel(PSAMPLEDMACHANNEL* channel, PUNKNOWN outerUnknown, POOL_TYPE poolType);

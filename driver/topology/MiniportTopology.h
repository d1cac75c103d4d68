// The topology miniport: the card's mixer as a kernel-streaming filter. The AC'97
// analog inputs, the six DAC output controls with the master, and the record-source
// selector with one gain per source; volume, mute and selector requests on its nodes
// become the hardware's codec operations.
#pragma once

#include "platform/portcls/PortCls.h"

#include "driver/adapter/AdapterCommon.h"

// ---- Pins ---------------------------------------------------------------------
enum TOPO_PIN : ULONG {
    TOPO_PIN_CD = 0,
    TOPO_PIN_LINE_IN = 1,
    TOPO_PIN_AUX = 2,
    TOPO_PIN_MIC = 3,
    TOPO_PIN_SPDIF_IN = 4,
    TOPO_PIN_WAVE_OUT = 5, // bridge from the wave filter's render side
    TOPO_PIN_SIXTH_IN = 6,
    TOPO_PIN_BS_LINE = 7,
    TOPO_PIN_CENTER_LINE = 8,
    TOPO_PIN_LFE_LINE = 9,
    TOPO_PIN_REAR_LINE = 10,
    TOPO_PIN_FRONT_LINE = 11,
    TOPO_PIN_RECORD_BRIDGE = 12, // bridge to the wave filter's capture side
    TOPO_PIN_SPEAKER = 13,
};
inline constexpr ULONG TOPO_PIN_COUNT = 14;

// ---- Nodes --------------------------------------------------------------------
enum TOPO_NODE : ULONG {
    TOPO_NODE_CD_VOLUME = 0,
    TOPO_NODE_CD_MUTE = 1,
    TOPO_NODE_LINE_VOLUME = 2,
    TOPO_NODE_LINE_MUTE = 3,
    TOPO_NODE_AUX_VOLUME = 4,
    TOPO_NODE_AUX_MUTE = 5,
    TOPO_NODE_MIC_VOLUME = 6,
    TOPO_NODE_MIC_MUTE = 7,
    TOPO_NODE_SPARE_VOLUME = 8, // an AUX pair that nothing feeds
    TOPO_NODE_SPARE_MUTE = 9,
    TOPO_NODE_AC97_SUM = 10,
    TOPO_NODE_MAIN_SUM = 11,
    TOPO_NODE_FRONT_VOLUME = 12,
    TOPO_NODE_FRONT_MUTE = 13,
    TOPO_NODE_REAR_VOLUME = 14,
    TOPO_NODE_REAR_MUTE = 15,
    TOPO_NODE_CENTER_VOLUME = 16,
    TOPO_NODE_CENTER_MUTE = 17,
    TOPO_NODE_LFE_VOLUME = 18,
    TOPO_NODE_LFE_MUTE = 19,
    TOPO_NODE_BS_VOLUME = 20,
    TOPO_NODE_BS_MUTE = 21,
    TOPO_NODE_MASTER_VOLUME = 22,
    TOPO_NODE_MASTER_MUTE = 23,
    TOPO_NODE_CD_GAIN = 24,
    TOPO_NODE_LINE_GAIN = 25,
    TOPO_NODE_AUX_GAIN = 26,
    TOPO_NODE_MIC_GAIN = 27,
    TOPO_NODE_SPDIF_IN_MUTE = 28, // on the S/PDIF-input record path, controls nothing
    TOPO_NODE_SIXTH_GAIN = 29,
    TOPO_NODE_RECORD_MUX = 30,
};
inline constexpr ULONG TOPO_NODE_COUNT = 31;

inline constexpr ULONG TOPO_CONNECTION_COUNT_BS = 45;    // 7.1 model and unknown boards
inline constexpr ULONG TOPO_CONNECTION_COUNT_NO_BS = 42; // 5.1 model

// ---- Volume ranges (16.16 fixed-point dB) -------------------------------------
inline constexpr LONG AC97_VOLUME_MIN = LONG(0xFFD18000); // -46.5 dB
inline constexpr LONG AC97_VOLUME_STEP = 0x18000;          // 1.5 dB
inline constexpr LONG DAC_VOLUME_MIN = LONG(0xFF800000);   // -128 dB
inline constexpr LONG DAC_VOLUME_STEP = 0x10000;           // 1 dB
inline constexpr LONG RECORD_GAIN_MIN = LONG(0xFFE00020);  // just above -32 dB
inline constexpr LONG RECORD_GAIN_STEP = 0x10000;          // 1 dB
inline constexpr LONG TOPO_VOLUME_MAX = 0;

// Own name identifiers, whose display texts the installation registers.
// {00DFF077-96E3-11D2-AC4C-00C04F8EFB68}
DEFINE_GUID(KRV5NAME_SIXTH_INPUT, 0x00DFF077, 0x96E3, 0x11D2, 0xAC, 0x4C, 0x00, 0xC0, 0x4F, 0x8E, 0xFB, 0x68);
// {C28B0DB5-672A-49A2-A4F7-57A9619AA7C2}
DEFINE_GUID(KRV5NAME_BS_LINE, 0xC28B0DB5, 0x672A, 0x49A2, 0xA4, 0xF7, 0x57, 0xA9, 0x61, 0x9A, 0xA7, 0xC2);
// {5E7C8DE3-8858-47C2-A01B-7F6B677AFB02}
DEFINE_GUID(KRV5NAME_CENTER_LINE, 0x5E7C8DE3, 0x8858, 0x47C2, 0xA0, 0x1B, 0x7F, 0x6B, 0x67, 0x7A, 0xFB, 0x02);
// {74A01E0D-61F7-4378-8BB7-C26D6CF14327}
DEFINE_GUID(KRV5NAME_LFE_LINE, 0x74A01E0D, 0x61F7, 0x4378, 0x8B, 0xB7, 0xC2, 0x6D, 0x6C, 0xF1, 0x43, 0x27);
// {5CC77870-D821-11D3-943D-0040339FD9C2}
DEFINE_GUID(KRV5NAME_REAR_LINE, 0x5CC77870, 0xD821, 0x11D3, 0x94, 0x3D, 0x00, 0x40, 0x33, 0x9F, 0xD9, 0xC2);
// {FEFB4813-D820-11D3-943D-0040339FD9C2}
DEFINE_GUID(KRV5NAME_FRONT_LINE, 0xFEFB4813, 0xD820, 0x11D3, 0x94, 0x3D, 0x00, 0x40, 0x33, 0x9F, 0xD9, 0xC2);
// {38BFD810-A288-11D3-9426-0040339FD9C2}
DEFINE_GUID(KRV5NAME_FRONT_VOLUME, 0x38BFD810, 0xA288, 0x11D3, 0x94, 0x26, 0x00, 0x40, 0x33, 0x9F, 0xD9, 0xC2);
// {4534F060-A288-11D3-9426-0040339FD9C2}
DEFINE_GUID(KRV5NAME_FRONT_MUTE, 0x4534F060, 0xA288, 0x11D3, 0x94, 0x26, 0x00, 0x40, 0x33, 0x9F, 0xD9, 0xC2);
// {4D7644B0-A288-11D3-9426-0040339FD9C2}
DEFINE_GUID(KRV5NAME_REAR_VOLUME, 0x4D7644B0, 0xA288, 0x11D3, 0x94, 0x26, 0x00, 0x40, 0x33, 0x9F, 0xD9, 0xC2);
// {4D7644B1-A288-11D3-9426-0040339FD9C2}
DEFINE_GUID(KRV5NAME_REAR_MUTE, 0x4D7644B1, 0xA288, 0x11D3, 0x94, 0x26, 0x00, 0x40, 0x33, 0x9F, 0xD9, 0xC2);
// {3A513344-F8E9-449C-A648-B5F2C949870B}
DEFINE_GUID(KRV5NAME_CENTER_VOLUME, 0x3A513344, 0xF8E9, 0x449C, 0xA6, 0x48, 0xB5, 0xF2, 0xC9, 0x49, 0x87, 0x0B);
// {5CE856F8-ECA1-43AF-815F-FA8F2FA99EBD}
DEFINE_GUID(KRV5NAME_CENTER_MUTE, 0x5CE856F8, 0xECA1, 0x43AF, 0x81, 0x5F, 0xFA, 0x8F, 0x2F, 0xA9, 0x9E, 0xBD);
// {9BB84574-E6C7-42A0-ABF6-F48819EAA190}
DEFINE_GUID(KRV5NAME_LFE_VOLUME, 0x9BB84574, 0xE6C7, 0x42A0, 0xAB, 0xF6, 0xF4, 0x88, 0x19, 0xEA, 0xA1, 0x90);
// {FCDEFACB-5B85-40F7-9B23-9FA84D595326}
DEFINE_GUID(KRV5NAME_LFE_MUTE, 0xFCDEFACB, 0x5B85, 0x40F7, 0x9B, 0x23, 0x9F, 0xA8, 0x4D, 0x59, 0x53, 0x26);
// {A77B5C5F-680F-426B-A124-407C95E78316}
DEFINE_GUID(KRV5NAME_BS_VOLUME, 0xA77B5C5F, 0x680F, 0x426B, 0xA1, 0x24, 0x40, 0x7C, 0x95, 0xE7, 0x83, 0x16);
// {04147B29-4892-4C38-AF29-C94575A1993C}
DEFINE_GUID(KRV5NAME_BS_MUTE, 0x04147B29, 0x4892, 0x4C38, 0xAF, 0x29, 0xC9, 0x45, 0x75, 0xA1, 0x99, 0x3C);
// {1AD247ED-96E3-11D2-AC4C-00C04F8EFB68}
DEFINE_GUID(KRV5NAME_SIXTH_GAIN, 0x1AD247ED, 0x96E3, 0x11D2, 0xAC, 0x4C, 0x00, 0xC0, 0x4F, 0x8E, 0xFB, 0x68);

// The factory the device start uses: a topology miniport (zero-filled nonpaged
// pool, tag "PcCr") whose IUnknown comes back with one reference. classId is not
// used; the miniport is not aggregatable in practice but passes unknownOuter on.
NTSTATUS CreateMiniportTopology(PUNKNOWN* unknown, REFCLSID classId, PUNKNOWN unknownOuter, POOL_TYPE poolType);

class CMiniportTopology : public IMiniportTopology, public CUnknown
{
public:
    DECLARE_STD_UNKNOWN();
    DEFINE_STD_CONSTRUCTOR(CMiniportTopology);
    ~CMiniportTopology() override;

    // IMiniport
    STDMETHODIMP_(NTSTATUS) GetDescription(PPCFILTER_DESCRIPTOR* description) override;
    STDMETHODIMP_(NTSTATUS) DataRangeIntersection(ULONG pinId, PKSDATARANGE dataRange,
                                                  PKSDATARANGE matchingDataRange, ULONG outputBufferLength,
                                                  PVOID resultantFormat, PULONG resultantFormatLength) override;
    // IMiniportTopology: keeps the adapter and the port, builds the descriptors of
    // the board the adapter's hardware identified.
    STDMETHODIMP_(NTSTATUS) Init(PUNKNOWN unknownAdapter, PRESOURCELIST resourceList, PPORTTOPOLOGY port) override;

    // Property handlers of the node automation tables.
    static NTSTATUS NTAPI PropertyHandlerVolume(PPCPROPERTY_REQUEST request);
    static NTSTATUS NTAPI PropertyHandlerMute(PPCPROPERTY_REQUEST request);
    static NTSTATUS NTAPI PropertyHandlerMux(PPCPROPERTY_REQUEST request);
    static NTSTATUS NTAPI PropertyHandlerCpuResources(PPCPROPERTY_REQUEST request);

    // Tells subscribers about every node whose value now differs from what they were
    // last told, whoever changed it (a client, the control device, a settings load,
    // the return to full power). Callers must not hold the adapter's lock.
    void ReportNodeChanges();

private:
    // What a node side last was set to. count is the step count the value produced:
    // the value stands only while the hardware's shadow still holds that count, so
    // a change made elsewhere (the control device, settings) shows through.
    struct CACHED_SIDE {
        LONG value;
        UCHAR count;
        BOOLEAN valid;
    };
    struct NODE_CACHE {
        CACHED_SIDE side[2]; // 0 left, 1 right
    };

    void BuildDescriptors(USHORT ssid);
    LONG ReadVolume(ULONG node, ULONG side);
    NTSTATUS WriteVolume(ULONG node, ULONG side, LONG value);
    ULONG ReadMute(ULONG node);
    // Reads every node into reported[] and returns the nodes whose value moved, one
    // bit each. Caller holds the adapter's lock.
    ULONG TakeNodeChanges();

    PADAPTERCOMMON adapter = nullptr;
    CHardware* hardware = nullptr;
    PPORTTOPOLOGY port = nullptr;
    PPORTEVENTS portEvents = nullptr;

    PCPIN_DESCRIPTOR pins[TOPO_PIN_COUNT] = {};
    PCNODE_DESCRIPTOR nodes[TOPO_NODE_COUNT] = {};
    PCFILTER_DESCRIPTOR filter = {};
    NODE_CACHE cache[TOPO_NODE_COUNT] = {};
    // The values as subscribers last saw them (side 1 unused on mono and boolean nodes).
    LONG reported[TOPO_NODE_COUNT][2] = {};
};

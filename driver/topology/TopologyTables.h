// The static part of the topology filter: what each pin and node is, which codec
// control stands behind a node, and the two connection lists of the board models.
// Internal to the topology miniport.
#pragma once

#include "driver/topology/MiniportTopology.h"

// The codec control family behind a node, which also fixes its dB range.
enum VOLUME_FAMILY : ULONG {
    FAMILY_NONE,   // no backing control
    FAMILY_AC97,   // AC'97 input line: index = line
    FAMILY_DAC,    // DAC output channel: index = channel
    FAMILY_RECORD, // ADC gain: index = record gain slot
    FAMILY_SPARE,  // an AC'97-ranged volume that nothing backs
};

struct VOLUME_RANGE {
    LONG minimum;
    LONG maximum;
    LONG step;
};

struct TOPO_NODE_INFO {
    const GUID* type;
    const GUID* name;
    const PCAUTOMATION_TABLE* automation;
    VOLUME_FAMILY family;
    ULONG index;
    BOOLEAN mono; // only channel 0 is addressable
};

struct TOPO_PIN_INFO {
    KSPIN_DATAFLOW dataFlow;
    const GUID* category;
    const GUID* name;
};

extern const TOPO_NODE_INFO TOPO_NODES[TOPO_NODE_COUNT];
extern const TOPO_PIN_INFO TOPO_PINS[TOPO_PIN_COUNT];
extern const PCCONNECTION_DESCRIPTOR TOPO_CONNECTIONS_BS[TOPO_CONNECTION_COUNT_BS];
extern const PCCONNECTION_DESCRIPTOR TOPO_CONNECTIONS_NO_BS[TOPO_CONNECTION_COUNT_NO_BS];
// The one data range of every pin: the analog bridge range.
extern const PKSDATARANGE TOPO_PIN_DATA_RANGES[1];

// Null for FAMILY_NONE.
const VOLUME_RANGE* VolumeRangeOf(VOLUME_FAMILY family);

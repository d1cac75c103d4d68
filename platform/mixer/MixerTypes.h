// The mixer interface's records as the portable backend keeps them: a device's
// capabilities, its lines and controls, list texts and the interface's result
// codes. The numbers (result codes, control and component types, flags) are the
// published ones of the Windows mixer interface, so that the Win32 face only
// copies fields into the platform's structures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace krv5mixer {

// MMSYSERR_* and MIXERR_*.
enum class MixerResult : uint32_t {
    Ok = 0,
    Error = 1,
    BadDeviceId = 2,
    InvalidHandle = 5,
    NoDriver = 6,
    NoMemory = 7,
    NotSupported = 8,
    InvalidFlag = 10,
    InvalidParameter = 11,
    InvalidLine = 1024,
    InvalidControl = 1025,
    InvalidValue = 1026,
};

// "the control id is not on this device", for messages.
const char* DescribeResult(MixerResult result);

// MIXERCONTROL_CONTROLTYPE_* the card's controls use.
inline constexpr uint32_t kControlTypeMute = 0x20010002;
inline constexpr uint32_t kControlTypeVolume = 0x50030001;
inline constexpr uint32_t kControlTypeMux = 0x70010001;

// MIXERCONTROL_CONTROLF_*.
inline constexpr uint32_t kControlFlagUniform = 0x1;
inline constexpr uint32_t kControlFlagMultiple = 0x2;

// MIXERLINE_LINEF_* and MIXERLINE_COMPONENTTYPE_*.
inline constexpr uint32_t kLineFlagActive = 0x1;
inline constexpr uint32_t kLineFlagSource = 0x80000000;
inline constexpr uint32_t kComponentDestinationSpeakers = 4;
inline constexpr uint32_t kComponentDestinationWaveIn = 7;
inline constexpr uint32_t kComponentSourceUndefined = 0x1000;
inline constexpr uint32_t kComponentSourceDigital = 0x1001;
inline constexpr uint32_t kComponentSourceLine = 0x1002;
inline constexpr uint32_t kComponentSourceMicrophone = 0x1003;
inline constexpr uint32_t kComponentSourceSynthesizer = 0x1004;
inline constexpr uint32_t kComponentSourceCompactDisc = 0x1005;
inline constexpr uint32_t kComponentSourceWaveOut = 0x1008;
inline constexpr uint32_t kComponentSourceAuxiliary = 0x1009;
inline constexpr uint32_t kComponentSourceAnalog = 0x100A;

// MIXERLINE_TARGETTYPE_*.
inline constexpr uint32_t kTargetUndefined = 0;
inline constexpr uint32_t kTargetWaveOut = 1;
inline constexpr uint32_t kTargetWaveIn = 2;

// Name lengths of the platform's records, terminating zero included.
inline constexpr size_t kShortNameChars = 16;
inline constexpr size_t kNameChars = 64;
inline constexpr size_t kDeviceNameChars = 32;

inline constexpr char kDeviceName[] = "Vantrel Wave";

struct MixerCaps {
    uint16_t manufacturerId = 0;
    uint16_t productId = 0;
    uint32_t driverVersion = 0;
    std::string name;
    uint32_t destinations = 0;
};

struct LineInfo {
    uint32_t destination = 0;
    uint32_t source = 0;  // meaningful for source lines only
    uint32_t lineId = 0;
    uint32_t flags = 0;
    uint32_t componentType = 0;
    uint32_t channels = 0;
    uint32_t connections = 0;  // source lines of a destination
    std::string shortName;
    std::string name;
    uint32_t targetType = kTargetUndefined;
    std::vector<uint32_t> controls;  // control ids, in the order the line lists them

    bool IsSource() const { return (flags & kLineFlagSource) != 0; }
};

struct ControlInfo {
    uint32_t controlId = 0;
    uint32_t lineId = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    uint32_t multipleItems = 0;
    std::string shortName;
    std::string name;
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    uint32_t steps = 0;
    uint32_t channels = 0;  // values per item: 1 for a uniform control

    // Entries of a value request: one per channel, times the items of a list control.
    uint32_t ValueCount() const { return multipleItems ? channels * multipleItems : channels; }
};

struct ListText {
    uint32_t param1 = 0;  // the item's line id
    uint32_t param2 = 0;  // the item's component type
    std::string name;
};

} // namespace krv5mixer

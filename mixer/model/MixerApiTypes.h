// The records of the Windows multimedia mixer interface that the mixer model keeps
// as they are. On Windows they are the platform's own (<mmsystem.h>); elsewhere the
// same layouts are declared here, with the fields the model uses under their
// published names, so that the model's code reads alike in both builds.
#pragma once

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#include <mmsystem.h>
#endif

namespace krv5model {

#ifdef _WIN32
using ::MIXERCAPSA;
using ::MIXERCONTROLA;
using ::MIXERCONTROLDETAILS;
using ::MIXERCONTROLDETAILS_LISTTEXTA;
using ::MIXERLINEA;
using ::MIXERLINECONTROLSA;
#else
struct MIXERCAPSA {
    uint16_t wMid;
    uint16_t wPid;
    uint32_t vDriverVersion;
    char szPname[32];
    uint32_t fdwSupport;
    uint32_t cDestinations;
};

struct MIXERLINEA {
    uint32_t cbStruct;
    uint32_t dwDestination;
    uint32_t dwSource;
    uint32_t dwLineID;
    uint32_t fdwLine;
    uintptr_t dwUser;
    uint32_t dwComponentType;
    uint32_t cChannels;
    uint32_t cConnections;
    uint32_t cControls;
    char szShortName[16];
    char szName[64];
    struct {
        uint32_t dwType;
        uint32_t dwDeviceID;
        uint16_t wMid;
        uint16_t wPid;
        uint32_t vDriverVersion;
        char szPname[32];
    } Target;
};

struct MIXERCONTROLA {
    uint32_t cbStruct;
    uint32_t dwControlID;
    uint32_t dwControlType;
    uint32_t fdwControl;
    uint32_t cMultipleItems;
    char szShortName[16];
    char szName[64];
    union {
        struct {
            int32_t lMinimum;
            int32_t lMaximum;
        };
        struct {
            uint32_t dwMinimum;
            uint32_t dwMaximum;
        };
        uint32_t dwReserved[6];
    } Bounds;
    union {
        uint32_t cSteps;
        uint32_t cbCustomData;
        uint32_t dwReserved[6];
    } Metrics;
};

struct MIXERLINECONTROLSA {
    uint32_t cbStruct;
    uint32_t dwLineID;
    union {
        uint32_t dwControlID;
        uint32_t dwControlType;
    };
    uint32_t cControls;
    uint32_t cbmxctrl;
    MIXERCONTROLA* pamxctrl;
};

struct MIXERCONTROLDETAILS {
    uint32_t cbStruct;
    uint32_t dwControlID;
    uint32_t cChannels;
    union {
        void* hwndOwner;
        uint32_t cMultipleItems;
    };
    uint32_t cbDetails;
    void* paDetails;
};

struct MIXERCONTROLDETAILS_LISTTEXTA {
    uint32_t dwParam1;
    uint32_t dwParam2;
    char szName[64];
};

static_assert(sizeof(MIXERCONTROLA) == 148, "the all-controls request counts 148 bytes per control");
static_assert(sizeof(MIXERCONTROLDETAILS_LISTTEXTA) == 72, "list-text entries are 72 bytes");
#endif

// Results (MMSYSERR_NOERROR) and the query forms the model asks for; the platform's
// object-type flag (a mixer handle) is added by the Win32 face.
inline constexpr uint32_t kMixerOk = 0;
inline constexpr uint32_t kGetLineInfoDestination = 0x0;  // MIXER_GETLINEINFOF_DESTINATION
inline constexpr uint32_t kGetLineInfoSource = 0x1;       // MIXER_GETLINEINFOF_SOURCE
inline constexpr uint32_t kGetLineControlsAll = 0x0;      // MIXER_GETLINECONTROLSF_ALL
inline constexpr uint32_t kDetailsValue = 0x0;            // MIXER_{GET,SET}CONTROLDETAILSF_VALUE
inline constexpr uint32_t kDetailsListText = 0x1;         // MIXER_GETCONTROLDETAILSF_LISTTEXT

// MIXERCONTROL_CONTROLF_*.
inline constexpr uint32_t kControlUniform = 0x1;
inline constexpr uint32_t kControlMultiple = 0x2;
inline constexpr uint32_t kControlDisabled = 0x80000000;

// The model marks a hidden line in bit 0 of dwUser.
inline constexpr uintptr_t kLineHidden = 0x1;

// A mixer handle as the model keeps it (an HMIXER on Windows).
using MixerHandle = uintptr_t;

} // namespace krv5model

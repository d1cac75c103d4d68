// The seams of the mixer model's device layer: the mixer interface's operations
// (the system's on Windows, the card host's backend elsewhere or in tests), the
// hidden notification window with its meter timer, and the message boxes the model
// shows, so that tests and console tools are never held up by a window.
#pragma once

#include "mixer/model/MixerApiTypes.h"

#include <cstdint>
#include <string>

namespace krv5model {

// mixerGetNumDevs ... mixerClose, each returning the interface's result (0: done).
class IMixerInterface {
public:
    virtual ~IMixerInterface() = default;
    virtual uint32_t GetNumDevs() = 0;
    virtual uint32_t GetDevCaps(uint32_t device, MIXERCAPSA* caps) = 0;
    // `window` receives MM_MIXM_CONTROL_CHANGE (CALLBACK_WINDOW); 0 for none.
    virtual uint32_t Open(uint32_t device, uintptr_t window, MixerHandle* handle) = 0;
    virtual uint32_t Close(MixerHandle handle) = 0;
    virtual uint32_t GetLineInfo(MixerHandle handle, MIXERLINEA* line, uint32_t query) = 0;
    virtual uint32_t GetLineControls(MixerHandle handle, MIXERLINECONTROLSA* controls, uint32_t query) = 0;
    virtual uint32_t GetControlDetails(MixerHandle handle, MIXERCONTROLDETAILS* details, uint32_t query) = 0;
    virtual uint32_t SetControlDetails(MixerHandle handle, MIXERCONTROLDETAILS* details, uint32_t query) = 0;
};

// What the notification window hands to its model, on the model's thread.
class INotificationTarget {
public:
    // MM_MIXM_CONTROL_CHANGE; true when consumed (the handle is the model's).
    virtual bool OnMixerControlChange(MixerHandle handle, uint32_t controlId) = 0;
    virtual void OnMeterTimer() = 0;

protected:
    ~INotificationTarget() = default;
};

// The hidden window "wss cb" and its one timer.
class INotificationWindow {
public:
    virtual ~INotificationWindow() = default;
    // Creates the window for `target`; false when it could not be made.
    virtual bool Create(INotificationTarget* target) = 0;
    virtual bool Exists() const = 0;
    // What mixerOpen takes as its callback window.
    virtual uintptr_t Handle() const = 0;
    // A periodic timer on the window; false when none could be started.
    virtual bool StartTimer(uint32_t id, uint32_t milliseconds) = 0;
    virtual void StopTimer(uint32_t id) = 0;
};

enum class MessageIcon { None, Stop };

class IMessageSink {
public:
    virtual ~IMessageSink() = default;
    virtual void Show(const std::string& text, MessageIcon icon) = 0;
};

} // namespace krv5model

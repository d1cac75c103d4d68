// CWssMixer: the mixer model bound to a mixer interface. It finds and opens a
// device by name and ids, snapshots its destinations, source lines and controls,
// moves values to and from the device, turns the device's change notices into
// observer calls and polls watched meters every 50 ms while any meter is watched.
#pragma once

#include "mixer/model/MixerInterface.h"
#include "mixer/model/MixerModel.h"

#include <memory>

namespace krv5model {

class CWssMixer : public CMixerModel, private INotificationTarget {
public:
    static constexpr uint32_t kMeterTimerId = 777;
    static constexpr uint32_t kMeterPeriodMs = 50;

    CWssMixer(std::unique_ptr<IMixerInterface> mixer, std::unique_ptr<INotificationWindow> window,
              std::unique_ptr<IMessageSink> messages);
    ~CWssMixer() override;

    bool Open(const char* deviceName, uint16_t manufacturerId, uint16_t productId) override;

    uint32_t GetDestinationCount() const override;
    const char* GetDestinationName(uint32_t destination) const override;
    uint32_t GetSourceCount(uint32_t destination) const override;
    bool GetLine(uint32_t destination, int source, MixerLineRecord** line) override;
    bool GetDestinationLine(uint32_t destination, MixerDestinationRecord** line) override;
    bool GetDestinationControl(uint32_t destination, uint32_t control, MixerControlRecord** record) override;
    bool GetLineControl(uint32_t destination, int source, uint32_t control, MixerControlRecord** record) override;

    bool WriteControl(MixerControlRecord& record) override;
    bool ReadControl(MixerControlRecord& record) override;
    bool ReadListText(MixerControlRecord& record) override;

    bool AddObserver(uint32_t controlId, IMixerObserver* observer) override;
    bool RemoveObserver(uint32_t controlId, IMixerObserver* observer) override;

    MixerHandle Handle() const { return handle_; }
    bool MeterTimerRunning() const { return timerId_ != 0; }
    INotificationTarget& NotificationTarget() { return *this; }

protected:
    IMessageSink& Messages() { return *messages_; }

private:
    bool OnMixerControlChange(MixerHandle handle, uint32_t controlId) override;
    void OnMeterTimer() override;

    bool FindDevice(const char* deviceName, uint16_t manufacturerId, uint16_t productId, uint32_t* device);
    void CloseDevice();
    // Reads a line; hides it (and reads nothing more of it) when its short name is "NA".
    bool ReadLine(MIXERLINEA& line, uint32_t destination, uint32_t source, uint32_t query);
    void EnumerateControls(MixerLineRecord& line);
    void SetUpRecord(MixerControlRecord& record, const MIXERLINEA& line);

    std::unique_ptr<IMixerInterface> mixer_;
    std::unique_ptr<INotificationWindow> window_;
    std::unique_ptr<IMessageSink> messages_;
    MixerHandle handle_ = 0;
    bool open_ = false;
    uint32_t timerId_ = 0;
};

} // namespace krv5model

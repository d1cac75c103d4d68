// CMixerModel: the device-independent mixer model. It owns the destination records,
// the line and control tables and the two observer tables, offers every value
// accessor by control id, tells observers of changes and reads and writes the
// generic section of ".ams" settings files. A device layer (CWssMixer) fills the
// tables and moves values to and from the device.
#pragma once

#include "mixer/model/MixerObserver.h"
#include "mixer/model/MixerRecords.h"

#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace krv5model {

class CMixerModel {
public:
    CMixerModel() = default;
    virtual ~CMixerModel() = default;
    CMixerModel(const CMixerModel&) = delete;
    CMixerModel& operator=(const CMixerModel&) = delete;

    // Opens the first device matching every given criterion (a null name or a zero
    // id matches any) and snapshots its lines and controls.
    virtual bool Open(const char* deviceName, uint16_t manufacturerId, uint16_t productId) = 0;

    // The generic section of a settings file, at the file's current position.
    virtual bool LoadFromFile(std::FILE* file);
    virtual bool SaveToFile(std::FILE* file);

    // Index accessors: indices below the counts the model reports; source -1 is the
    // destination line itself.
    virtual uint32_t GetDestinationCount() const = 0;
    virtual const char* GetDestinationName(uint32_t destination) const = 0;
    virtual uint32_t GetSourceCount(uint32_t destination) const = 0;
    virtual bool GetLine(uint32_t destination, int source, MixerLineRecord** line) = 0;
    virtual bool GetDestinationLine(uint32_t destination, MixerDestinationRecord** line) = 0;
    virtual bool GetDestinationControl(uint32_t destination, uint32_t control, MixerControlRecord** record) = 0;
    virtual bool GetLineControl(uint32_t destination, int source, uint32_t control, MixerControlRecord** record) = 0;

    virtual bool FindLine(uint32_t lineId, MixerLineRecord** line);
    virtual bool FindControl(uint32_t controlId, MixerControlRecord** record);
    // True when the control exists; *texts is set only when it has list texts.
    virtual bool FindListText(uint32_t controlId, MIXERCONTROLDETAILS** texts);

    virtual bool WriteControl(MixerControlRecord& record) = 0;
    virtual bool ReadControl(MixerControlRecord& record) = 0;
    virtual bool ReadListText(MixerControlRecord& record) = 0;

    // Value accessors. Setters write the device and return its answer; getters read
    // the device first. Arrays hold the control's `count` entries (the byte size is
    // not consulted); pairs are for controls with at least two entries.
    virtual bool SetUnsignedValues(uint32_t controlId, const uint32_t* values, uint32_t bytes);
    virtual bool SetUnsignedPair(uint32_t controlId, uint32_t first, uint32_t second);
    virtual bool SetUnsignedValue(uint32_t controlId, uint32_t value);
    virtual bool SetBooleanValues(uint32_t controlId, const uint32_t* values, uint32_t bytes);
    virtual bool SetBooleanPair(uint32_t controlId, uint32_t first, uint32_t second);
    virtual bool SetBooleanValue(uint32_t controlId, uint32_t value);  // every entry
    virtual bool SetSignedValues(uint32_t controlId, const int32_t* values, uint32_t bytes);
    virtual bool SetSignedPair(uint32_t controlId, int32_t first, int32_t second);
    virtual bool SetSignedValue(uint32_t controlId, int32_t value);
    virtual bool GetBooleanValues(uint32_t controlId, uint32_t* values, uint32_t bytes);
    virtual bool GetBooleanPair(uint32_t controlId, uint32_t* first, uint32_t* second);
    virtual bool GetBooleanValue(uint32_t controlId, uint32_t* value);
    virtual bool GetUnsignedValues(uint32_t controlId, uint32_t* values, uint32_t bytes);
    virtual bool GetUnsignedPair(uint32_t controlId, uint32_t* first, uint32_t* second);
    virtual bool GetUnsignedValue(uint32_t controlId, uint32_t* value);
    virtual bool GetSignedValues(uint32_t controlId, int32_t* values, uint32_t bytes);
    virtual bool GetSignedPair(uint32_t controlId, int32_t* first, int32_t* second);
    virtual bool GetSignedValue(uint32_t controlId, int32_t* value);

    virtual bool AddObserver(uint32_t controlId, IMixerObserver* observer);
    virtual bool RemoveObserver(uint32_t controlId, IMixerObserver* observer);

    const MIXERCAPSA& Caps() const { return caps_; }

    // Calls the observers of a control that is not a meter; false when it has none.
    bool NotifyObservers(uint32_t controlId, uint32_t refreshInfo);
    // One meter tick: every observer of every watched meter.
    void PollMeters();

protected:
    using ObserverTable = std::unordered_map<uint32_t, std::vector<IMixerObserver*>>;

    // Drops every record and empties the line and control tables (observers stay).
    void ClearTables();

    ObserverTable& MeterObservers() { return meterObservers_; }
    MIXERCAPSA& MutableCaps() { return caps_; }
    std::vector<MixerDestinationRecord>& Destinations() { return destinations_; }
    const std::vector<MixerDestinationRecord>& Destinations() const { return destinations_; }
    void EnterLine(MixerLineRecord& line) { lines_[line.line.dwLineID] = &line; }
    void EnterControl(MixerControlRecord& record) { controls_[record.info.dwControlID] = &record; }

private:
    // FindControl for a control that has a value buffer.
    bool FindValues(uint32_t controlId, MixerControlRecord** record);
    bool SetEntries(uint32_t controlId, const uint32_t* values);
    bool SetPair(uint32_t controlId, uint32_t first, uint32_t second);
    bool SetFirst(uint32_t controlId, uint32_t value);
    bool GetEntries(uint32_t controlId, uint32_t* values);
    bool GetPair(uint32_t controlId, uint32_t* first, uint32_t* second);
    bool GetFirst(uint32_t controlId, uint32_t* value);
    void WriteSectionLine(std::FILE* file, const char* what) const;
    void ApplySettingsLine(const char* line);

    ObserverTable observers_;       // controls that are not meters
    ObserverTable meterObservers_;  // meters, polled by the device layer's timer
    MIXERCAPSA caps_{};
    std::vector<MixerDestinationRecord> destinations_;
    std::unordered_map<uint32_t, MixerLineRecord*> lines_;
    std::unordered_map<uint32_t, MixerControlRecord*> controls_;
};

} // namespace krv5model

// The values of the lines the system's software mixer owns (Wave, Synth, the
// 3D-audio lines). There is one software mixer per system, so the backend keeps
// these values where every process reaches them: in the card host for a card
// reached over the transport, in the process for a card started in it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace krv5mixer {

// One control's values, named by the control's name ("Wave Volume").
struct KeptValue {
    std::string name;
    std::vector<uint32_t> values;
    uint64_t generation = 0;  // orders the changes of one card: later is larger
};

// Called with a value some process stored, on the thread that learned of it; must
// not block.
using KeptChangeSink = std::function<void(const KeptValue& value)>;

class ISoftwareMixer {
public:
    virtual ~ISoftwareMixer() = default;
    // Every value stored so far for the card.
    virtual bool Load(std::vector<KeptValue>* values, std::string* error) = 0;
    // Stores the value and sets its generation; false when it was not stored.
    virtual bool Store(KeptValue* value) = 0;
    // Values stored from now on, by any process, go to the sink until this object
    // is destroyed.
    virtual bool Listen(KeptChangeSink sink, std::string* error) = 0;
};

// Values kept by this process alone.
class LocalSoftwareMixer final : public ISoftwareMixer {
public:
    bool Load(std::vector<KeptValue>* values, std::string*) override
    {
        values->clear();
        return true;
    }
    bool Store(KeptValue* value) override
    {
        value->generation = ++generation_;
        return true;
    }
    bool Listen(KeptChangeSink, std::string*) override { return true; }

private:
    uint64_t generation_ = 0;
};

} // namespace krv5mixer

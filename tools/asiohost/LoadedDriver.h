// One ASIO driver object, created through COM as hosts create it (the class
// identifier as class and as interface), initialised, and released with the host.
#pragma once

#include "asio/AsioInterface.h"
#include "tools/asiohost/DriverRegistry.h"

#include <string>
#include <vector>

namespace asiohost {

struct ChannelDescription {
    long channel = 0;
    bool input = false;
    bool active = false;
    long group = 0;
    long type = 0;
    std::string name;
};

// What the driver says about itself before streaming.
struct DriverFacts {
    std::string name;
    long version = 0;
    long inputs = 0;
    long outputs = 0;
    std::vector<ChannelDescription> channels;  // inputs first
    long minSize = 0;
    long maxSize = 0;
    long preferredSize = 0;
    long granularity = 0;
    double sampleRate = 0.0;  // 0 when the driver could not tell
    long inputLatency = 0;
    long outputLatency = 0;
    std::vector<std::string> clockSources;  // the current one marked with " (current)"
};

// A driver call's result as words: "ASE_InvalidMode (-997)".
std::string ErrorName(ASIOError error);

class LoadedDriver {
public:
    // Throws Failure when COM cannot create the object or init refuses; the message
    // carries the driver's own error text.
    explicit LoadedDriver(const DriverEntry& entry);
    ~LoadedDriver();
    LoadedDriver(const LoadedDriver&) = delete;
    LoadedDriver& operator=(const LoadedDriver&) = delete;

    IASIO* operator->() const { return driver_; }
    IASIO* Get() const { return driver_; }

    DriverFacts Facts() const;
    std::string ErrorMessage() const;
    // Throws Failure with the driver's error text unless `error` is ASE_OK.
    void Check(ASIOError error, const std::string& what) const;
    // Sets the rate unless the driver already runs at it; throws Failure when it cannot.
    void UseRate(double rate) const;

private:
    IASIO* driver_ = nullptr;
};

} // namespace asiohost

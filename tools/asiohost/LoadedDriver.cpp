/*
 * Creates one ASIO driver through COM, initialises it and releases it with the object. It also
 * turns the driver's status codes and fixed text buffers into strings and Failure exceptions. The
 * constructor passes the class identifier as both class and interface, then calls init with the
 * desktop window. If init refuses, it reads the driver's own message before releasing the object.
 * Facts queries channels, per-channel info, buffer sizes, rate, latencies and clock sources in
 * turn. Check throws on a failing call; only the rate query is let through.
 */
#include "tools/asiohost/LoadedDriver.h"

#include "tools/asiohost/Errors.h"

#include <cstdio>

namespace asiohost {

namespace {

// Capacity of the clock source array in Facts; a driver reporting more is cut to this many.
constexpr long kMaxClockSources = 16;

std::string HresultText(HRESULT result)
{
    char text[16];
    // "0x" plus eight hex digits plus the terminator fit in the 16 bytes.
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

// The driver writes at most 32 bytes; the buffer stays terminated whatever it does.
std::string Text(const char* buffer, size_t size)
{
    // The scan stops at the first NUL or at size, so a buffer the driver left unterminated is
    // never read past size.
    size_t length = 0;
    while (length < size && buffer[length] != '\0') {
        ++length;
    }
    return std::string(buffer, length);
}

} // namespace

std::string ErrorName(ASIOError error)
{
    const char* name = "unknown error";
    switch (error) {
    case ASE_OK: name = "ASE_OK"; break;
    case ASE_SUCCESS: name = "ASE_SUCCESS"; break;
    case ASE_NotPresent: name = "ASE_NotPresent"; break;
    case ASE_HWMalfunction: name = "ASE_HWMalfunction"; break;
    case ASE_InvalidParameter: name = "ASE_InvalidParameter"; break;
    case ASE_InvalidMode: name = "ASE_InvalidMode"; break;
    case ASE_SPNotAdvancing: name = "ASE_SPNotAdvancing"; break;
    case ASE_NoClock: name = "ASE_NoClock"; break;
    case ASE_NoMemory: name = "ASE_NoMemory"; break;
    }
    // Values outside the switch still show their number, e.g. "unknown error (5)".
    return std::string(name) + " (" + std::to_string(error) + ")";
}

LoadedDriver::LoadedDriver(const DriverEntry& entry)
{
    void* object = nullptr;
    const HRESULT created = CoCreateInstance(entry.clsid, nullptr, CLSCTX_INPROC_SERVER, entry.clsid, &object);
    if (FAILED(created) || object == nullptr) {
        throw Failure("COM cannot create the ASIO driver '" + entry.name + "' (class " + entry.clsidText +
                      ", " + HresultText(created) + "; is its DLL registered under InprocServer32?)");
    }
    driver_ = static_cast<IASIO*>(object);
    if (driver_->init(GetDesktopWindow()) != ASIOTrue) {
        // The message must be read before Release, since ErrorMessage calls through driver_.
        const std::string message = ErrorMessage();
        driver_->Release();
        driver_ = nullptr;
        throw Failure("the ASIO driver '" + entry.name + "' did not start: " + message);
    }
}

LoadedDriver::~LoadedDriver()
{
    if (driver_ != nullptr) {
        driver_->Release();
    }
}

std::string LoadedDriver::ErrorMessage() const
{
    // The buffer is zeroed and only 127 bytes are read, so the text ends within the array even if
    // the driver writes no terminator.
    char text[128] = {};
    driver_->getErrorMessage(text);
    return Text(text, sizeof text - 1);
}

void LoadedDriver::Check(ASIOError error, const std::string& what) const
{
    if (error != ASE_OK) {
        throw Failure(what + " failed: " + ErrorName(error) + ", \"" + ErrorMessage() + "\"");
    }
}

void LoadedDriver::UseRate(double rate) const
{
    if (driver_->canSampleRate(rate) != ASE_OK) {
        throw Failure("the driver cannot run at " + std::to_string(static_cast<long>(rate)) + " Hz");
    }
    double current = 0.0;
    // An exact match on the current rate skips setSampleRate; a failing getSampleRate falls
    // through to setting it.
    if (driver_->getSampleRate(&current) == ASE_OK && current == rate) {
        return;
    }
    Check(driver_->setSampleRate(rate), "setSampleRate(" + std::to_string(static_cast<long>(rate)) + ")");
}

DriverFacts LoadedDriver::Facts() const
{
    DriverFacts facts;
    char name[64] = {};
    driver_->getDriverName(name);
    // The 64-byte zeroed buffer leaves room past the 32 bytes read.
    facts.name = Text(name, 32);
    facts.version = driver_->getDriverVersion();
    Check(driver_->getChannels(&facts.inputs, &facts.outputs), "getChannels");
    // Direction 1 (input) runs first, so channels lists all inputs before outputs; the int is
    // passed straight as isInput.
    for (int direction = 1; direction >= 0; --direction) {
        const long count = direction == 1 ? facts.inputs : facts.outputs;
        for (long channel = 0; channel < count; ++channel) {
            ASIOChannelInfo info{};
            info.channel = channel;
            info.isInput = direction;
            Check(driver_->getChannelInfo(&info),
                  "getChannelInfo(" + std::string(direction == 1 ? "input " : "output ") + std::to_string(channel) + ")");
            facts.channels.push_back({channel, direction == 1, info.isActive != 0, info.channelGroup, info.type,
                                      Text(info.name, sizeof info.name)});
        }
    }
    Check(driver_->getBufferSize(&facts.minSize, &facts.maxSize, &facts.preferredSize, &facts.granularity),
          "getBufferSize");
    // A failing rate query is not fatal; the rate is reported as 0 instead.
    if (driver_->getSampleRate(&facts.sampleRate) != ASE_OK) {
        facts.sampleRate = 0.0;
    }
    Check(driver_->getLatencies(&facts.inputLatency, &facts.outputLatency), "getLatencies");
    ASIOClockSource clocks[kMaxClockSources] = {};
    // count goes in as the array's capacity and comes back as the number the driver filled; the
    // loop caps it again at kMaxClockSources.
    long count = kMaxClockSources;
    Check(driver_->getClockSources(clocks, &count), "getClockSources");
    for (long i = 0; i < count && i < kMaxClockSources; ++i) {
        facts.clockSources.push_back(Text(clocks[i].name, sizeof clocks[i].name) +
                                     (clocks[i].isCurrentSource ? " (current)" : ""));
    }
    return facts;
}

} // namespace asiohost

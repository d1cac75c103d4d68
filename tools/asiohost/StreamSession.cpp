/*
 * Runs a driver's stream, one session at a time, and measures it. The constructor claims the
 * process-wide active_ pointer, the only way the context-free static callbacks reach the object,
 * and lists one buffer per channel, inputs first. Start resets the run's counters, creates the
 * buffers and starts the driver; each switch then passes through OnSwitch, which checks the sample
 * position, writes the tone, hands the input half to the InputCheck, records the time and calls
 * outputReady. The host's thread loops on Wait, woken through wake_, and ends with Stop, which
 * returns the RunResult; message counts are shared under messagesMutex_.
 */
#include "tools/asiohost/StreamSession.h"

#include "tools/asiohost/Errors.h"

namespace asiohost {

namespace {

// A run whose switches stop for this long has lost its stream, whatever the load.
constexpr int64_t kStallSeconds = 5;
// Room for switches beyond the wanted ones: the run goes on until stop.
constexpr size_t kSpareSwitchTimes = 1024;
constexpr long kEngineVersion = 2;
constexpr int64_t kFileTimeUnitsPerMs = 10000;
constexpr int64_t kUnixEpochInFileTimeMs = 11644473600000;

int64_t Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// FILETIME counts 100 ns units since 1601; dividing by 10000 and subtracting the 1970 offset gives
// Unix milliseconds.
int64_t WallClockMs()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const int64_t units = (static_cast<int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return units / kFileTimeUnitsPerMs - kUnixEpochInFileTimeMs;
}

double Seconds(const FILETIME& time)
{
    return static_cast<double>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) * 1e-7;
}

uint64_t Join(const ASIOSamples& samples)
{
    return (static_cast<uint64_t>(samples.hi) << 32) | samples.lo;
}

} // namespace

std::atomic<StreamSession*> StreamSession::active_{nullptr};

// Throws Failure when the event cannot be made or another session is registered; the event is
// auto-reset, so each SetEvent releases one Wait.
StreamSession::StreamSession(const LoadedDriver& driver, bool timeInfo, long inputs, long outputs,
                             const ToneSignal& tone, InputCheck* inputCheck)
    : driver_(driver), timeInfo_(timeInfo), inputs_(inputs), outputs_(outputs), tone_(tone), inputCheck_(inputCheck),
      wake_(CreateEventA(nullptr, FALSE, FALSE, nullptr))
{
    if (wake_ == nullptr) {
        throw Failure("cannot create an event (error " + std::to_string(GetLastError()) + ")");
    }
    StreamSession* none = nullptr;
    if (!active_.compare_exchange_strong(none, this)) {
        CloseHandle(wake_);
        throw Failure("a second stream session in one process");
    }
    QueryPerformanceFrequency(&frequency_);
    callbacks_.bufferSwitch = BufferSwitch;
    callbacks_.sampleRateDidChange = SampleRateDidChange;
    callbacks_.asioMessage = AsioMessage;
    // A host that does not take time information leaves the callback out.
    callbacks_.bufferSwitchTimeInfo = timeInfo ? BufferSwitchTimeInfo : nullptr;
    // Inputs first, each side numbered from 0: 2 inputs and 2 outputs give in 0, in 1, out 0, out
    // 1, the order FillOutputs and CheckInputs index by.
    for (long channel = 0; channel < inputs + outputs; ++channel) {
        ASIOBufferInfo info{};
        info.isInput = channel < inputs ? ASIOTrue : ASIOFalse;
        info.channelNum = channel < inputs ? channel : channel - inputs;
        buffers_.push_back(info);
    }
}

StreamSession::~StreamSession()
{
    if (accepting_.load()) {
        Stop();
    }
    active_ = nullptr;
    CloseHandle(wake_);
}

MessageCounts StreamSession::Messages() const
{
    const std::lock_guard lock(messagesMutex_);
    return messages_;
}

void StreamSession::Start(uint32_t block, uint64_t frames, double sampleRate)
{
    block_ = block;
    framesWanted_ = frames;
    produced_ = 0;
    lastIndex_ = -1;
    lastPosition_ = 0;
    missed_ = repeated_ = 0;
    afterStop_ = 0;
    switches_ = 0;
    done_ = false;
    stopped_ = false;
    timesKept_ = 0;
    // Sized before start so OnSwitch never allocates: 48000 frames in blocks of 256 give 187 +
    // 1024 = 1211 slots.
    switchTimes_.assign(static_cast<size_t>(frames / block) + kSpareSwitchTimes, 0);
    sampleRate_ = sampleRate;
    driver_.Check(driver_->createBuffers(buffers_.data(), static_cast<long>(buffers_.size()), static_cast<long>(block),
                                         &callbacks_),
                  "createBuffers(" + std::to_string(block) + " samples)");
    if (inputCheck_ != nullptr) {
        inputCheck_->Begin();
    }
    // Set before start, since a switch arriving while start is still running would otherwise be
    // dropped.
    accepting_ = true;
    cpuAtStart_ = ProcessCpuSeconds();
    startTime_ = Now();
    lastSwitchTime_ = startTime_;
    // accepting_ is cleared and the buffers disposed before the error is reported, so the
    // destructor will not stop this run.
    const ASIOError started = driver_->start();
    if (started != ASE_OK) {
        accepting_ = false;
        driver_->disposeBuffers();
        driver_.Check(started, "start");
    }
}

// The flags are read after the event or the timeout alike, reset first, so a reset request
// outranks the end of the run.
StreamSession::Event StreamSession::Wait(uint32_t milliseconds)
{
    WaitForSingleObject(wake_, milliseconds);
    if (resetPending_.load()) {
        return Event::Reset;
    }
    if (done_.load()) {
        return Event::Done;
    }
    // lastSwitchTime_ starts at startTime_, so a driver that never switches stalls five seconds
    // after start.
    if (Now() - lastSwitchTime_.load() > kStallSeconds * frequency_.QuadPart) {
        return Event::Stalled;
    }
    return Event::None;
}

// accepting_ is cleared before stop and stopped_ set after it returns, so switches during stop are
// dropped and only later ones count as after stop; both driver results are checked once the
// buffers are disposed.
RunResult StreamSession::Stop()
{
    accepting_ = false;
    const ASIOError stopped = driver_->stop();
    stopped_ = true;
    const double cpu = ProcessCpuSeconds() - cpuAtStart_;
    const int64_t end = Now();
    const ASIOError disposed = driver_->disposeBuffers();
    driver_.Check(stopped, "stop");
    driver_.Check(disposed, "disposeBuffers");

    RunResult result;
    result.block = block_;
    result.switches = switches_.load();
    result.missed = missed_;
    result.repeated = repeated_;
    result.switchesAfterStop = afterStop_.load();
    result.cpuSeconds = cpu;
    result.streamSeconds = static_cast<double>(end - startTime_) / static_cast<double>(frequency_.QuadPart);
    // Each switch against one period after the one before it: the card host's clock
    // may slip behind wall time on a loaded machine, so a schedule fixed at the first
    // switch would count the slip, without bound, as lateness.
    const double period = static_cast<double>(block_) * static_cast<double>(frequency_.QuadPart) / sampleRate_;
    // Example: 256-sample blocks at 48000 Hz on a 10 MHz counter give a period of 53333 ticks; a
    // 60000-tick gap is about 0.125 period late.
    for (size_t k = 1; k < timesKept_; ++k) {
        const double gap = static_cast<double>(switchTimes_[k] - switchTimes_[k - 1]);
        result.lateness.push_back((gap - period) / period);
    }
    return result;
}

void StreamSession::BufferSwitch(long index, ASIOBool)
{
    if (StreamSession* session = active_.load()) {
        session->OnSwitch(index, nullptr);
    }
}

ASIOTime* StreamSession::BufferSwitchTimeInfo(ASIOTime* time, long index, ASIOBool)
{
    if (StreamSession* session = active_.load()) {
        session->OnSwitch(index, time);
    }
    return nullptr;
}

void StreamSession::SampleRateDidChange(ASIOSampleRate)
{
    if (StreamSession* session = active_.load()) {
        const std::lock_guard lock(session->messagesMutex_);
        ++session->messages_.rateChanges;
    }
}

long StreamSession::AsioMessage(long selector, long value, void*, double*)
{
    StreamSession* session = active_.load();
    return session != nullptr ? session->OnMessage(selector, value) : 0;
}

long StreamSession::OnMessage(long selector, long value)
{
    switch (selector) {
    case kAsioSelectorSupported:
        return value == kAsioResetRequest || value == kAsioEngineVersion || value == kAsioResyncRequest ||
                       value == kAsioLatenciesChanged || value == kAsioSupportsTimeInfo
                   ? 1
                   : 0;
    case kAsioEngineVersion:
        return kEngineVersion;
    case kAsioResetRequest: {
        // Acted on by the host's own thread: the driver asks from its streaming thread,
        // where stopping and disposing its buffers is not allowed.
        const std::lock_guard lock(messagesMutex_);
        ++messages_.resetRequests;
        messages_.resetTimesMs.push_back(WallClockMs());
        // Set before wake_ is signalled, so the woken Wait returns Event::Reset; it stays set
        // until ClearReset.
        resetPending_ = true;
        SetEvent(wake_);
        return 1;
    }
    case kAsioResyncRequest: {
        const std::lock_guard lock(messagesMutex_);
        ++messages_.resyncRequests;
        return 1;
    }
    case kAsioLatenciesChanged: {
        const std::lock_guard lock(messagesMutex_);
        ++messages_.latencyChanges;
        return 1;
    }
    case kAsioSupportsTimeInfo:
        return timeInfo_ ? 1 : 0;
    default:
        return 0;
    }
}

// The time is read before any work; the tone is written from produced_ before it advances a block,
// so sample numbers run on across switches.
void StreamSession::OnSwitch(long index, const ASIOTime* time)
{
    const int64_t now = Now();
    // While stop runs stopped_ is still false, so the switch is dropped uncounted; once stop has
    // returned it counts.
    if (!accepting_.load()) {
        afterStop_ += stopped_.load() ? 1 : 0;
        return;
    }
    // buffers_ has only halves 0 and 1, so any other index writes nothing.
    if (index != 0 && index != 1) {
        ++repeated_;
        return;
    }
    CheckPosition(index, SamplePosition(time));
    FillOutputs(index);
    CheckInputs(index);
    if (timesKept_ < switchTimes_.size()) {
        switchTimes_[timesKept_++] = now;
    }
    lastSwitchTime_ = now;
    produced_ += block_;
    driver_->outputReady();
    switches_ = switches_.load() + 1;
    // exchange wakes the host once per run: 48000 frames in blocks of 256 end at the 188th switch;
    // switching goes on until Stop.
    if (produced_ >= framesWanted_ && !done_.exchange(true)) {
        SetEvent(wake_);
    }
}

// When the driver cannot tell, one block past the last is assumed, which CheckPosition counts as
// neither lost nor repeated.
uint64_t StreamSession::SamplePosition(const ASIOTime* time) const
{
    if (time != nullptr && (time->timeInfo.flags & kSamplePositionValid) != 0) {
        return Join(time->timeInfo.samplePosition);
    }
    ASIOSamples position{};
    ASIOTimeStamp stamp{};
    return driver_->getSamplePosition(&position, &stamp) == ASE_OK ? Join(position) : lastPosition_ + block_;
}

// The driver's own count of samples must move on by one block per switch, and the
// halves must alternate; anything else is a period lost or played twice.
void StreamSession::CheckPosition(long index, uint64_t position)
{
    if (lastIndex_ >= 0) {
        const uint64_t step = position - lastPosition_;
        if (index == lastIndex_ || step == 0) {
            ++repeated_;
        } else if (step > block_) {
            // Rounded to whole blocks, less the expected one: block 256, step 512 gives (512 +
            // 128) / 256 - 1 = 1; step 300 gives 0.
            missed_ += (step + block_ / 2) / block_ - 1;
        }
    }
    lastIndex_ = index;
    lastPosition_ = position;
}

void StreamSession::FillOutputs(long index)
{
    for (long channel = 0; channel < outputs_; ++channel) {
        auto* samples = static_cast<int32_t*>(buffers_[static_cast<size_t>(inputs_ + channel)].buffers[index]);
        for (uint32_t j = 0; j < block_; ++j) {
            samples[j] = tone_.Sample(static_cast<unsigned>(channel), produced_ + j);
        }
    }
}

void StreamSession::CheckInputs(long index)
{
    if (inputCheck_ == nullptr) {
        return;
    }
    const int32_t* channels[InputPattern::kChannels] = {};
    // Only the pattern's two channels are checked: 8 inputs give count 2, none gives 0.
    const long count = inputs_ < static_cast<long>(InputPattern::kChannels) ? inputs_ : InputPattern::kChannels;
    for (long channel = 0; channel < count; ++channel) {
        channels[channel] = static_cast<const int32_t*>(buffers_[static_cast<size_t>(channel)].buffers[index]);
    }
    inputCheck_->Block(channels, static_cast<unsigned>(count), block_);
}

// Whole-process kernel plus user time; 0.0 if GetProcessTimes fails.
double StreamSession::ProcessCpuSeconds() const
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
        return 0.0;
    }
    return Seconds(kernel) + Seconds(user);
}

} // namespace asiohost

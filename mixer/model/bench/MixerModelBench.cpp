// What the mixer model costs over the card host's mixer backend, each figure against
// a bare mixer-interface loop making the same calls in the same run:
//  - the snapshot: opening "Vantrel Wave" and reading every line, control, value and
//    list text, as CWssMixer's Open does;
//  - an idle model with one meter watched: CPU per second of this program and of the
//    card host (a krv5-card child process) while the meter timer ticks every 50 ms.
// The device has no meter control of its own, so the benchmark presents the Front
// volume as an unsigned meter: each tick then reads one control through the card
// host, which is what a device meter's read costs.
#include "mixer/model/bench/CardHostProcess.h"

#include "mixer/model/HeadlessSeams.h"
#include "mixer/model/MixerObserver.h"
#include "mixer/model/SystemMixerInterface.h"
#include "mixer/model/WssMixer.h"
#include "platform/mixer/MixerSystem.h"
#include "platform/mixer/TransportFilter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace krv5model;

// Both the bare loop's Find and the model's Open look the device up by this exact name, so both
// sides snapshot the same device.
constexpr char kDeviceName[] = "Vantrel Wave";
// Short name of the source line whose volume control FindMeterControl picks as the meter.
constexpr char kMeterLine[] = "Front";
// MeterPresenting::GetLineControls writes this type over the chosen control's real type, so the
// model files that control as an unsigned meter.
constexpr uint32_t kUnsignedMeterType = 0x10030000;
// Real time that each idle measurement spans; with a 50 ms period it yields 60 ticks.
constexpr auto kIdleRun = std::chrono::seconds(3);
// Taken from the model's own timer period, so the bare loop ticks at the rate the model's timer
// would.
constexpr auto kMeterPeriod = std::chrono::milliseconds(CWssMixer::kMeterPeriodMs);

// Shared by every benchmark: the card host and this program's mixer backend.
CardHostProcess* g_cardHost = nullptr;
// main sets this only after the card host has started and the meter control has been found; every
// benchmark dereferences it, so none may run earlier.
krv5mixer::MixerSystem* g_system = nullptr;
// ID and value count of the chosen volume control, filled by FindMeterControl; the count is 1 for
// a uniform control, else the line's channel count.
uint32_t g_meterId = 0;
uint32_t g_meterChannels = 0;

// The backend's operations, with one control presented as a meter, counting the
// calls so that the figures show both sides made the same ones.
class MeterPresenting final : public IMixerInterface {
public:
    // Each instance counts its own calls from zero, so a benchmark reads only the calls of its own
    // mixer.
    MeterPresenting(krv5mixer::MixerSystem& system, uint32_t meterId)
        : inner_(system, nullptr), meterId_(meterId)
    {
    }
    // Every forwarding operation increments calls_ first, so refused and failed calls are counted
    // too.
    uint32_t GetNumDevs() override { ++calls_; return inner_.GetNumDevs(); }
    uint32_t GetDevCaps(uint32_t device, MIXERCAPSA* caps) override { ++calls_; return inner_.GetDevCaps(device, caps); }
    uint32_t Open(uint32_t device, uintptr_t window, MixerHandle* handle) override
    {
        ++calls_;
        return inner_.Open(device, window, handle);
    }
    uint32_t Close(MixerHandle handle) override { ++calls_; return inner_.Close(handle); }
    uint32_t GetLineInfo(MixerHandle handle, MIXERLINEA* line, uint32_t query) override
    {
        ++calls_;
        return inner_.GetLineInfo(handle, line, query);
    }
    uint32_t GetLineControls(MixerHandle handle, MIXERLINECONTROLSA* controls, uint32_t query) override
    {
        ++calls_;
        // The type is rewritten only after the backend call succeeds, so on a failed call this
        // wrapper leaves the caller's array as the backend left it.
        const uint32_t result = inner_.GetLineControls(handle, controls, query);
        if (result == kMixerOk) {
            auto* bytes = reinterpret_cast<unsigned char*>(controls->pamxctrl);
            for (uint32_t i = 0; i < controls->cControls; ++i) {
                // Records are addressed by the caller's cbmxctrl stride rather than by
                // sizeof(MIXERCONTROLA), following the layout the caller gave.
                auto* control = reinterpret_cast<MIXERCONTROLA*>(bytes + size_t(i) * controls->cbmxctrl);
                // Only the control picked by FindMeterControl changes; every other record keeps
                // its device type.
                if (control->dwControlID == meterId_) {
                    control->dwControlType = kUnsignedMeterType;
                }
            }
        }
        return result;
    }
    uint32_t GetControlDetails(MixerHandle handle, MIXERCONTROLDETAILS* details, uint32_t query) override
    {
        ++calls_;
        return inner_.GetControlDetails(handle, details, query);
    }
    uint32_t SetControlDetails(MixerHandle handle, MIXERCONTROLDETAILS* details, uint32_t query) override
    {
        ++calls_;
        return inner_.SetControlDetails(handle, details, query);
    }

    // Total since construction; BM_BareSnapshot divides it by the iteration count, and MeasureIdle
    // takes differences of it.
    uint64_t Calls() const { return calls_; }

private:
    SystemMixerInterface inner_;
    uint32_t meterId_;
    uint64_t calls_ = 0;
};

// A notification window whose meter timer the benchmark fires itself.
class DrivenWindow final : public INotificationWindow {
public:
    // The target is kept so Tick can reach the model; Create never fails here, so the model always
    // gets its window.
    bool Create(INotificationTarget* target) override
    {
        target_ = target;
        return true;
    }
    bool Exists() const override { return target_ != nullptr; }
    uintptr_t Handle() const override { return 0; }
    // Timer ID and period are ignored because no real timer runs and MeasureIdle paces the ticks.
    // The flag only tells Tick and BM_IdleModelMeterWatched that the model asked for polling.
    bool StartTimer(uint32_t, uint32_t) override
    {
        running_ = true;
        return true;
    }
    // Any ID stops it, since only one timer is tracked.
    void StopTimer(uint32_t) override { running_ = false; }

    bool TimerRunning() const { return running_; }
    void Tick()
    {
        // Nothing happens until the model has both created the window and started its timer.
        if (running_ && target_) {
            target_->OnMeterTimer();
        }
    }

private:
    INotificationTarget* target_ = nullptr;
    bool running_ = false;
};

// A meter's display: reads the level on every tick.
class MeterReader final : public IMixerObserver {
public:
    explicit MeterReader(CMixerModel& model) : model_(model) {}
    void OnControlChange(uint32_t controlId, uint32_t) override
    {
        // Room for eight values; the byte size passed, sizeof levels (32 bytes), tells the model
        // how much room there is.
        uint32_t levels[8] = {};
        model_.GetUnsignedValues(controlId, levels, sizeof levels);
        // Keeps the compiler from dropping the read whose cost is measured.
        benchmark::DoNotOptimize(levels);
    }

private:
    CMixerModel& model_;
};

// The raw pointers are handed out before ownership moves into the model, and they stay valid only
// while the returned model lives; the model's messages go to stderr.
std::unique_ptr<CWssMixer> MakeModel(const MeterPresenting** mixer, DrivenWindow** window = nullptr)
{
    auto ownMixer = std::make_unique<MeterPresenting>(*g_system, g_meterId);
    auto ownWindow = std::make_unique<DrivenWindow>();
    *mixer = ownMixer.get();
    if (window) {
        *window = ownWindow.get();
    }
    return std::make_unique<CWssMixer>(std::move(ownMixer), std::move(ownWindow),
                                       std::make_unique<StreamMessages>(stderr));
}

// ---- Snapshot ----

struct SnapshotCounts {
    // Filled anew by each BareSnapshot::Run, so they describe the last snapshot; BM_BareSnapshot
    // reports them as counters.
    uint32_t lines = 0;
    uint32_t controls = 0;
};

bool IsNotAvailable(const MIXERLINEA& line)
{
    // The comparison is bounded by the field's size, so an unterminated name is not read past its
    // end. It matches only a name that is exactly "NA"; such a line is left out together with its
    // controls.
    return std::strncmp(line.szShortName, "NA", sizeof line.szShortName) == 0;
}

// The calls of the model's snapshot, made directly, into buffers kept between runs.
class BareSnapshot {
public:
    // Holds the mixer by reference, so the mixer must outlive the snapshot.
    explicit BareSnapshot(IMixerInterface& mixer) : mixer_(mixer) {}

    // Returns false without opening when the device is not found, and without closing when Open
    // fails; the counts restart from zero on each run.
    bool Run(SnapshotCounts* counts)
    {
        *counts = SnapshotCounts{};
        MIXERCAPSA caps{};
        uint32_t device = 0;
        if (!Find(&caps, &device) || mixer_.Open(device, 0, &handle_) != kMixerOk) {
            return false;
        }
        // A destination that fails to read or is "NA" has its sources skipped as well.
        for (uint32_t d = 0; d < caps.cDestinations; ++d) {
            MIXERLINEA line{};
            if (!ReadLine(&line, d, 0, kGetLineInfoDestination, counts)) {
                continue;
            }
            // Saved before the source loop because ReadLine reuses line for each source and
            // overwrites cConnections.
            const uint32_t sources = line.cConnections;
            for (uint32_t s = 0; s < sources; ++s) {
                ReadLine(&line, d, s, kGetLineInfoSource, counts);
            }
        }
        // The result of Close is ignored; a run counts as done once the device opened.
        mixer_.Close(handle_);
        return true;
    }

private:
    // Takes the first device whose name matches exactly. The loop returns at once on a match, so
    // caps still holds that device's caps, whose cDestinations Run then uses.
    bool Find(MIXERCAPSA* caps, uint32_t* device)
    {
        const uint32_t count = mixer_.GetNumDevs();
        for (uint32_t i = 0; i < count; ++i) {
            if (mixer_.GetDevCaps(i, caps) == kMixerOk &&
                std::strncmp(caps->szPname, kDeviceName, sizeof caps->szPname) == 0) {
                *device = i;
                return true;
            }
        }
        return false;
    }

    bool ReadLine(MIXERLINEA* line, uint32_t destination, uint32_t source, uint32_t query, SnapshotCounts* counts)
    {
        // All three inputs are set on every call because the same record is reused and the
        // previous query overwrote it.
        line->cbStruct = sizeof *line;
        line->dwDestination = destination;
        line->dwSource = source;
        if (mixer_.GetLineInfo(handle_, line, query) != kMixerOk || IsNotAvailable(*line)) {
            return false;
        }
        // Only lines that were read and are not "NA" are counted, and only they have their
        // controls read.
        ++counts->lines;
        ReadControls(*line, counts);
        return true;
    }

    void ReadControls(const MIXERLINEA& line, SnapshotCounts* counts)
    {
        // A line without controls makes no GetLineControls call.
        if (line.cControls == 0) {
            return;
        }
        // The vectors are kept between runs, so later runs can refill existing capacity instead of
        // allocating inside the timed loop.
        controls_.assign(line.cControls, MIXERCONTROLA{});
        MIXERLINECONTROLSA request{};
        request.cbStruct = sizeof request;
        request.dwLineID = line.dwLineID;
        request.cControls = line.cControls;
        // The element size is sizeof(MIXERCONTROLA), which is also the stride MeterPresenting
        // walks when it rewrites the meter's type.
        request.cbmxctrl = sizeof(MIXERCONTROLA);
        request.pamxctrl = controls_.data();
        if (mixer_.GetLineControls(handle_, &request, kGetLineControlsAll) != kMixerOk) {
            return;
        }
        // Controls are read and counted only when GetLineControls succeeded.
        for (const MIXERCONTROLA& control : controls_) {
            ReadDetails(control, line.cChannels);
            ++counts->controls;
        }
    }

    void ReadDetails(const MIXERCONTROLA& control, uint32_t lineChannels)
    {
        // Example: on a two-channel line, a non-uniform control with the multiple flag and three
        // items needs 2 × 3 = 6 values; a uniform one with four items needs 1 × 4 = 4; a plain
        // uniform control needs 1.
        const uint32_t channels = (control.fdwControl & kControlUniform) ? 1 : lineChannels;
        const uint32_t items = (control.fdwControl & kControlMultiple) ? control.cMultipleItems : 0;
        const uint32_t count = items != 0 ? channels * items : channels;
        values_.assign(count, 0);
        MIXERCONTROLDETAILS details{};
        details.cbStruct = sizeof details;
        details.dwControlID = control.dwControlID;
        details.cChannels = channels;
        details.cMultipleItems = items;
        details.cbDetails = sizeof(uint32_t);
        details.paDetails = values_.data();
        // The value read's result is ignored, so a control whose read fails is still counted.
        mixer_.GetControlDetails(handle_, &details, kDetailsValue);
        // List texts are read only for multiple-item controls. The same details record is reused,
        // with the element size and buffer switched to count text records.
        if (items != 0) {
            texts_.assign(count, MIXERCONTROLDETAILS_LISTTEXTA{});
            details.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXTA);
            details.paDetails = texts_.data();
            mixer_.GetControlDetails(handle_, &details, kDetailsListText);
        }
    }

    IMixerInterface& mixer_;
    MixerHandle handle_ = 0;
    std::vector<MIXERCONTROLA> controls_;
    std::vector<uint32_t> values_;
    std::vector<MIXERCONTROLDETAILS_LISTTEXTA> texts_;
};

void BM_BareSnapshot(benchmark::State& state)
{
    // The mixer is made once, outside the loop, so its call count adds up over all iterations and
    // is divided by them below.
    MeterPresenting mixer(*g_system, g_meterId);
    BareSnapshot snapshot(mixer);
    SnapshotCounts counts;
    for (auto _ : state) {
        // A failed run stops the benchmark with an error rather than timing a partial snapshot.
        if (!snapshot.Run(&counts)) {
            state.SkipWithError("cannot open the mixer device");
            return;
        }
    }
    state.counters["lines"] = counts.lines;
    state.counters["controls"] = counts.controls;
    state.counters["calls"] = double(mixer.Calls()) / double(state.iterations());
}

void BM_ModelSnapshot(benchmark::State& state)
{
    // Summed by hand because each iteration builds a new MeterPresenting whose count starts from
    // zero.
    uint64_t calls = 0;
    for (auto _ : state) {
        const MeterPresenting* mixer = nullptr;
        {
            // A fresh model per iteration, so the timed work includes building it, its Open and
            // its destruction at the end of the block.
            const std::unique_ptr<CWssMixer> model = MakeModel(&mixer);
            if (!model->Open(kDeviceName, 0, 0)) {
                state.SkipWithError("the model cannot open the mixer device");
                return;
            }
            // Calls() is read while the model still lives, before it is destroyed at the block's
            // end, so one call is added for the Close that follows.
            calls += mixer->Calls() + 1;  // and its Close
        }
    }
    state.counters["calls"] = double(calls) / double(state.iterations());
}

// ---- Idle with one meter watched ----

double ProgramCpuSeconds()
{
    // CPU time of the whole process, all its threads included, in seconds.
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Fires `tick` (if any) every meter period for kIdleRun of real time and sets the
// CPU milliseconds per second of this program and of the card host as counters.
void MeasureIdle(benchmark::State& state, const std::function<void()>& tick, const MeterPresenting* mixer)
{
    using Clock = std::chrono::steady_clock;
    // The start time and both CPU readings are taken together before the first tick; the
    // differences are later divided by the real time elapsed.
    const Clock::time_point start = Clock::now();
    const double program = ProgramCpuSeconds();
    const double host = g_cardHost->CpuSeconds();
    const uint64_t calls = mixer ? mixer->Calls() : 0;
    // The loop sleeps to absolute deadlines. The first tick falls one period after start and the
    // last at or before start + kIdleRun, so 3 s at 50 ms gives 60 ticks, and a slow tick delays
    // only itself, not the later ones.
    for (Clock::time_point next = start + kMeterPeriod; next <= start + kIdleRun; next += kMeterPeriod) {
        std::this_thread::sleep_until(next);
        if (tick) {
            tick();
        }
    }
    // Real elapsed time can exceed kIdleRun by the last tick's cost; dividing by it gives rates
    // per second actually spent.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["program_ms_per_s"] = (ProgramCpuSeconds() - program) * 1000.0 / seconds;
    state.counters["host_ms_per_s"] = (g_cardHost->CpuSeconds() - host) * 1000.0 / seconds;
    // Without a mixer the call rate is zero.
    state.counters["calls_per_s"] = double((mixer ? mixer->Calls() : 0) - calls) / seconds;
}

void BM_IdleNothingPolled(benchmark::State& state)
{
    for (auto _ : state) {
        // With no tick this measures both processes at rest, the baseline row of the table.
        MeasureIdle(state, nullptr, nullptr);
    }
}

void BM_IdleBareMeterPoll(benchmark::State& state)
{
    MeterPresenting mixer(*g_system, g_meterId);
    MixerHandle handle = 0;
    // Opens device 0, the same device FindMeterControl searched.
    if (mixer.Open(0, 0, &handle) != kMixerOk) {
        state.SkipWithError("cannot open the mixer device");
        return;
    }
    uint32_t levels[8] = {};
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = g_meterId;
    details.cChannels = g_meterChannels;
    details.cbDetails = sizeof(uint32_t);
    // The request is built once. Each tick reads g_meterChannels values of the meter control, with
    // no list items, into levels.
    details.paDetails = levels;
    for (auto _ : state) {
        MeasureIdle(state, [&] {
            // One read through the card host per tick; its result is ignored.
            mixer.GetControlDetails(handle, &details, kDetailsValue);
            benchmark::DoNotOptimize(levels);
        }, &mixer);
    }
    mixer.Close(handle);
}

void BM_IdleModelMeterWatched(benchmark::State& state)
{
    const MeterPresenting* mixer = nullptr;
    DrivenWindow* window = nullptr;
    // The window and mixer stay owned by the model, which lives until this function returns.
    const std::unique_ptr<CWssMixer> model = MakeModel(&mixer, &window);
    MeterReader reader(*model);
    // Skips unless the model opened the device, accepted the observer on the meter control and
    // started its timer; without the timer the ticks would reach nothing.
    if (!model->Open(kDeviceName, 0, 0) || !model->AddObserver(g_meterId, &reader) || !window->TimerRunning()) {
        state.SkipWithError("the model does not watch the meter");
        return;
    }
    for (auto _ : state) {
        // Each tick fires the model's meter timer, which calls MeterReader, which then reads the
        // level.
        MeasureIdle(state, [window] { window->Tick(); }, mixer);
    }
    // Unregisters before the reader is destroyed; the reader was declared after the model, so it
    // goes out of scope first.
    model->RemoveObserver(g_meterId, &reader);
}

constexpr int kRepetitions = 5;

// Real time is reported because part of the work runs in the card host process, which this
// process's CPU time would miss. Only aggregates are shown, and RatioReporter keeps their medians.
BENCHMARK(BM_BareSnapshot)->UseRealTime()->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_ModelSnapshot)->UseRealTime()->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
// One iteration each, since one MeasureIdle call already spans kIdleRun; three repetitions give
// the medians the table prints.
BENCHMARK(BM_IdleNothingPolled)->Iterations(1)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_IdleBareMeterPoll)->Iterations(1)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_IdleModelMeterWatched)->Iterations(1)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(true);

// Keeps the medians so that the ratios can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The normal console output is kept, and the medians are stored afterwards.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.aggregate_name != "median") {
                continue;
            }
            // Keyed by function name, which is what PrintRatios looks up.
            Median& median = medians_[run.run_name.function_name];
            // Real time in the run's reported unit; both snapshot benchmarks use the same unit, so
            // their ratio has no unit.
            median.time = run.GetAdjustedRealTime();
            for (const auto& [name, counter] : run.counters) {
                median.counters[name] = counter.value;
            }
        }
    }
    // Zero stands for a benchmark that did not report, such as one left out by a filter.
    double Time(const std::string& name) const
    {
        const auto it = medians_.find(name);
        return it == medians_.end() ? 0.0 : it->second.time;
    }
    double Counter(const std::string& name, const std::string& counter) const
    {
        const auto it = medians_.find(name);
        if (it == medians_.end()) {
            return 0.0;
        }
        const auto value = it->second.counters.find(counter);
        return value == it->second.counters.end() ? 0.0 : value->second;
    }

private:
    struct Median {
        double time = 0.0;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Median> medians_;
};

double Ratio(double value, double base)
{
    // Zero when the base is missing or zero, instead of dividing by it.
    return base > 0 ? value / base : 0.0;
}

void PrintRatios(const RatioReporter& reporter)
{
    const double bare = reporter.Time("BM_BareSnapshot");
    const double model = reporter.Time("BM_ModelSnapshot");
    // The snapshot line is printed only when both snapshot benchmarks reported.
    if (bare > 0 && model > 0) {
        std::printf("snapshot of \"%s\" (%.0f lines, %.0f controls; calls: model %.0f, bare %.0f), "
                    "model / bare mixer-interface loop (medians): %.2fx\n",
                    kDeviceName, reporter.Counter("BM_BareSnapshot", "lines"),
                    reporter.Counter("BM_BareSnapshot", "controls"), reporter.Counter("BM_ModelSnapshot", "calls"),
                    reporter.Counter("BM_BareSnapshot", "calls"), Ratio(model, bare));
    }
    const char* const runs[] = {"BM_IdleNothingPolled", "BM_IdleBareMeterPoll", "BM_IdleModelMeterWatched"};
    // The table needs both meter runs; if the nothing-polled run was left out, its row still
    // prints zeros.
    if (reporter.Counter(runs[1], "host_ms_per_s") <= 0 || reporter.Counter(runs[2], "host_ms_per_s") <= 0) {
        return;
    }
    std::printf("idle, one meter polled every %u ms, CPU ms per second (medians):\n", CWssMixer::kMeterPeriodMs);
    std::printf("  %-26s %10s %10s %10s\n", "", "program", "card host", "calls/s");
    const char* const labels[] = {"nothing polled", "bare meter loop", "model, meter watched"};
    for (int i = 0; i < 3; ++i) {
        std::printf("  %-26s %10.3f %10.3f %10.1f\n", labels[i], reporter.Counter(runs[i], "program_ms_per_s"),
                    reporter.Counter(runs[i], "host_ms_per_s"), reporter.Counter(runs[i], "calls_per_s"));
    }
    // Only the model is compared with the bare loop; the nothing-polled row is context and enters
    // no ratio.
    std::printf("  %-26s %9.2fx %9.2fx\n", "model / bare",
                Ratio(reporter.Counter(runs[2], "program_ms_per_s"), reporter.Counter(runs[1], "program_ms_per_s")),
                Ratio(reporter.Counter(runs[2], "host_ms_per_s"), reporter.Counter(runs[1], "host_ms_per_s")));
}

// Finds the control that the benchmark presents as a meter.
bool FindMeterControl(krv5mixer::MixerSystem& system, std::string* error)
{
    // Queries the backend directly, not through the mixer interface, and looks only at device 0,
    // destination 0 and that destination's sources.
    krv5mixer::MixerDevice* device = system.Device(0);
    if (!device) {
        *error = "no mixer device on the card host: " + system.EnumerationError();
        return false;
    }
    krv5mixer::LineInfo destination;
    if (device->Destination(0, &destination) != krv5mixer::MixerResult::Ok) {
        *error = "the mixer device has no destination 0";
        return false;
    }
    for (uint32_t s = 0; s < destination.connections; ++s) {
        krv5mixer::LineInfo line;
        // Sources that fail to read or have another short name are skipped.
        if (device->Source(0, s, &line) != krv5mixer::MixerResult::Ok || line.shortName != kMeterLine) {
            continue;
        }
        // The first volume control of the first matching line is taken.
        for (uint32_t id : line.controls) {
            krv5mixer::ControlInfo control;
            if (device->Control(id, &control) == krv5mixer::MixerResult::Ok &&
                control.type == krv5mixer::kControlTypeVolume) {
                g_meterId = id;
                g_meterChannels = (control.flags & kControlUniform) ? 1 : line.channels;
                return true;
            }
        }
    }
    *error = std::string("no \"") + kMeterLine + "\" line with a volume control on the mixer device";
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        // Prints this program's usage and carries on, so benchmark::Initialize can then deal with
        // the same flag and the library's options.
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: krv5_bench_mixer_model [BENCHMARK OPTIONS]\n"
                        "Starts a krv5-card of its own ($KRV5_CARD_HOST, else the one of this build) and\n"
                        "prints the mixer model's snapshot time and idle meter-poll CPU as ratios to a\n"
                        "bare mixer-interface loop making the same calls.\n\n");
        }
    }
    benchmark::Initialize(&argc, argv);
    // Any argument left after the library took its flags ends the program with status 2.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    // The environment variable, when set, overrides the card host path built into this program.
    const char* program = std::getenv("KRV5_CARD_HOST");
    CardHostProcess cardHost;
    std::string error;
    if (!cardHost.Start(program ? program : KRV5_CARD_HOST_PATH, &error)) {
        std::fprintf(stderr, "krv5_bench_mixer_model: %s\n", error.c_str());
        return 1;
    }
    // The backend reaches the card host through its address; both live on main's stack for the
    // whole run.
    krv5mixer::MixerSystem system(std::make_unique<krv5mixer::TransportCards>(cardHost.Address()));
    if (!FindMeterControl(system, &error)) {
        std::fprintf(stderr, "krv5_bench_mixer_model: %s\n", error.c_str());
        return 1;
    }
    // The globals are set only after both checks passed and before any benchmark runs.
    g_cardHost = &cardHost;
    g_system = &system;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Printed after the whole run, from the medians gathered during it.
    PrintRatios(reporter);
    return 0;
}

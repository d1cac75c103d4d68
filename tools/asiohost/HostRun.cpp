/*
 * Drives one asiohost invocation. RunHost starts COM, lists or chooses a driver, loads it, and
 * checks any requested block size against the driver's limits, then hands streaming to Streamer
 * and prints the report. Streamer runs the session repeatedly, restarting with the driver's
 * preferred size after each reset request until enough frames have streamed, a stall occurs, or
 * the reset limit is reached. With --verify it also sets the card's ADC to a pattern and, for each
 * run, collects the DAC output into a DacCheck judged against that run's switch count. The exit
 * status is kExitLoss when the report shows loss.
 */
#include "tools/asiohost/HostRun.h"

#include "tools/asiohost/CardProbe.h"
#include "tools/asiohost/Errors.h"
#include "tools/asiohost/Report.h"
#include "tools/asiohost/StreamSession.h"
#include "tools/krv5ctl/CommandLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

namespace asiohost {

namespace {

constexpr uint32_t kWaitMs = 50;
constexpr uint32_t kPatternFrames = 4801;  // no block size divides it, so blocks start all over the pattern

class ComApartment {
public:
    ComApartment()
    {
        if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
            throw Failure("COM does not start in this process");
        }
    }
    // The destructor runs only when CoInitializeEx succeeded, because a constructor that throws
    // never reaches it.
    ~ComApartment() { CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

transport::CardAddress CardHostAddress()
{
    std::string error;
    const transport::CardAddress address = transport::CardAddressFromEnvironment(&error);
    if (!error.empty()) {
        throw UsageError(error);
    }
    return address;
}

// A driver that will not start usually means no card: say whether the card host answers.
std::unique_ptr<LoadedDriver> LoadDriver(const DriverEntry& entry)
{
    try {
        return std::make_unique<LoadedDriver>(entry);
    } catch (const Failure& failure) {
        // The card host is probed only after the driver fails to load; if the host answers, the
        // original Failure is rethrown unchanged.
        std::string error;
        const transport::CardAddress address = CardHostAddress();
        if (!transport::ControlClient::Connect(address, &error)) {
            throw Failure(std::string(failure.what()) + "; no card host answers at " + address.ToString() +
                          " (start krv5-card, or set KRV5_CARD)");
        }
        throw;
    }
}

class Streamer {
public:
    Streamer(const Options& options, LoadedDriver& driver, Report* report)
        : options_(options), driver_(driver), report_(*report), tone_(report->rate),
          pattern_(kPatternFrames), inputCheck_(pattern_)
    {
        // The ADC input is set before the session is built, so the pattern is in place when
        // streaming starts.
        if (options.verify) {
            probe_ = std::make_unique<CardProbe>(CardHostAddress());
            probe_->FeedAdc(pattern_);
        }
        session_ = std::make_unique<StreamSession>(driver, options.timeInfo, report->facts.inputs,
                                                   report->facts.outputs, tone_,
                                                   options.verify ? &inputCheck_ : nullptr);
    }

    void Stream()
    {
        // For example, 2.5 seconds at 48000 Hz gives 120000 frames.
        const uint64_t wanted = static_cast<uint64_t>(std::ceil(options_.seconds * report_.rate));
        uint64_t done = 0;
        uint32_t block = options_.block.value_or(static_cast<uint32_t>(report_.facts.preferredSize));
        while (true) {
            // The frames still wanted never go below zero, even when done has passed wanted.
            const StreamSession::Event event = RunOnce(block, wanted - std::min(wanted, done));
            // Each switch counts one block of frames; for example, 500 switches of 256 frames add
            // 128000.
            done += report_.runs.back().switches * block;
            if (event == StreamSession::Event::Stalled) {
                report_.endedBy = "stall";
                break;
            }
            // Any event other than a reset ends streaming, and so does a reset that comes after
            // enough frames have streamed.
            if (event != StreamSession::Event::Reset || done >= wanted) {
                break;
            }
            if (options_.resetLimit && report_.resets >= *options_.resetLimit) {
                report_.endedBy = "reset-limit";
                std::fprintf(stderr, "asiohost: reset request after %u resets; ending as --reset-limit says\n",
                             report_.resets);
                break;
            }
            ++report_.resets;
            // After a reset the driver's preferred size is asked for again, replacing any --block
            // value.
            block = PreferredSize();
            std::fprintf(stderr, "asiohost: reset request: restarting with block %u\n", block);
        }
        report_.messages = session_->Messages();
    }

private:
    uint32_t PreferredSize() const
    {
        long min = 0, max = 0, preferred = 0, granularity = 0;
        driver_.Check(driver_->getBufferSize(&min, &max, &preferred, &granularity), "getBufferSize");
        if (preferred <= 0) {
            throw Failure("the driver's preferred buffer size is " + std::to_string(preferred));
        }
        return static_cast<uint32_t>(preferred);
    }

    StreamSession::Event RunOnce(uint32_t block, uint64_t frames)
    {
        std::optional<DacCheck> dac;
        if (probe_) {
            // Output played before this run is dropped, so the new DacCheck sees only this run's
            // DAC output.
            probe_->DropDacOutput();
            dac.emplace(tone_, static_cast<unsigned>(report_.facts.outputs), block);
        }
        session_->ClearReset();
        session_->Start(block, frames, report_.rate);
        std::fprintf(stderr, "asiohost: streaming, block %u at %.0f Hz\n", block, report_.rate);
        StreamSession::Event event = StreamSession::Event::None;
        uint64_t shown = 0;
        // DAC output is pulled after every wait so the card host's capture is drained as the run
        // goes.
        while (event == StreamSession::Event::None) {
            event = session_->Wait(kWaitMs);
            if (dac) {
                probe_->TakeDacOutput(&*dac);
            }
            const uint64_t switches = session_->Switches();
            // A progress line appears at most once per second of streamed audio; for example, at
            // 48000 Hz with block 480, once every further 100 switches.
            if ((switches * block) / static_cast<uint64_t>(report_.rate) > shown) {
                shown = (switches * block) / static_cast<uint64_t>(report_.rate);
                std::fprintf(stderr, "asiohost: %llu switches\n", static_cast<unsigned long long>(switches));
            }
        }
        report_.runs.push_back(session_->Stop());
        if (dac) {
            // After Stop, captured output is drained until an empty block, so the check sees
            // everything played up to the stop.
            while (probe_->TakeDacOutput(&*dac)) {
            }
            report_.checks.push_back(Check(*dac, report_.runs.back()));
        }
        return event;
    }

    // Judged in the card's time: the blocks the switches handed over must have
    // played in order, whatever the DAC played before the first or after the last.
    RunCheck Check(const DacCheck& dac, const RunResult& run)
    {
        RunCheck check;
        check.dacFrames = dac.PlayedFrames();
        check.toneFrames = dac.ToneFrames();
        const DacCheck::Loss lost = dac.Lost(run.switches);
        check.cardMissed = lost.periods;
        check.cardOld = lost.old;
        check.cardForeign = lost.foreign;
        check.cardSkipped = lost.skipped;
        // The same inputCheck_ serves every run, since it is built once with the Streamer.
        check.inputBlocksBroken = inputCheck_.BrokenBlocks();
        check.dacProblem = dac.Problem(run.switches);
        check.inputProblem = inputCheck_.Problem();
        report_.inputSamplesChecked += inputCheck_.CheckedSamples();
        return check;
    }

    const Options& options_;
    LoadedDriver& driver_;
    Report& report_;
    ToneSignal tone_;
    InputPattern pattern_;
    InputCheck inputCheck_;
    std::unique_ptr<CardProbe> probe_;
    std::unique_ptr<StreamSession> session_;
};

} // namespace

int RunHost(const Options& options)
{
    if (options.verify) {
        // The call timeout is applied only with --verify, before any card host connection is made.
        krv5ctl::ApplyCallTimeout(options.timeoutMs);
    }
    const ComApartment com;
    const std::vector<DriverEntry> entries = ListDrivers();
    if (options.list) {
        PrintDriverList(entries, options.json);
        return 0;
    }
    Report report;
    report.entry = ChooseDriver(entries, options.driver ? &*options.driver : nullptr);
    report.timeInfo = options.timeInfo;
    report.verified = options.verify;
    const std::unique_ptr<LoadedDriver> driver = LoadDriver(report.entry);
    driver->UseRate(options.rate);
    report.facts = driver->Facts();
    // A driver that reports a rate of zero or less falls back to the requested rate.
    report.rate = report.facts.sampleRate > 0.0 ? report.facts.sampleRate : options.rate;
    if (!options.json) {
        PrintFacts(report.entry, report.facts);
    }
    // Only an explicit --block is range-checked; the driver's preferred size is used as given.
    if (options.block && (static_cast<long>(*options.block) < report.facts.minSize ||
                          static_cast<long>(*options.block) > report.facts.maxSize)) {
        throw UsageError("--block " + std::to_string(*options.block) + " is outside the driver's sizes (" +
                         std::to_string(report.facts.minSize) + " to " + std::to_string(report.facts.maxSize) + ")");
    }
    Streamer(options, *driver, &report).Stream();
    PrintReport(report, options.json);
    return report.Lost() ? kExitLoss : 0;
}

} // namespace asiohost

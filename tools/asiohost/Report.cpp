/*
 * Turns the runs of one invocation, and the card checks of those runs that were verified, into a
 * text report or a single JSON object on stdout. Totals are sums over all runs. Missed uses the
 * card's count for each run that has a check and the driver's sample position count for the rest.
 * Problems builds the sentences that PrintReport lists and whose presence sets the JSON "loss"
 * flag. Lateness percentiles and CPU per period pool the switches of every run.
 */
#include "tools/asiohost/Report.h"

#include "tools/krv5ctl/JsonObject.h"

#include <algorithm>
#include <cstdio>

namespace asiohost {

using krv5ctl::JsonArray;
using krv5ctl::JsonObject;
using krv5ctl::JsonQuote;

namespace {

struct Spread {
    double p50 = 0.0;
    double p99 = 0.0;
    double max = 0.0;
};

// Pools every run's lateness and picks by index floor(fraction * n), clamped to the last element.
// With 10 values, p50 is element 5 and p99 is element 9, the same as max. With 200 values, p99 is
// element 198.
Spread Lateness(const std::vector<RunResult>& runs)
{
    std::vector<double> all;
    for (const RunResult& run : runs) {
        all.insert(all.end(), run.lateness.begin(), run.lateness.end());
    }
    // With no switches recorded, all three figures are 0.
    if (all.empty()) {
        return {};
    }
    std::sort(all.begin(), all.end());
    const auto at = [&](double fraction) {
        return all[std::min(all.size() - 1, static_cast<size_t>(fraction * static_cast<double>(all.size())))];
    };
    return {at(0.50), at(0.99), all.back()};
}

std::string Number(double value)
{
    char text[32];
    // Six significant digits: 48000 prints "48000" and 0.0001234567 prints "0.000123457". The same
    // text goes raw into JSON as a number.
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

double CpuPerPeriod(const std::vector<RunResult>& runs)
{
    double cpu = 0.0;
    uint64_t switches = 0;
    for (const RunResult& run : runs) {
        cpu += run.cpuSeconds;
        switches += run.switches;
    }
    // CPU time divided by switches over all runs; with no switches it is 0 rather than a division
    // by zero.
    return switches == 0 ? 0.0 : cpu / static_cast<double>(switches);
}

std::string ChannelJson(const ChannelDescription& channel)
{
    return JsonObject()
        .AddNumber("channel", channel.channel)
        .AddRaw("input", channel.input ? "true" : "false")
        .AddRaw("active", channel.active ? "true" : "false")
        .AddNumber("group", channel.group)
        .AddNumber("type", channel.type)
        .AddString("name", channel.name)
        .Text();
}

std::string FactsJson(const DriverEntry& entry, const DriverFacts& facts)
{
    std::vector<std::string> channels;
    for (const ChannelDescription& channel : facts.channels) {
        channels.push_back(ChannelJson(channel));
    }
    std::vector<std::string> clocks;
    for (const std::string& clock : facts.clockSources) {
        // Each element goes into JsonArray as finished JSON text, like the channel objects, so
        // names are quoted here.
        clocks.push_back(JsonQuote(clock));
    }
    return JsonObject()
        .AddString("entry", entry.name)
        .AddString("clsid", entry.clsidText)
        .AddString("description", entry.description)
        .AddString("name", facts.name)
        .AddNumber("version", facts.version)
        .AddNumber("inputs", facts.inputs)
        .AddNumber("outputs", facts.outputs)
        .AddRaw("channels", JsonArray(channels))
        .AddRaw("buffer_size", JsonObject()
                                   .AddNumber("min", facts.minSize)
                                   .AddNumber("max", facts.maxSize)
                                   .AddNumber("preferred", facts.preferredSize)
                                   .AddNumber("granularity", facts.granularity)
                                   .Text())
        .AddRaw("sample_rate", Number(facts.sampleRate))
        .AddRaw("latency", JsonObject()
                               .AddNumber("input", facts.inputLatency)
                               .AddNumber("output", facts.outputLatency)
                               .Text())
        .AddRaw("clock_sources", JsonArray(clocks))
        .Text();
}

std::string RunJson(const RunResult& run, const RunCheck* check)
{
    JsonObject object;
    object.AddNumber("block", run.block)
        .AddNumber("switches", static_cast<long long>(run.switches))
        .AddNumber("missed", static_cast<long long>(run.missed))
        .AddNumber("repeated", static_cast<long long>(run.repeated))
        .AddNumber("switches_after_stop", static_cast<long long>(run.switchesAfterStop))
        .AddRaw("seconds", Number(run.streamSeconds))
        .AddRaw("cpu_seconds", Number(run.cpuSeconds));
    // A null check means the run was not verified, and the card fields are left out of its object.
    if (check != nullptr) {
        object.AddNumber("dac_frames", static_cast<long long>(check->dacFrames))
            .AddNumber("tone_frames", static_cast<long long>(check->toneFrames))
            .AddNumber("card_missed", static_cast<long long>(check->cardMissed))
            .AddNumber("card_old_blocks", static_cast<long long>(check->cardOld))
            .AddNumber("card_foreign_periods", static_cast<long long>(check->cardForeign))
            .AddNumber("card_skipped_blocks", static_cast<long long>(check->cardSkipped))
            .AddNumber("input_blocks_broken", static_cast<long long>(check->inputBlocksBroken))
            .AddString("dac_problem", check->dacProblem)
            .AddString("input_problem", check->inputProblem);
    }
    return object.Text();
}

void PrintRunText(size_t number, const RunResult& run, const RunCheck* check)
{
    std::printf("run %zu: block %u, %llu switches in %.2f s, %llu missed, %llu repeated", number, run.block,
                static_cast<unsigned long long>(run.switches), run.streamSeconds,
                static_cast<unsigned long long>(run.missed), static_cast<unsigned long long>(run.repeated));
    // Only shown when some switch came after stop.
    if (run.switchesAfterStop > 0) {
        std::printf(", %llu switches after stop", static_cast<unsigned long long>(run.switchesAfterStop));
    }
    std::printf("\n");
    if (check != nullptr) {
        std::printf("  card: DAC played %llu frames, %llu of them the tones in order; %llu periods lost "
                    "(%llu old blocks again, %llu of something else, %llu blocks skipped)\n",
                    static_cast<unsigned long long>(check->dacFrames),
                    static_cast<unsigned long long>(check->toneFrames),
                    static_cast<unsigned long long>(check->cardMissed),
                    static_cast<unsigned long long>(check->cardOld),
                    static_cast<unsigned long long>(check->cardForeign),
                    static_cast<unsigned long long>(check->cardSkipped));
        std::printf("  DAC: %s\n", check->dacProblem.empty() ? "every tone whole in its own channel" : check->dacProblem.c_str());
        std::printf("  inputs: %s\n",
                    check->inputProblem.empty() ? "equal to the fed pattern" : check->inputProblem.c_str());
    }
}

} // namespace

uint64_t Report::Switches() const
{
    uint64_t total = 0;
    for (const RunResult& run : runs) {
        total += run.switches;
    }
    return total;
}

uint64_t Report::Missed() const
{
    uint64_t total = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        // checks may be shorter than runs. A run with a check counts the card's lost periods; one
        // without counts the driver's position misses.
        total += i < checks.size() ? checks[i].cardMissed : runs[i].missed;
    }
    return total;
}

uint64_t Report::PositionMissed() const
{
    uint64_t total = 0;
    for (const RunResult& run : runs) {
        total += run.missed;
    }
    return total;
}

uint64_t Report::Repeated() const
{
    uint64_t total = 0;
    for (const RunResult& run : runs) {
        total += run.repeated;
    }
    return total;
}

std::vector<std::string> Report::Problems() const
{
    std::vector<std::string> problems;
    // Problems always use the position counts, even when verified, so the "missed" total printed
    // may differ from this sentence.
    if (PositionMissed() > 0) {
        problems.push_back(std::to_string(PositionMissed()) + " periods missed by the driver's sample position");
    }
    if (Repeated() > 0) {
        problems.push_back(std::to_string(Repeated()) + " periods repeated by the driver's sample position");
    }
    // endedBy is matched as text; only "stall" adds a problem of its own.
    if (endedBy == "stall") {
        problems.push_back("the buffer switches stopped coming");
    }
    // Runs are numbered from 1, as in PrintRunText.
    for (size_t i = 0; i < checks.size(); ++i) {
        const std::string run = "run " + std::to_string(i + 1) + ": ";
        if (!checks[i].dacProblem.empty()) {
            problems.push_back(run + checks[i].dacProblem);
        }
        if (!checks[i].inputProblem.empty()) {
            problems.push_back(run + checks[i].inputProblem);
        }
    }
    return problems;
}

void PrintDriverList(const std::vector<DriverEntry>& entries, bool json)
{
    if (json) {
        std::vector<std::string> items;
        for (const DriverEntry& entry : entries) {
            items.push_back(JsonObject()
                                .AddString("name", entry.name)
                                .AddString("clsid", entry.clsidText)
                                .AddString("description", entry.description)
                                .AddString("problem", entry.problem)
                                .Text());
        }
        // The list is wrapped in an object under "drivers", so an empty registry still prints one
        // object.
        std::printf("%s\n", JsonObject().AddRaw("drivers", JsonArray(items)).Text().c_str());
        return;
    }
    // The note is printed and the loop below then does nothing.
    if (entries.empty()) {
        std::printf("no ASIO drivers registered\n");
    }
    for (const DriverEntry& entry : entries) {
        // The temporary string lives until the end of the full expression, so its c_str stays
        // valid through printf.
        std::printf("%s\t%s\t%s%s\n", entry.name.c_str(), entry.clsidText.c_str(), entry.description.c_str(),
                    entry.problem.empty() ? "" : ("\t(" + entry.problem + ")").c_str());
    }
}

void PrintFacts(const DriverEntry& entry, const DriverFacts& facts)
{
    std::printf("driver: %s, version %ld (entry '%s', %s)\n", facts.name.c_str(), facts.version, entry.name.c_str(),
                entry.clsidText.c_str());
    std::printf("channels: %ld in, %ld out\n", facts.inputs, facts.outputs);
    for (const ChannelDescription& channel : facts.channels) {
        std::printf("  %s %ld: \"%s\" (group %ld, type %ld%s)\n", channel.input ? "in " : "out", channel.channel,
                    channel.name.c_str(), channel.group, channel.type, channel.active ? ", active" : "");
    }
    std::printf("buffer sizes: min %ld, max %ld, preferred %ld, granularity %ld\n", facts.minSize, facts.maxSize,
                facts.preferredSize, facts.granularity);
    std::printf("sample rate: %s Hz\n", Number(facts.sampleRate).c_str());
    std::printf("latencies: input %ld, output %ld samples\n", facts.inputLatency, facts.outputLatency);
    for (const std::string& clock : facts.clockSources) {
        std::printf("clock source: %s\n", clock.c_str());
    }
}

void PrintReport(const Report& report, bool json)
{
    const Spread late = Lateness(report.runs);
    const double cpu = CpuPerPeriod(report.runs);
    // The period in seconds uses the last run's block, as block sizes can change between runs
    // after resets. For example, block 256 at 48000 Hz gives about 0.00533 s; 0.0005 s of CPU per
    // switch is then a fraction of 0.09375.
    const double period = report.runs.empty() || report.rate <= 0.0
                              ? 0.0
                              : static_cast<double>(report.runs.back().block) / report.rate;
    const std::vector<std::string> problems = report.Problems();
    if (json) {
        std::vector<std::string> runs;
        for (size_t i = 0; i < report.runs.size(); ++i) {
            runs.push_back(RunJson(report.runs[i], i < report.checks.size() ? &report.checks[i] : nullptr));
        }
        // Converted to long long for AddNumbers.
        std::vector<long long> resetTimes(report.messages.resetTimesMs.begin(), report.messages.resetTimesMs.end());
        std::vector<std::string> quoted;
        for (const std::string& problem : problems) {
            quoted.push_back(JsonQuote(problem));
        }
        std::printf("%s\n", JsonObject()
                                .AddRaw("driver", FactsJson(report.entry, report.facts))
                                .AddRaw("time_info", report.timeInfo ? "true" : "false")
                                .AddRaw("rate", Number(report.rate))
                                .AddRaw("verified", report.verified ? "true" : "false")
                                .AddRaw("runs", JsonArray(runs))
                                .AddNumber("switches", static_cast<long long>(report.Switches()))
                                .AddNumber("missed", static_cast<long long>(report.Missed()))
                                .AddNumber("repeated", static_cast<long long>(report.Repeated()))
                                .AddNumber("input_samples_checked", static_cast<long long>(report.inputSamplesChecked))
                                .AddNumber("reset_requests", static_cast<long long>(report.messages.resetRequests))
                                .AddNumbers("reset_request_times_ms", resetTimes)
                                .AddNumber("resets", report.resets)
                                .AddNumber("resync_requests", static_cast<long long>(report.messages.resyncRequests))
                                .AddNumber("latency_changes", static_cast<long long>(report.messages.latencyChanges))
                                .AddString("ended_by", report.endedBy)
                                .AddRaw("lateness", JsonObject()
                                                        .AddRaw("p50", Number(late.p50))
                                                        .AddRaw("p99", Number(late.p99))
                                                        .AddRaw("max", Number(late.max))
                                                        .Text())
                                .AddRaw("cpu_seconds_per_period", Number(cpu))
                                .AddRaw("cpu_fraction_of_period", Number(period > 0.0 ? cpu / period : 0.0))
                                .AddRaw("loss", problems.empty() ? "false" : "true")
                                .AddRaw("problems", JsonArray(quoted))
                                .Text()
                                .c_str());
        return;
    }
    for (size_t i = 0; i < report.runs.size(); ++i) {
        PrintRunText(i + 1, report.runs[i], i < report.checks.size() ? &report.checks[i] : nullptr);
    }
    std::printf("switches: %llu, missed %llu, repeated %llu; reset requests %llu, acted on %u; ended by %s\n",
                static_cast<unsigned long long>(report.Switches()), static_cast<unsigned long long>(report.Missed()),
                static_cast<unsigned long long>(report.Repeated()),
                static_cast<unsigned long long>(report.messages.resetRequests), report.resets,
                report.endedBy.c_str());
    std::printf("lateness (of a period, after the switch before): p50 %s, p99 %s, max %s\n", Number(late.p50).c_str(), Number(late.p99).c_str(),
                Number(late.max).c_str());
    // CPU seconds times 1e6 gives microseconds.
    std::printf("cpu per period: %s us (%s of the period)\n", Number(cpu * 1e6).c_str(),
                Number(period > 0.0 ? cpu / period : 0.0).c_str());
    // "LOSS:" heads the indented problem lines that follow.
    std::printf("%s\n", problems.empty() ? "no loss" : "LOSS:");
    for (const std::string& problem : problems) {
        std::printf("  %s\n", problem.c_str());
    }
}

} // namespace asiohost

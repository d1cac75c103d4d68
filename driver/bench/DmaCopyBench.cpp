// Throughput of CSampleDmaChannel's CopyTo and CopyFrom over a whole 0xC000-byte
// hardware buffer (the miniport's buffer size), against memcpy of the same hardware
// bytes timed alongside it. Prints each copy's throughput as a ratio to memcpy's
// (medians over the repetitions; 1.00x = as fast as memcpy). Times are per batch.
#include "driver/wave/SampleDmaChannel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr ULONG kHardwareBytes = 0xC000;
constexpr int kRepetitions = 9;

struct Layout {
    const char* name;
    USHORT channels;
    USHORT bits;
    UCHAR pairs;
    bool spdif; // the S/PDIF slot has a buffer: playback writes the companion copy
};

// A stereo stream on the multichannel slot normally writes the S/PDIF copy too.
const Layout kPlayLayouts[] = {
    {"16-bit stereo", 2, 16, 1, false},
    {"24-bit stereo", 2, 24, 1, false},
    {"16-bit 6-channel + S/PDIF copy", 6, 16, 3, true},
    {"16-bit stereo + S/PDIF copy", 2, 16, 1, true},
    {"24-bit stereo + S/PDIF copy", 2, 24, 1, true},
};

const Layout kRecordLayouts[] = {
    {"16-bit stereo", 2, 16, 1, false},
    {"24-bit stereo", 2, 24, 1, false},
    {"16-bit mono", 1, 16, 1, false},
};

// A port, the slot's channel with a format, and the S/PDIF slot for the companion copy.
class Rig {
public:
    Rig(const Layout& layout, bool capture)
    {
        PPORT port = nullptr;
        PcNewPort(&port, CLSID_PortWaveCyclic);
        port->QueryInterface(IID_IPortWaveCyclic, reinterpret_cast<PVOID*>(&port_));
        port->Release();
        owner_.hardware = &hardware_;
        hardware_.stereoPairs = layout.pairs;
        if (layout.spdif) {
            spdif_ = NewChannel(SAMPLE_DMA_SPDIF_SLOT, FALSE);
        }
        channel_ = NewChannel(capture ? 2 : SAMPLE_DMA_MULTICHANNEL_SLOT, capture);
        struct {
            KSDATAFORMAT header;
            WAVEFORMATEX wave;
        } format = {};
        format.header.FormatSize = sizeof(KSDATAFORMAT) + sizeof(WAVEFORMATEX);
        format.header.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
        format.wave.nChannels = layout.channels;
        format.wave.wBitsPerSample = layout.bits;
        channel_->SetFormatInfo(capture, &format.header);
        client_.assign(channel_->AllocatedBufferSize(), 0);
        for (size_t i = 0; i < client_.size(); ++i) {
            client_[i] = static_cast<UCHAR>(i * 7);
        }
    }
    ~Rig()
    {
        channel_->Release();
        if (spdif_) {
            spdif_->Release();
        }
        port_->Release();
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    CSampleDmaChannel& Channel() { return *channel_; }
    UCHAR* Client() { return client_.data(); }
    ULONG ClientBytes() const { return ULONG(client_.size()); }

private:
    CSampleDmaChannel* NewChannel(ULONG slot, BOOLEAN capture)
    {
        CSampleDmaChannel* channel = nullptr;
        NewSampleDmaChannel(&channel, nullptr, NonPagedPool);
        channel->Init(&owner_, port_, capture, slot);
        channel->AllocateBuffer(kHardwareBytes, nullptr);
        return channel;
    }

    CHardware hardware_;
    SAMPLE_DMA_OWNER owner_ = {};
    PPORTWAVECYCLIC port_ = nullptr;
    CSampleDmaChannel* spdif_ = nullptr;
    CSampleDmaChannel* channel_ = nullptr;
    std::vector<UCHAR> client_;
};

// Each iteration times a batch of memcpys of the hardware bytes and then a batch
// of copies, back to back: both see the machine at the same speed, which on a
// shared machine drifts more between benchmarks than the copies differ.
constexpr int kBatch = 16;
constexpr char kRatio[] = "memcpy_ratio";

template <class Copy>
void MeasureAgainstMemcpy(benchmark::State& state, Copy copy)
{
    using Clock = std::chrono::steady_clock;
    std::vector<UCHAR> from(kHardwareBytes, 0x5A);
    std::vector<UCHAR> to(kHardwareBytes);
    Clock::duration memcpyTime{};
    Clock::duration copyTime{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            std::memcpy(to.data(), from.data(), kHardwareBytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        const Clock::time_point copied = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            copy();
            benchmark::ClobberMemory();
        }
        const Clock::time_point end = Clock::now();
        memcpyTime += copied - start;
        copyTime += end - copied;
        state.SetIterationTime(std::chrono::duration<double>(end - copied).count());
    }
    state.counters[kRatio] = copyTime.count() ? double(memcpyTime.count()) / double(copyTime.count()) : 0.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * kBatch * kHardwareBytes);
}

void BM_CopyTo(benchmark::State& state, Layout layout)
{
    Rig rig(layout, false);
    CSampleDmaChannel& channel = rig.Channel();
    MeasureAgainstMemcpy(state, [&] { channel.CopyTo(channel.SystemAddress(), rig.Client(), rig.ClientBytes()); });
}

void BM_CopyFrom(benchmark::State& state, Layout layout)
{
    Rig rig(layout, true);
    CSampleDmaChannel& channel = rig.Channel();
    MeasureAgainstMemcpy(state, [&] {
        channel.CopyFrom(rig.Client(), channel.SystemAddress(), rig.ClientBytes());
        benchmark::DoNotOptimize(rig.Client());
    });
}

// Keeps the median ratios so that they can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto ratio = run.counters.find(kRatio);
            if (run.aggregate_name == "median" && ratio != run.counters.end()) {
                medians_[run.run_name.function_name] = ratio->second.value;
            }
        }
    }
    double Median(const std::string& name) const
    {
        const auto it = medians_.find(name);
        return it == medians_.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> medians_;
};

std::string Name(const char* copy, const Layout& layout) { return std::string(copy) + "/" + layout.name; }

} // namespace

int main(int argc, char** argv)
{
    for (const Layout& layout : kPlayLayouts) {
        benchmark::RegisterBenchmark(Name("CopyTo", layout).c_str(), BM_CopyTo, layout)
            ->UseManualTime()
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
    }
    for (const Layout& layout : kRecordLayouts) {
        benchmark::RegisterBenchmark(Name("CopyFrom", layout).c_str(), BM_CopyFrom, layout)
            ->UseManualTime()
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto print = [&](const char* copy, const Layout& layout) {
        const double ratio = reporter.Median(Name(copy, layout));
        if (ratio > 0) {
            std::printf("%-8s %-30s %.2fx memcpy throughput (same 0xC000 hardware bytes)\n", copy, layout.name,
                        ratio);
        }
    };
    for (const Layout& layout : kPlayLayouts) {
        print("CopyTo", layout);
    }
    for (const Layout& layout : kRecordLayouts) {
        print("CopyFrom", layout);
    }
    return 0;
}

// The cost of one get request through KRV5Api and the card host (socket, session,
// I/O manager, driver dispatcher and back), against a bare loopback round trip of
// the same bytes measured in the same run. Prints the ratio of the medians.
#include "api/KRV5Api.h"
#include "cardhost/CardServer.h"
#include "cardhost/CardSystem.h"
#include "cardhost/KernelBackend.h"
#include "platform/kernel/host/Clock.h"
#include "transport/Frame.h"
#include "transport/Socket.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

namespace {

// A request frame and its reply: a frame header and one 20-byte record each way.
constexpr size_t kExchangeBytes = sizeof(transport::FrameHeader) + 20;

// Echoes fixed-size messages back on one connection.
class EchoServer {
public:
    EchoServer()
    {
        std::string error;
        transport::CardAddress any;
        any.port = 0;
        listener_ = transport::Socket::Listen(any, &error);
        thread_ = std::thread([this] {
            transport::Socket peer = listener_.Accept();
            uint8_t buffer[kExchangeBytes];
            while (ReceiveAll(peer, buffer) && peer.SendAll(buffer, sizeof buffer)) {
            }
        });
    }
    ~EchoServer()
    {
        listener_.Interrupt();
        thread_.join();
    }
    transport::CardAddress Address() const
    {
        transport::CardAddress address;
        address.port = listener_.LocalPort();
        return address;
    }
    static bool ReceiveAll(const transport::Socket& socket, uint8_t (&buffer)[kExchangeBytes])
    {
        size_t got = 0;
        while (got < sizeof buffer) {
            const long n = socket.Receive(buffer + got, sizeof buffer - got);
            if (n <= 0) {
                return false;
            }
            got += static_cast<size_t>(n);
        }
        return true;
    }

private:
    transport::Socket listener_;
    std::thread thread_;
};

void BM_BareLoopbackRoundTrip(benchmark::State& state)
{
    EchoServer server;
    std::string error;
    transport::Socket socket = transport::Socket::Connect(server.Address(), &error);
    uint8_t buffer[kExchangeBytes] = {};
    for (auto _ : state) {
        socket.SendAll(buffer, sizeof buffer);
        EchoServer::ReceiveAll(socket, buffer);
    }
    socket.Interrupt();
}

void BM_Krv5ApiGetRoundTrip(benchmark::State& state)
{
    cardhost::CardSystem cards;
    std::vector<cardhost::CardStartResult> results;
    std::string error;
    if (!cards.Start({sim::BoardConfig{}}, &results, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    cardhost::KernelBackend backend(cards);
    cardhost::CardServer server(backend);
    transport::CardAddress any;
    any.port = 0;
    server.Start(any, &error);
    setenv("KRV5_CARD", server.Address().ToString().c_str(), 1);
    {
        CKRv5Api api;
        if (!api.InitializeDriver()) {
            state.SkipWithError("no card");
            return;
        }
        unsigned long rate = 0;
        for (auto _ : state) {
            api.m_pSndHw[0]->GetSetSampleRate(&rate, 0);
            benchmark::DoNotOptimize(rate);
        }
    }
    server.Stop();
}

BENCHMARK(BM_BareLoopbackRoundTrip)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Krv5ApiGetRoundTrip)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps the medians so that the ratio can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.aggregate_name == "median") {
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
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

} // namespace

int main(int argc, char** argv)
{
    // As krv5-card runs: the card's system thread keeps its 250 ms cycle.
    kernel::SetClockMode(kernel::ClockMode::Real);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.Median("BM_BareLoopbackRoundTrip");
    const double api = reporter.Median("BM_Krv5ApiGetRoundTrip");
    if (bare > 0 && api > 0) {
        std::printf("KRV5Api get round trip / bare loopback round trip (medians): %.2fx\n", api / bare);
    }
    return 0;
}

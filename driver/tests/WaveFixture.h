// A started card whose wave miniport tests reach through the adapter, the client
// formats they offer it, and the streams they open on it through NewStream.
#pragma once

#include "driver/tests/CardFixture.h"
#include "driver/wave/MiniportWave.h"
#include "driver/wave/WaveTables.h"

#include <memory>

namespace krv5test {

// A data format with its wave format, plain (82 bytes) or extensible (104), as a
// client sends it.
struct ClientFormat {
    KSDATAFORMAT header;
    WAVEFORMATEXTENSIBLE wave;

    PKSDATAFORMAT Get() { return &header; }
};
static_assert(sizeof(ClientFormat) == 104);

ClientFormat PcmFormat(USHORT channels, USHORT bits, ULONG rate, bool extensible = false);
ClientFormat Ac3Format();

// What NewStream handed back; released with the object.
struct OpenedStream {
    NTSTATUS status = STATUS_UNSUCCESSFUL;
    PMINIPORTWAVECYCLICSTREAM stream = nullptr;
    PDMACHANNEL channel = nullptr;
    PSERVICEGROUP group = nullptr;

    OpenedStream() = default;
    OpenedStream(const OpenedStream&) = delete;
    OpenedStream& operator=(const OpenedStream&) = delete;
    ~OpenedStream();
    // The client's view of the buffer: address of a client byte offset.
    PUCHAR At(ULONG clientOffset) const { return static_cast<PUCHAR>(channel->SystemAddress()) + clientOffset; }
};

// Counts the services of a stream's group (the port's pin would be its member).
class CountingSink final : public IServiceSink {
public:
    STDMETHODIMP_(NTSTATUS) QueryInterface(REFIID, PVOID* object) override
    {
        *object = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP_(void) RequestService() override { ++services; }

    int services = 0;
};

class WaveTest : public CardTest {
protected:
    void SetUp() override;

    CMiniportWave& Miniport();
    std::unique_ptr<OpenedStream> Open(ULONG pin, ClientFormat format);
    // SET of a speaker configuration on the DAC node, as the port hands it over.
    NTSTATUS SetSpeakers(ULONG mask, ULONG valueSize = sizeof(ULONG));
    const PCFILTER_DESCRIPTOR& Description();

    sim::BoardConfig config_;
};

} // namespace krv5test

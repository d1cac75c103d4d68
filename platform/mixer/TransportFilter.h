// The cards of a card host as the mixer backend reaches them over the transport:
// each card's topology filter (found among the host's device interfaces), its
// property requests, its node-change events (one waiting request on a connection
// of its own), the card's 3D-sound setting through the control device, and the
// card host's store of the software mixer's values.
#pragma once

#include "platform/mixer/MixerFilter.h"

#include "transport/CardAddress.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace transport {
class ControlClient;
}

namespace krv5mixer {

class TransportFilter final : public IMixerFilter {
public:
    // Opens the filter at `path` on the card host; cardIndex is the card's place in
    // the control device's card list (filters and cards are started in one order).
    static std::unique_ptr<TransportFilter> Open(const transport::CardAddress& address, const std::string& path,
                                                 size_t cardIndex, std::string* error);
    ~TransportFilter() override;

    bool Describe(FilterDescription* description, std::string* error) override;
    int32_t Property(const void* request, uint32_t requestSize, void* value, uint32_t* valueSize) override;
    void Properties(std::vector<PropertyCall>& calls) override;
    bool Listen(NodeChangeSink sink, std::string* error) override;
    bool ReadThreeDSound(bool* on, std::string* error) override;
    std::unique_ptr<ISoftwareMixer> OpenSoftwareMixer(std::string* error) override;

private:
    TransportFilter(const transport::CardAddress& address, std::string path, size_t cardIndex,
                    std::unique_ptr<transport::ControlClient> client);
    bool DescribePins(uint32_t pinCount, FilterDescription* description, std::string* error);
    bool DescribeTopology(FilterDescription* description, std::string* error);
    void WaitForEvents(NodeChangeSink sink);

    transport::CardAddress address_;
    std::string path_;
    size_t cardIndex_;
    std::unique_ptr<transport::ControlClient> client_;
    std::unique_ptr<transport::ControlClient> events_;
    std::atomic<bool> stopping_{false};
    std::thread eventThread_;
};

// One card's values in the card host's software-mixer store; changes are awaited
// by one waiting request on a connection of its own.
class TransportSoftwareMixer final : public ISoftwareMixer {
public:
    static std::unique_ptr<TransportSoftwareMixer> Open(const transport::CardAddress& address, size_t cardIndex,
                                                        std::string* error);
    ~TransportSoftwareMixer() override;

    bool Load(std::vector<KeptValue>* values, std::string* error) override;
    bool Store(KeptValue* value) override;
    bool Listen(KeptChangeSink sink, std::string* error) override;

private:
    TransportSoftwareMixer(const transport::CardAddress& address, size_t cardIndex,
                           std::unique_ptr<transport::ControlClient> client);
    // The card's values stored after `since`; with wait, pends until there are some.
    // Returns the NTSTATUS.
    int32_t Changes(transport::ControlClient& client, bool wait, std::vector<KeptValue>* values);
    void WaitForChanges(KeptChangeSink sink);

    transport::CardAddress address_;
    uint32_t card_;
    std::unique_ptr<transport::ControlClient> client_;
    std::unique_ptr<transport::ControlClient> events_;
    std::atomic<uint64_t> since_{0};
    std::atomic<bool> stopping_{false};
    std::thread eventThread_;
};

class TransportCards final : public IMixerCards {
public:
    explicit TransportCards(const transport::CardAddress& address) : address_(address) {}
    bool Count(size_t* count, std::string* error) override;
    std::unique_ptr<IMixerFilter> Open(size_t index, std::string* error) override;

private:
    transport::CardAddress address_;
    std::vector<std::string> paths_;
};

} // namespace krv5mixer

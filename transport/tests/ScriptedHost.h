// A stand-in card host for transport tests: accepts one client, logs every frame it
// receives and answers each with what the test's handler returns, or holds it until
// the test answers it.
#pragma once

#include "transport/Frame.h"
#include "transport/Socket.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace transport {

struct HostReply {
    int32_t status = 0;
    uint32_t information = 0;
    std::vector<uint8_t> payload;
};

class ScriptedHost {
public:
    // Returns the reply to send at once, or nothing to hold the request.
    using Handler = std::function<std::optional<HostReply>(const Frame&)>;

    explicit ScriptedHost(Handler handler);
    ~ScriptedHost();

    CardAddress Address() const;
    void Answer(uint32_t id, const HostReply& reply);
    // Blocks until `count` frames have arrived in all; returns them.
    std::vector<Frame> WaitForFrames(size_t count);
    void DropClient();

private:
    void Serve();
    void Send(uint32_t id, const HostReply& reply);

    Handler handler_;
    Socket listener_;
    Socket client_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Frame> frames_;
    std::mutex sendMutex_;
    std::thread thread_;
};

} // namespace transport

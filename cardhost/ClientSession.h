// One client connection of the card host: at most one open device handle (a
// device, or a pin with the filter it was opened on), any number of requests in the
// driver at once. A malformed frame ends the session; ending it (for any reason)
// cancels and closes what the client had open, a pin before its filter.
#pragma once

#include "cardhost/DeviceBackend.h"
#include "transport/Frame.h"
#include "transport/Socket.h"

#include <memory>
#include <mutex>
#include <optional>

namespace cardhost {

class ClientSession : public std::enable_shared_from_this<ClientSession> {
public:
    ClientSession(transport::Socket socket, DeviceBackend& backend);

    // Serves the connection until the client leaves, sends a bad frame or Stop is
    // called; then releases the client's handle. Runs on the session's own thread.
    void Run();
    // Ends Run from another thread.
    void Stop();

private:
    // False when the frame breaks the protocol and the session must end.
    bool Handle(transport::Frame& frame);
    void OnOpen(const transport::Frame& frame);
    bool OnOpenPin(const transport::Frame& frame);
    bool OnListInterfaces(const transport::Frame& frame);
    void OnBoardAudio(const transport::Frame& frame);
    bool OnControl(transport::Frame& frame);
    void OnBoardQuery(const transport::Frame& frame);
    void Reply(uint32_t id, int32_t status, uint32_t information, const uint8_t* bytes, size_t size);
    void ReleaseHandle();

    transport::Socket socket_;
    DeviceBackend& backend_;
    std::optional<DeviceBackend::Handle> handle_;
    std::optional<DeviceBackend::Handle> filter_;  // what the pin in handle_ was opened on
    std::mutex sendMutex_;
    bool connected_ = true;  // guarded by sendMutex_
};

} // namespace cardhost

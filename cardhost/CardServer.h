// The card host's listening socket: one session thread per client, all of them
// sharing one device backend.
#pragma once

#include "cardhost/ClientSession.h"
#include "cardhost/DeviceBackend.h"
#include "transport/CardAddress.h"
#include "transport/Socket.h"

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace cardhost {

class CardServer {
public:
    explicit CardServer(DeviceBackend& backend);
    ~CardServer();

    // Binds (loopback only) and starts accepting. False with a message on failure.
    bool Start(const transport::CardAddress& address, std::string* error);
    // The address actually bound (a port of 0 asks for any free port).
    transport::CardAddress Address() const { return address_; }
    // Stops accepting, ends every session (releasing its handle) and waits for them.
    void Stop();

private:
    struct Client {
        std::shared_ptr<ClientSession> session;
        std::thread thread;
        bool finished = false;
    };

    void AcceptLoop();
    void ReapFinished();

    DeviceBackend& backend_;
    transport::Socket listener_;
    transport::CardAddress address_;
    std::thread acceptThread_;
    std::mutex clientsMutex_;
    std::list<Client> clients_;
    bool stopping_ = false;
};

} // namespace cardhost

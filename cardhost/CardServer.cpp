#include "cardhost/CardServer.h"

namespace cardhost {

CardServer::CardServer(DeviceBackend& backend) : backend_(backend) {}

CardServer::~CardServer() { Stop(); }

bool CardServer::Start(const transport::CardAddress& address, std::string* error)
{
    listener_ = transport::Socket::Listen(address, error);
    if (!listener_.IsValid()) {
        return false;
    }
    address_ = address;
    address_.port = listener_.LocalPort();
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void CardServer::AcceptLoop()
{
    for (;;) {
        transport::Socket socket = listener_.Accept();
        std::lock_guard<std::mutex> lock(clientsMutex_);
        if (stopping_ || !socket.IsValid()) {
            return;
        }
        ReapFinished();
        clients_.emplace_back();
        Client& client = clients_.back();
        client.session = std::make_shared<ClientSession>(std::move(socket), backend_);
        client.thread = std::thread([this, &client] {
            client.session->Run();
            std::lock_guard<std::mutex> done(clientsMutex_);
            client.finished = true;
        });
    }
}

// Joins the threads of sessions that have ended, so that a long-running host
// does not collect one per client it ever had. Called with clientsMutex_ held.
void CardServer::ReapFinished()
{
    for (auto it = clients_.begin(); it != clients_.end();) {
        if (it->finished) {
            it->thread.join();
            it = clients_.erase(it);
        } else {
            ++it;
        }
    }
}

void CardServer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(clientsMutex_);
        if (stopping_) {
            return;
        }
        stopping_ = true;
        for (Client& client : clients_) {
            client.session->Stop();
        }
    }
    listener_.Interrupt();
    if (acceptThread_.joinable()) {
        acceptThread_.join();
    }
    // No new clients from here on; the list is ours.
    for (Client& client : clients_) {
        client.thread.join();
    }
    clients_.clear();
    listener_.Close();
}

} // namespace cardhost

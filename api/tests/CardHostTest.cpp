#include "api/tests/CardHostTest.h"

#include "platform/kernel/host/Clock.h"
#include "transport/CardAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace krv5test {

void CardHostTest::TearDown()
{
    StopServing();
    // Powering down waits for each card's system thread, which sleeps on the kernel
    // clock: with the virtual clock that sleep would never end.
    kernel::SetClockMode(kernel::ClockMode::Real);
    cards_.Shutdown();
    if (refusingSocket_ >= 0) {
        ::close(refusingSocket_);
    }
    ::unsetenv(transport::kCardAddressVariable);
}

void CardHostTest::StartCardHost(const std::vector<sim::BoardConfig>& boards)
{
    std::vector<cardhost::CardStartResult> results;
    std::string error;
    ASSERT_TRUE(cards_.Start(boards, &results, &error)) << error;
    for (const cardhost::CardStartResult& result : results) {
        ASSERT_EQ(result.status, STATUS_SUCCESS) << "card " << result.slot << " did not start";
    }
    kernel_ = std::make_unique<cardhost::KernelBackend>(cards_);
    counting_ = std::make_unique<CountingBackend>(*kernel_);
    server_ = std::make_unique<cardhost::CardServer>(*counting_);
    transport::CardAddress anyPort;
    anyPort.port = 0;
    ASSERT_TRUE(server_->Start(anyPort, &error)) << error;
    ::setenv(transport::kCardAddressVariable, server_->Address().ToString().c_str(), 1);
}

void CardHostTest::StopServing()
{
    if (server_) {
        server_->Stop();
    }
}

void CardHostTest::PointAtNoCardHost()
{
    // Bound but not listening: a connection is refused at once, and no other
    // program can take the port while the test holds it.
    refusingSocket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(refusingSocket_, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(refusingSocket_, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::getsockname(refusingSocket_, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string where = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    ::setenv(transport::kCardAddressVariable, where.c_str(), 1);
}

} // namespace krv5test

/*
 * Wraps an IPv4 TCP stream socket handle for both Windows and POSIX: connecting with Nagle off,
 * listening on loopback only, accepting, sending everything, receiving and interrupting. A
 * move-only object owns one native handle. The atomic released_ flag lets Interrupt on Windows and
 * Close each try to close the handle, while the handle is closed at most once.
 */
#include "transport/Socket.h"

#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace transport {

namespace {

#ifdef _WIN32
using SockLen = int;

bool StartWinsock()
{
    // The lambda runs once per process, thread-safely as a function-local static, and its
    // WSAStartup result is reused by every later call; this code does not undo it.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

std::string LastError() { return "winsock error " + std::to_string(WSAGetLastError()); }
void CloseNative(Socket::Native s) { closesocket(static_cast<SOCKET>(s)); }
#else
using SockLen = socklen_t;
bool StartWinsock() { return true; }
std::string LastError() { return std::strerror(errno); }
void CloseNative(Socket::Native s) { ::close(s); }
#endif

sockaddr_in ToSockaddr(const CardAddress& address)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // Port and address are held in host order and converted to network order here.
    sa.sin_port = htons(address.port);
    sa.sin_addr.s_addr = htonl(address.ipv4);
    return sa;
}

Socket NewStreamSocket(std::string* error)
{
    if (!StartWinsock()) {
        *error = "cannot start Winsock";
        return Socket();
    }
    Socket s(static_cast<Socket::Native>(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)));
    if (!s.IsValid()) {
        *error = "socket: " + LastError();
    }
    return s;
}

void SetNoDelay(Socket::Native s)
{
    // Requests are small and answered at once; Nagle would add tens of milliseconds.
    int on = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

} // namespace

Socket::~Socket() { Close(); }

// The source is left invalid so its destructor closes nothing, and the released flag moves with
// the handle.
Socket::Socket(Socket&& other) noexcept : native_(other.native_), released_(other.released_.load())
{
    other.native_ = kInvalid;
}

Socket& Socket::operator=(Socket&& other) noexcept
{
    // The current handle is closed before it is replaced, so move-assigning over an open socket
    // does not leak it.
    if (this != &other) {
        Close();
        native_ = other.native_;
        released_ = other.released_.load();
        other.native_ = kInvalid;
    }
    return *this;
}

bool Socket::IsValid() const { return native_ != kInvalid; }

void Socket::Close()
{
    // If Interrupt already closed the handle on Windows, the exchange finds the flag set and skips
    // a second close. The flag is then reset so the object can hold a new handle.
    if (IsValid() && !released_.exchange(true)) {
        CloseNative(native_);
    }
    native_ = kInvalid;
    released_ = false;
}

Socket Socket::Connect(const CardAddress& address, std::string* error)
{
    Socket s = NewStreamSocket(error);
    if (!s.IsValid()) {
        return s;
    }
    const sockaddr_in sa = ToSockaddr(address);
    if (::connect(s.native_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        *error = "cannot connect to the card host at " + address.ToString() + ": " + LastError();
        // The half-made socket in s is closed by its destructor when this returns.
        return Socket();
    }
    SetNoDelay(s.native_);
    return s;
}

Socket Socket::Listen(const CardAddress& address, std::string* error)
{
    if (!address.IsLoopback()) {
        *error = "refusing to listen on " + address.ToString() + ": only loopback addresses are served";
        return Socket();
    }
    Socket s = NewStreamSocket(error);
    if (!s.IsValid()) {
        return s;
    }
    int on = 1;
    // SO_REUSEADDR lets the port be bound again while old connections on it linger.
    setsockopt(s.native_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    const sockaddr_in sa = ToSockaddr(address);
    if (::bind(s.native_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 ||
        ::listen(s.native_, 16) != 0) {
        *error = "cannot listen on " + address.ToString() + ": " + LastError();
        return Socket();
    }
    return s;
}

Socket Socket::Accept() const
{
    Socket client(static_cast<Native>(::accept(native_, nullptr, nullptr)));
    if (client.IsValid()) {
        SetNoDelay(client.native_);
    }
    return client;
}

bool Socket::SendAll(const void* data, size_t size) const
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
#ifdef _WIN32
        const int sent = ::send(native_, bytes, static_cast<int>(size), 0);
#else
        // MSG_NOSIGNAL makes a closed peer give an error instead of raising SIGPIPE. On false,
        // part of the data may already have been sent.
        const ssize_t sent = ::send(native_, bytes, size, MSG_NOSIGNAL);
#endif
        if (sent <= 0) {
            return false;
        }
        bytes += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

long Socket::Receive(void* data, size_t size) const
{
#ifdef _WIN32
    return ::recv(native_, static_cast<char*>(data), static_cast<int>(size), 0);
#else
    // Only POSIX retries a receive interrupted by a signal. A return of 0 means the peer closed,
    // and a negative one means an error.
    for (;;) {
        const ssize_t got = ::recv(native_, data, size, 0);
        if (got >= 0 || errno != EINTR) {
            return static_cast<long>(got);
        }
    }
#endif
}

void Socket::Interrupt()
{
    // Shutdown wakes a thread blocked in Receive or Accept on this socket. On POSIX the handle
    // stays open for Close to release. On Windows it is closed here and marked released, so Close
    // does not close it again.
    if (!IsValid() || released_) {
        return;
    }
#ifdef _WIN32
    ::shutdown(native_, SD_BOTH);
    // A blocked recv or accept may outlive shutdown under Winsock; closing ends it.
    if (!released_.exchange(true)) {
        CloseNative(native_);
    }
#else
    ::shutdown(native_, SHUT_RDWR);
#endif
}

uint16_t Socket::LocalPort() const
{
    sockaddr_in sa{};
    SockLen length = sizeof sa;
    // Returns the bound port in host order, or 0 when the socket's name cannot be read.
    if (::getsockname(native_, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
        return 0;
    }
    return ntohs(sa.sin_port);
}

} // namespace transport

// A connected or listening TCP socket over POSIX sockets or Winsock, closed when
// the object goes away.
#pragma once

#include "transport/CardAddress.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace transport {

class Socket {
public:
#ifdef _WIN32
    using Native = uintptr_t;
#else
    using Native = int;
#endif

    Socket() = default;
    explicit Socket(Native native) : native_(native) {}
    ~Socket();
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    static Socket Connect(const CardAddress& address, std::string* error);
    // Binds to the address (which must be loopback) and listens.
    static Socket Listen(const CardAddress& address, std::string* error);

    bool IsValid() const;
    Native NativeHandle() const { return native_; }
    Socket Accept() const;
    bool SendAll(const void* data, size_t size) const;
    // Bytes received, 0 when the peer closed, negative on error.
    long Receive(void* data, size_t size) const;
    // Ends both directions and wakes a thread blocked in Receive or Accept on this
    // socket (Winsock needs the handle closed for that; the object then only forgets it).
    void Interrupt();
    // The port actually bound (for listening on port 0).
    uint16_t LocalPort() const;
    void Close();

private:
    Native native_ = kInvalid;
    std::atomic<bool> released_{false};  // closed by Interrupt, still remembered
#ifdef _WIN32
    static constexpr Native kInvalid = ~Native(0);
#else
    static constexpr Native kInvalid = -1;
#endif
};

} // namespace transport

#include "alsa/Wakeup.h"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace krv5alsa {

Wakeup::Wakeup() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (fd_ < 0) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
}

Wakeup::~Wakeup() { close(fd_); }

void Wakeup::Signal()
{
    const uint64_t one = 1;
    // A full counter is still readable: nothing is lost when the write fails.
    [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
}

bool Wakeup::Clear()
{
    uint64_t count = 0;
    return read(fd_, &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count != 0;
}

} // namespace krv5alsa

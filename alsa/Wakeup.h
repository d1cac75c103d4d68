// The descriptor an ALSA application polls: readable once the card has moved far
// enough. Shared with the completion callbacks of the card host's calls, which may
// run after the stream is gone.
#pragma once

namespace krv5alsa {

class Wakeup {
public:
    Wakeup();  // std::system_error when the system has no descriptor to give
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    int Fd() const { return fd_; }
    void Signal();
    // True when it had been signalled since the last call.
    bool Clear();

private:
    int fd_;
};

} // namespace krv5alsa

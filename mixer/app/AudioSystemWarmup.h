// CAudioSystemWarmup: starts the system's audio stack on a thread of its own while the
// program connects to the card and builds its pages. The first use of DirectSound in
// a process lists every sound device (under Wine it opens each one, a tenth of a
// second); done here, the speaker test's device opens without that wait.
#pragma once

#include <thread>

class CAudioSystemWarmup {
public:
    CAudioSystemWarmup();
    ~CAudioSystemWarmup();
    CAudioSystemWarmup(const CAudioSystemWarmup&) = delete;
    CAudioSystemWarmup& operator=(const CAudioSystemWarmup&) = delete;

private:
    std::thread m_thread;
};

// A krv5-card of its own as a child process, listening on a free loopback port,
// with its settings in a temporary folder; its CPU time is read from /proc.
#pragma once

#include "transport/CardAddress.h"

#include <cstdio>
#include <string>
#include <sys/types.h>

class CardHostProcess {
public:
    CardHostProcess() = default;
    ~CardHostProcess();
    CardHostProcess(const CardHostProcess&) = delete;
    CardHostProcess& operator=(const CardHostProcess&) = delete;

    // Starts `program` and waits for its "listening on" line; false with a reason.
    bool Start(const std::string& program, std::string* error);
    void Stop();

    const transport::CardAddress& Address() const { return address_; }
    // CPU time of all its threads so far, in seconds.
    double CpuSeconds() const;

private:
    pid_t pid_ = -1;
    std::FILE* output_ = nullptr;
    std::string folder_;
    transport::CardAddress address_;
};

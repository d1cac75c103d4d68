// Seams for programs without windows (console tools): no notification window, so
// no change notices or meter ticks, and messages written to a stream.
#pragma once

#include "mixer/model/MixerInterface.h"

#include <cstdio>

namespace krv5model {

class NoNotificationWindow final : public INotificationWindow {
public:
    bool Create(INotificationTarget*) override { return true; }
    bool Exists() const override { return true; }
    uintptr_t Handle() const override { return 0; }
    bool StartTimer(uint32_t, uint32_t) override { return false; }
    void StopTimer(uint32_t) override {}
};

class StreamMessages final : public IMessageSink {
public:
    explicit StreamMessages(std::FILE* stream) : stream_(stream) {}
    void Show(const std::string& text, MessageIcon) override { std::fprintf(stream_, "%s\n", text.c_str()); }

private:
    std::FILE* stream_;
};

} // namespace krv5model

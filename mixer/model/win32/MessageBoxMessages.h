// The model's messages as the program shows them: a message box owned by no window,
// with an OK button and the stop icon where the model asks for it.
#pragma once

#include "mixer/model/MixerInterface.h"

#include <string>
#include <utility>

namespace krv5model {

class MessageBoxMessages final : public IMessageSink {
public:
    explicit MessageBoxMessages(std::string caption = "KRV5Mixer") : caption_(std::move(caption)) {}
    void Show(const std::string& text, MessageIcon icon) override;

private:
    std::string caption_;
};

} // namespace krv5model

// The device backend of krv5-card: requests go through the kernel layer's I/O
// manager to the loaded driver, board queries to the simulated boards, and the
// software mixer's device to the card host's own store of its values.
#pragma once

#include "cardhost/BoardAudioService.h"
#include "cardhost/CardSystem.h"
#include "cardhost/DeviceBackend.h"
#include "cardhost/SoftwareMixerStore.h"

namespace cardhost {

class KernelBackend final : public DeviceBackend {
public:
    explicit KernelBackend(CardSystem& cards);

    int32_t Open(const std::string& path, Handle* handle) override;
    void Close(Handle handle) override;
    void Control(Handle handle, IoRequest request, IoDone done) override;
    void Cancel(Handle handle) override;
    // cardIndex: the slot in the low 16 bits; bit 16 asks for JSON instead of text.
    int32_t DescribeBoard(uint32_t cardIndex, std::string* text) override;
    int32_t OpenRelative(Handle related, const std::u16string& name, Handle* handle) override;
    int32_t ListInterfaces(const kswire::Guid& category, std::vector<std::string>* paths) override;
    int32_t BoardAudio(uint32_t cardIndex, uint32_t op, const std::vector<uint8_t>& payload,
                       std::vector<uint8_t>* reply) override;

private:
    void ControlKs(Handle handle, IoRequest request, IoDone done);

    CardSystem& cards_;
    BoardAudioService boardAudio_;
    SoftwareMixerStore softwareMixer_;
};

inline constexpr uint32_t kBoardQueryJson = 0x10000;

} // namespace cardhost

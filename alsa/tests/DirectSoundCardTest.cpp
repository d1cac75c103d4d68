// Under Wine, in a prefix whose sound device is the card (register-sound-device.sh):
// DirectSound lists the card by the name the mixer's speaker test looks for, and a
// buffer played on it comes out of the simulated board's DAC.
#include "transport/ControlClient.h"

#include <gtest/gtest.h>

#include <windows.h>
// Before dsound.h: the lean Windows headers leave the wave formats out.
#include <mmsystem.h>
#include <dsound.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kWaveDevice[] = "Vantrel Wave";
constexpr uint32_t kCard = 0;
constexpr uint32_t kDacChannels = 8;

struct Device {
    GUID guid{};
    std::string description;
};

BOOL CALLBACK Collect(LPGUID guid, LPCSTR description, LPCSTR, LPVOID context)
{
    if (guid != nullptr) {
        static_cast<std::vector<Device>*>(context)->push_back({*guid, description});
    }
    return TRUE;
}

std::vector<Device> SoundDevices()
{
    std::vector<Device> devices;
    EXPECT_EQ(DirectSoundEnumerateA(Collect, &devices), DS_OK);
    return devices;
}

// The speaker test's rule: the last device whose description holds the name.
const Device* CardDevice(const std::vector<Device>& devices)
{
    const Device* found = nullptr;
    for (const Device& device : devices) {
        if (device.description.find(kWaveDevice) != std::string::npos) {
            found = &device;
        }
    }
    return found;
}

template <class T>
struct Released {
    void operator()(T* object) const { object->Release(); }
};
template <class T>
using ComPtr = std::unique_ptr<T, Released<T>>;

TEST(DirectSoundCard, DirectSoundListsTheCardAsItsWaveDevice)
{
    const std::vector<Device> devices = SoundDevices();
    std::string seen;
    for (const Device& device : devices) {
        seen += "'" + device.description + "' ";
    }
    EXPECT_NE(CardDevice(devices), nullptr) << "devices: " << seen;
}

// A second of a 1 kHz square wave at half scale, 16-bit stereo.
std::vector<int16_t> SquareWave(uint32_t rate)
{
    std::vector<int16_t> samples(rate * 2);
    for (size_t frame = 0; frame < rate; ++frame) {
        const int16_t value = (frame * 1000 / rate) % 2 == 0 ? 16384 : -16384;
        samples[frame * 2] = value;
        samples[frame * 2 + 1] = value;
    }
    return samples;
}

TEST(DirectSoundCard, ABufferPlayedOnTheCardComesOutOfTheDac)
{
    const std::vector<Device> devices = SoundDevices();
    const Device* card = CardDevice(devices);
    ASSERT_NE(card, nullptr);

    std::string error;
    const transport::CardAddress address = transport::CardAddressFromEnvironment(&error);
    std::unique_ptr<transport::ControlClient> board = transport::ControlClient::Connect(address, &error);
    ASSERT_TRUE(board) << error;
    transport::CapturedBlock block;
    do {  // what the DAC played before this test
        ASSERT_TRUE(board->TakeDacOutput(kCard, 0, &block).Succeeded());
    } while (block.Frames() > 0);

    IDirectSound* created = nullptr;
    ASSERT_EQ(DirectSoundCreate(&card->guid, &created, nullptr), DS_OK);
    const ComPtr<IDirectSound> sound(created);
    ASSERT_EQ(sound->SetCooperativeLevel(GetDesktopWindow(), DSSCL_PRIORITY), DS_OK);

    constexpr uint32_t kRate = 48000;
    const std::vector<int16_t> wave = SquareWave(kRate);
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = kRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = kRate * 4;
    DSBUFFERDESC description{};
    description.dwSize = sizeof description;
    description.dwFlags = DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2;
    description.dwBufferBytes = static_cast<DWORD>(wave.size() * sizeof(int16_t));
    description.lpwfxFormat = &format;
    IDirectSoundBuffer* createdBuffer = nullptr;
    ASSERT_EQ(sound->CreateSoundBuffer(&description, &createdBuffer, nullptr), DS_OK);
    const ComPtr<IDirectSoundBuffer> buffer(createdBuffer);
    void* part = nullptr;
    DWORD partBytes = 0;
    ASSERT_EQ(buffer->Lock(0, description.dwBufferBytes, &part, &partBytes, nullptr, nullptr, 0), DS_OK);
    std::memcpy(part, wave.data(), partBytes);
    ASSERT_EQ(buffer->Unlock(part, partBytes, nullptr, 0), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);

    // The DAC plays in the card's time; a loaded machine only makes it come later.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    uint64_t loudFrames = 0;
    while (loudFrames < kRate / 10 && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(board->TakeDacOutput(kCard, 0, &block).Succeeded());
        for (size_t frame = 0; frame < block.Frames(); ++frame) {
            const auto left = static_cast<int32_t>(block.samples[frame * kDacChannels]);
            const auto right = static_cast<int32_t>(block.samples[frame * kDacChannels + 1]);
            // Half scale in the top bits of the DAC's words, give or take Wine's mixing.
            if (std::abs(left / 65536) > 12000 && std::abs(right / 65536) > 12000) {
                ++loudFrames;
            }
        }
        if (block.Frames() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    buffer->Stop();
    EXPECT_GE(loudFrames, kRate / 10) << "the DAC did not play the square wave's front pair within 30 s";
}

} // namespace

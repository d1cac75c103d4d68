// boardtap: what the simulated board's DAC played, for the plugin's tests, which
// let another program (aplay, a DirectSound program under Wine) do the playing.
//   boardtap drop                       forgets what the DAC played so far
//   boardtap take OUT.wav FRAMES RATE [SECONDS]
//                                       waits (at most SECONDS, default 20) until the
//                                       DAC has played audio, then writes FRAMES frames
//                                       from its first frame that is not silence
// The card host is $KRV5_CARD; card 0. Exit status 1 with the reason on failure.
#include "tools/wavefile/WaveWriter.h"
#include "transport/ControlClient.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kCard = 0;
constexpr uint32_t kDacChannels = 8;

int Fail(const std::string& message)
{
    std::fprintf(stderr, "boardtap: %s\n", message.c_str());
    return 1;
}

bool Take(transport::ControlClient& board, transport::CapturedBlock* block, std::string* error)
{
    const transport::IoStatus status = board.TakeDacOutput(kCard, 0, block);
    if (!status.Succeeded()) {
        *error = "cannot take the DAC's audio (" + transport::FormatStatus(status.status) + ")";
        return false;
    }
    return true;
}

int Drop(transport::ControlClient& board)
{
    transport::CapturedBlock block;
    std::string error;
    do {
        if (!Take(board, &block, &error)) {
            return Fail(error);
        }
    } while (block.Frames() > 0);
    return 0;
}

// Frames from the first one with a sample that is not zero.
int TakeAudio(transport::ControlClient& board, const std::string& path, uint64_t frames, uint32_t rate,
              double seconds)
{
    std::vector<uint32_t> samples;
    bool started = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (samples.size() < frames * kDacChannels) {
        transport::CapturedBlock block;
        std::string error;
        if (!Take(board, &block, &error)) {
            return Fail(error);
        }
        if (block.droppedFrames > 0) {
            return Fail("the board dropped " + std::to_string(block.droppedFrames) + " frames of the DAC");
        }
        for (size_t frame = 0; frame < block.Frames(); ++frame) {
            const uint32_t* first = block.samples.data() + frame * kDacChannels;
            for (uint32_t c = 0; c < kDacChannels && !started; ++c) {
                started = first[c] != 0;
            }
            if (started && samples.size() < frames * kDacChannels) {
                samples.insert(samples.end(), first, first + kDacChannels);
            }
        }
        if (block.Frames() == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return Fail("the DAC played " + std::to_string(samples.size() / kDacChannels) + " of " +
                            std::to_string(frames) + " frames of audio within " + std::to_string(seconds) + " s");
            }
            // The card plays in real time: what it has not played yet comes later.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    wavefile::WaveFormat format;
    format.channels = kDacChannels;
    format.bitsPerSample = 32;
    format.sampleRate = rate;
    wavefile::WaveWriter writer;
    std::string error;
    if (!writer.Open(path, format, &error) ||
        !writer.Append(reinterpret_cast<const uint8_t*>(samples.data()), samples.size() * 4, &error) ||
        !writer.Finish(&error)) {
        return Fail(error);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command != "drop" && !(command == "take" && (argc == 5 || argc == 6))) {
        std::fprintf(stderr, "usage: boardtap drop | boardtap take OUT.wav FRAMES RATE [SECONDS]\n");
        return 2;
    }
    std::string error;
    const transport::CardAddress address = transport::CardAddressFromEnvironment(&error);
    std::unique_ptr<transport::ControlClient> board = transport::ControlClient::Connect(address, &error);
    if (!board) {
        return Fail(error);
    }
    if (command == "drop") {
        return Drop(*board);
    }
    const double seconds = argc == 6 ? std::atof(argv[5]) : 20.0;
    return TakeAudio(*board, argv[2], std::strtoull(argv[3], nullptr, 10),
                     static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10)), seconds);
}

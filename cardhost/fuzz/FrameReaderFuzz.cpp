// Feeds arbitrary bytes, split at arbitrary points, to the frame reader that every
// card-host connection runs. Whatever arrives, it must hand out only frames that
// fit their own limits, and never read outside its buffer; a Control frame among
// them must decode to a request no larger than the frame, or be refused.
#include "transport/Frame.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

void CheckControlDecode(transport::Frame frame)
{
    const size_t payloadBytes = frame.payload.size();
    transport::ControlRequest request;
    if (transport::DecodeControlRequest(std::move(frame), &request) != transport::ControlDecode::Ok) {
        return;
    }
    if (request.data.size() + request.output.size() > payloadBytes ||
        request.outputLength > transport::kMaxPayloadBytes) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    // The first byte chooses the chunk size, so split frames are explored too.
    const size_t chunk = 1 + data[0] % 64;
    transport::FrameReader reader;
    transport::Frame frame;
    for (size_t at = 1; at < size; at += chunk) {
        reader.Feed(data + at, std::min(chunk, size - at));
        transport::FrameReader::Result result;
        while ((result = reader.Next(frame)) == transport::FrameReader::Result::Frame) {
            if (frame.payload.size() > transport::kMaxPayloadBytes) {
                std::abort();
            }
            if (frame.kind == transport::FrameKind::Control) {
                CheckControlDecode(frame);
            }
        }
        if (result == transport::FrameReader::Result::Malformed && reader.Error().empty()) {
            std::abort();
        }
    }
    return 0;
}

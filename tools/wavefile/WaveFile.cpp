/*
 * Reads a WAV file whole into memory and parses it. Load turns a path into bytes and hands them to
 * Parse, which walks the RIFF chunks and lets ParseFormat fill and check the sample layout from
 * the 'fmt ' chunk. Parse also copies the first 'data' chunk, and only after every check passes
 * does it replace the caller's WaveFile.
 */
#include "tools/wavefile/WaveFile.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace wavefile {

namespace {

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagExtensible = 0xFFFE;
// KSDATAFORMAT_SUBTYPE_PCM as it lies in a file.
constexpr uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Little-endian readers, since RIFF stores every number with its low byte first.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

} // namespace

bool WaveFile::Load(const std::string& path, WaveFile* file, std::string* error)
{
    // The error_code overload keeps is_directory from throwing; a failed check just falls through
    // to the open.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        *error = path + " is a directory, not a WAV file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        *error = "cannot read " + path;
        return false;
    }
    return Parse(bytes, path, file, error);
}

bool WaveFile::Parse(const std::vector<uint8_t>& bytes, const std::string& name, WaveFile* file, std::string* error)
{
    auto fail = [&](const std::string& why) {
        *error = name + " is not a WAV file this tool reads: " + why;
        return false;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return fail("no RIFF/WAVE header");
    }
    // The RIFF size counts the bytes after its own 8-byte header, so a size of 36 puts the end at
    // 44; 64 bits keep 0xFFFFFFFF + 8 from wrapping.
    const uint64_t riffEnd = uint64_t{U32(bytes.data() + 4)} + 8;
    if (riffEnd > bytes.size()) {
        return fail("the RIFF size (" + std::to_string(riffEnd) + " bytes) is larger than the file (" +
                    std::to_string(bytes.size()) + " bytes): is the file cut?");
    }
    WaveFile parsed;
    bool haveFormat = false;
    bool haveData = false;
    // A chunk needs its whole 8-byte header before the RIFF end; fewer trailing bytes end the
    // walk.
    for (uint64_t at = 12; at + 8 <= riffEnd;) {
        const uint8_t* chunk = bytes.data() + at;
        const uint32_t size = U32(chunk + 4);
        // Written as riffEnd - at - 8, which the loop condition keeps from going below zero, so no
        // sum here can overflow.
        if (size > riffEnd - at - 8) {
            return fail("chunk '" + std::string(reinterpret_cast<const char*>(chunk), 4) + "' runs past the end");
        }
        std::string why;
        // A later 'fmt ' chunk is parsed again, and its values replace the earlier ones.
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (!parsed.ParseFormat(chunk + 8, size, &why)) {
                return fail(why);
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            parsed.data_.assign(chunk + 8, chunk + 8 + size);
            haveData = true;
        }
        // A 3-byte chunk at offset 12 moves the walk to 12 + 8 + 3 + 1 = 24.
        at += 8 + uint64_t{size} + (size & 1);  // chunks are padded to even sizes
    }
    if (!haveFormat) {
        return fail("no 'fmt ' chunk");
    }
    if (!haveData) {
        return fail("no 'data' chunk");
    }
    // BlockAlign is at least 1 here, since ParseFormat refused zero channels and fewer than 8
    // bits, so the modulo cannot divide by zero.
    if (parsed.data_.size() % parsed.format_.BlockAlign() != 0) {
        return fail("the data chunk (" + std::to_string(parsed.data_.size()) + " bytes) is not whole frames of " +
                    std::to_string(parsed.format_.BlockAlign()) + " bytes");
    }
    *file = std::move(parsed);
    return true;
}

// Reads the fixed fields at their offsets: tag at 0, channels at 2, rate at 4, block align at 12
// and bits at 14. The byte rate at 8 is never read. The extensible tag adds valid bits at 18, the
// channel mask at 20 and the sub-format at 24.
bool WaveFile::ParseFormat(const uint8_t* chunk, uint32_t size, std::string* why)
{
    if (size < 16) {
        *why = "the 'fmt ' chunk is too short";
        return false;
    }
    const uint16_t tag = U16(chunk);
    format_.channels = U16(chunk + 2);
    format_.sampleRate = U32(chunk + 4);
    const uint16_t blockAlign = U16(chunk + 12);
    format_.bitsPerSample = U16(chunk + 14);
    format_.extensible = tag == kTagExtensible;
    // Reset so that a second 'fmt ' chunk without a mask does not keep the first chunk's mask.
    format_.channelMask = 0;
    if (tag == kTagExtensible) {
        // U16(chunk + 16) is the size of the extension, which must cover the 22 bytes read below.
        if (size < 40 || U16(chunk + 16) < 22) {
            *why = "the extensible 'fmt ' chunk is too short";
            return false;
        }
        if (std::memcmp(chunk + 24, kPcmSubFormat, sizeof kPcmSubFormat) != 0) {
            *why = "the extensible sub-format is not PCM";
            return false;
        }
        if (U16(chunk + 18) != format_.bitsPerSample) {
            *why = "valid bits (" + std::to_string(U16(chunk + 18)) + ") differ from the container's " +
                   std::to_string(format_.bitsPerSample) + " bits, which the card does not play";
            return false;
        }
        format_.channelMask = U32(chunk + 20);
    } else if (tag != kTagPcm) {
        *why = "format tag " + std::to_string(tag) + " is not PCM (1) or extensible (0xFFFE)";
        return false;
    }
    const uint16_t bits = format_.bitsPerSample;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        *why = std::to_string(bits) + " bits per sample (8, 16, 24 or 32 are read)";
        return false;
    }
    if (format_.channels == 0 || format_.channels > kMaxChannels) {
        *why = std::to_string(format_.channels) + " channels (1 to 8 are read)";
        return false;
    }
    if (format_.sampleRate == 0) {
        *why = "a sample rate of 0";
        return false;
    }
    // The file's block align must equal channels times bytes per sample; for example, 2 channels
    // of 16 bits give 4.
    if (blockAlign != format_.BlockAlign()) {
        *why = "block align " + std::to_string(blockAlign) + " does not match " + std::to_string(format_.channels) +
               " channels of " + std::to_string(bits) + " bits";
        return false;
    }
    return true;
}

}  // namespace wavefile

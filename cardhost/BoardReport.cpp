/*
 * Builds a snapshot of one simulated board as text for people or as a JSON object for scripts.
 * DescribeBoard picks a Report subclass and calls it in a fixed order: Begin, the controller and
 * multitrack blocks, three converters, the DMA engines, the malformed-transfer log, then End. Each
 * subclass appends to its own string stream. The JSON form relies on that order: Begin opens the
 * object, every later call adds fields with a leading comma, and End closes it.
 */
#include "cardhost/BoardReport.h"

#include "cardhost/CardSystem.h"
#include "common/BoardModels.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace cardhost {

namespace {

// `bit` is this engine's bit in the start, pause and interrupt-mask bytes; the offsets are into
// the multitrack block.
struct DmaEngine {
    const char* name;
    uint8_t bit;
    uint32_t addressOffset;  // then length (2 bytes) and period (2 bytes) in the same block
    uint32_t lengthOffset;
    uint32_t periodOffset;
};

// The engines in the order both reports list them; an engine runs when its bit is set in the start
// byte.
const DmaEngine kEngines[] = {
    {"multichannel playback", 0x01, 0x10, 0x14, 0x1C},
    {"record", 0x02, 0x20, 0x24, 0x26},
    {"S/PDIF-input record", 0x04, 0x30, 0x34, 0x36},
    {"S/PDIF playback", 0x80, 0x40, 0x44, 0x46},
};

// Zero-pads to `digits` but never truncates: Hex(0x1A, 4) is "0x001A", and a wider value prints in
// full. The buffer fits "0x", eight hex digits and the terminator.
std::string Hex(uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// Little-endian, always from the multitrack block: bytes 0x34 then 0x12 with width 2 give 0x1234.
uint32_t Bytes(const sim::Envy24htBoard& board, uint32_t offset, unsigned width)
{
    uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
        value |= static_cast<uint32_t>(board.RegisterByte(sim::Block::Multitrack, offset + i)) << (8 * i);
    }
    return value;
}

std::vector<uint8_t> BlockBytes(const sim::Envy24htBoard& board, sim::Block block, uint32_t size)
{
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i) {
        bytes[i] = board.RegisterByte(block, i);
    }
    return bytes;
}

// A converter's written registers as (register, value) pairs.
template <typename Value, size_t N>
std::vector<std::pair<unsigned, uint32_t>> Written(const Value (&registers)[N], const bool (&written)[N])
{
    // Kept in register order; registers that were never written are left out, so a converter
    // nobody wrote reports an empty list.
    std::vector<std::pair<unsigned, uint32_t>> pairs;
    for (unsigned r = 0; r < N; ++r) {
        if (written[r]) {
            pairs.emplace_back(r, registers[r]);
        }
    }
    return pairs;
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += Hex(static_cast<unsigned char>(c), 4).replace(0, 2, "\\u");
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// board_ lets Dma read each engine's address, length and period registers itself.
class Report {
public:
    explicit Report(const sim::Envy24htBoard& board) : board_(&board) {}
    virtual ~Report() = default;
    virtual void Begin(unsigned slot, uint16_t boardId) = 0;
    virtual void Block(const char* name, const std::vector<uint8_t>& bytes) = 0;
    virtual void Converter(const char* name, const std::vector<std::pair<unsigned, uint32_t>>& registers,
                           int valueDigits) = 0;
    virtual void Dma(uint8_t start, uint8_t pause, uint8_t mask) = 0;
    virtual void Malformed(uint32_t count, const std::vector<std::string>& log) = 0;
    virtual std::string End() = 0;

protected:
    std::ostringstream out_;
    const sim::Envy24htBoard* board_;
};

class TextReport final : public Report {
public:
    using Report::Report;
    void Begin(unsigned slot, uint16_t boardId) override
    {
        out_ << "card " << slot << ": " << krv5::BoardModelName(boardId) << " (board id " << Hex(boardId, 4) << ")\n";
    }

    void Block(const char* name, const std::vector<uint8_t>& bytes) override
    {
        out_ << name << " block:\n";
        // Sixteen bytes per row behind a two-digit offset; offsets from 0x100 print wider, since
        // Hex does not truncate.
        for (size_t row = 0; row < bytes.size(); row += 16) {
            out_ << "  " << Hex(static_cast<uint32_t>(row), 2) << ":";
            for (size_t i = row; i < row + 16 && i < bytes.size(); ++i) {
                char cell[4];
                std::snprintf(cell, sizeof cell, " %02X", bytes[i]);
                out_ << cell;
            }
            out_ << "\n";
        }
    }

    void Converter(const char* name, const std::vector<std::pair<unsigned, uint32_t>>& registers,
                   int valueDigits) override
    {
        out_ << name << ":";
        if (registers.empty()) {
            out_ << " nothing written";
        }
        for (size_t i = 0; i < registers.size(); ++i) {
            // Six pairs per line: seven registers give six on the first line and one on the next.
            out_ << (i % 6 == 0 ? "\n  " : "  ") << Hex(registers[i].first, 2) << "=" << Hex(registers[i].second, valueDigits);
        }
        out_ << "\n";
    }

    void Dma(uint8_t start, uint8_t pause, uint8_t mask) override
    {
        out_ << "DMA engines (start " << Hex(start, 2) << ", pause " << Hex(pause, 2) << ", interrupt mask "
             << Hex(mask, 2) << "):\n";
        for (const DmaEngine& engine : kEngines) {
            // The text form shows the interrupt mask only in the header; per engine it gives
            // running or stopped and paused.
            out_ << "  " << engine.name << ": " << ((start & engine.bit) ? "running" : "stopped")
                 << ((pause & engine.bit) ? ", paused" : "") << ", address " << Hex(Bytes(*board_, engine.addressOffset, 4), 8)
                 << ", length " << Hex(Bytes(*board_, engine.lengthOffset, 2), 4) << ", period "
                 << Hex(Bytes(*board_, engine.periodOffset, 2), 4) << "\n";
        }
    }

    void Malformed(uint32_t count, const std::vector<std::string>& log) override
    {
        out_ << "malformed converter transfers: " << count << "\n";
        for (const std::string& line : log) {
            out_ << "  " << line << "\n";
        }
    }

    std::string End() override { return out_.str(); }
};

class JsonReport final : public Report {
public:
    using Report::Report;
    void Begin(unsigned slot, uint16_t boardId) override
    {
        // The object is left open for the fields that follow. The board id is written in decimal
        // here, where the text form writes it in hex.
        out_ << "{\"card\":" << slot << ",\"boardId\":" << boardId << ",\"model\":" << JsonString(krv5::BoardModelName(boardId));
    }

    void Block(const char* name, const std::vector<uint8_t>& bytes) override
    {
        // The name goes out unescaped; DescribeBoard passes only plain literals here.
        out_ << ",\"" << name << "\":[";
        for (size_t i = 0; i < bytes.size(); ++i) {
            out_ << (i ? "," : "") << static_cast<unsigned>(bytes[i]);
        }
        out_ << "]";
    }

    void Converter(const char* name, const std::vector<std::pair<unsigned, uint32_t>>& registers, int) override
    {
        out_ << "," << JsonString(name) << ":{";
        for (size_t i = 0; i < registers.size(); ++i) {
            // Register numbers become quoted keys, since JSON keys are strings; values stay
            // decimal, and the digit count is unused.
            out_ << (i ? "," : "") << "\"" << registers[i].first << "\":" << registers[i].second;
        }
        out_ << "}";
    }

    void Dma(uint8_t start, uint8_t pause, uint8_t mask) override
    {
        out_ << ",\"dma\":[";
        bool first = true;
        for (const DmaEngine& engine : kEngines) {
            out_ << (first ? "" : ",") << "{\"engine\":" << JsonString(engine.name)
                 << ",\"running\":" << ((start & engine.bit) ? "true" : "false")
                 << ",\"paused\":" << ((pause & engine.bit) ? "true" : "false")
                 << ",\"interruptMasked\":" << ((mask & engine.bit) ? "true" : "false")
                 << ",\"address\":" << Bytes(*board_, engine.addressOffset, 4)
                 << ",\"length\":" << Bytes(*board_, engine.lengthOffset, 2)
                 << ",\"period\":" << Bytes(*board_, engine.periodOffset, 2) << "}";
            first = false;
        }
        out_ << "]";
    }

    void Malformed(uint32_t count, const std::vector<std::string>& log) override
    {
        out_ << ",\"malformedTransfers\":" << count << ",\"malformedLog\":[";
        for (size_t i = 0; i < log.size(); ++i) {
            out_ << (i ? "," : "") << JsonString(log[i]);
        }
        out_ << "]";
    }

    // Closes the object Begin opened and ends the line.
    std::string End() override { return out_.str() + "}\n"; }
};

// The last lines of the malformed-transfer log are what a person needs.
constexpr size_t kMalformedLinesShown = 20;

} // namespace

std::string DescribeBoard(const sim::Envy24htBoard& board, unsigned slot, uint16_t boardId, ReportFormat format)
{
    TextReport text(board);
    JsonReport json(board);
    // Both reports are built, but only the chosen one is used; the cast gives the conditional a
    // common Report& type.
    Report& report = format == ReportFormat::Json ? static_cast<Report&>(json) : text;

    report.Begin(slot, boardId);
    report.Block("controller", BlockBytes(board, sim::Block::Controller, sim::Envy24htBoard::kControllerBlockBytes));
    report.Block("multitrack", BlockBytes(board, sim::Block::Multitrack, sim::Envy24htBoard::kMultitrackBlockBytes));
    const sim::DacAdcCodecState codec = board.DacAdcCodec();
    report.Converter("DAC/ADC codec", Written(codec.registers, codec.written), 3);
    const sim::SpdifReceiverState receiver = board.SpdifReceiver();
    report.Converter("S/PDIF receiver", Written(receiver.registers, receiver.written), 2);
    const sim::Ac97CodecState ac97 = board.Ac97Codec();
    report.Converter("AC'97 codec", Written(ac97.registers, ac97.written), 4);
    // The multitrack bytes at 0x18, 0x1B and 0x03 go in as start, pause and interrupt mask, in
    // that order.
    report.Dma(board.RegisterByte(sim::Block::Multitrack, 0x18), board.RegisterByte(sim::Block::Multitrack, 0x1B),
               board.RegisterByte(sim::Block::Multitrack, 0x03));
    std::vector<std::string> log = board.MalformedTransferLog();
    // Keeps the last 20 lines, so 25 lines lose the first 5. The count passed on is still the
    // board's full total.
    if (log.size() > kMalformedLinesShown) {
        log.erase(log.begin(), log.end() - kMalformedLinesShown);
    }
    report.Malformed(board.MalformedTransfers(), log);
    return report.End();
}

} // namespace cardhost

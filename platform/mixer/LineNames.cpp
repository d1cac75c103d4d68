#include "platform/mixer/LineNames.h"

#include <cctype>

namespace krv5mixer {

namespace {

constexpr kswire::Guid TerminalType(uint32_t data1)
{
    return {data1, 0xF70F, 0x11D0, {0xB9, 0x17, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
}

constexpr kswire::Guid AudioFunctionName(uint32_t data1)
{
    return {data1, 0x9905, 0x11D1, {0x95, 0xA9, 0x00, 0xC0, 0x4F, 0xB9, 0x25, 0xD3}};
}

struct NamedPin {
    kswire::Guid name;
    const char* shortName;
    const char* longName;
    uint32_t componentType;
};

const NamedPin kNamedPins[] = {
    {TerminalType(0xDFF220E3), "CD", "CD Audio", kComponentSourceCompactDisc},       // CD_PLAYER
    {AudioFunctionName(0x185FEDF9), "Line", "Line In", kComponentSourceLine},         // LINE_IN
    {TerminalType(0xDFF21FE3), "Line", "Line In", kComponentSourceLine},              // LINE_CONNECTOR
    {TerminalType(0xDFF21FE1), "Aux", "Aux", kComponentSourceAuxiliary},              // ANALOG_CONNECTOR
    {TerminalType(0xDFF21BE1), "Mic", "Microphone", kComponentSourceMicrophone},      // MICROPHONE
    {TerminalType(0xDFF21FE5), "SPDIF", "SPDIF In", kComponentSourceDigital},         // SPDIF_INTERFACE
    {TerminalType(0xDFF21FE4), "Wave", "Wave", kComponentSourceWaveOut},              // LEGACY_AUDIO_CONNECTOR
    // The card's own names.
    {{0x00DFF077, 0x96E3, 0x11D2, {0xAC, 0x4C, 0x00, 0xC0, 0x4F, 0x8E, 0xFB, 0x68}}, "Mix", "Stereo Mix",
     kComponentSourceAnalog},
    {{0xC28B0DB5, 0x672A, 0x49A2, {0xA4, 0xF7, 0x57, 0xA9, 0x61, 0x9A, 0xA7, 0xC2}}, "BS", "Back Surround",
     kComponentSourceAnalog},
    {{0x5E7C8DE3, 0x8858, 0x47C2, {0xA0, 0x1B, 0x7F, 0x6B, 0x67, 0x7A, 0xFB, 0x02}}, "Center", "Center",
     kComponentSourceAnalog},
    {{0x74A01E0D, 0x61F7, 0x4378, {0x8B, 0xB7, 0xC2, 0x6D, 0x6C, 0xF1, 0x43, 0x27}}, "LFE", "LFE",
     kComponentSourceAnalog},
    {{0x5CC77870, 0xD821, 0x11D3, {0x94, 0x3D, 0x00, 0x40, 0x33, 0x9F, 0xD9, 0xC2}}, "Rear", "Rear",
     kComponentSourceAnalog},
    {{0xFEFB4813, 0xD820, 0x11D3, {0x94, 0x3D, 0x00, 0x40, 0x33, 0x9F, 0xD9, 0xC2}}, "Front", "Front",
     kComponentSourceAnalog},
};

const NamedPin* FindNamed(const kswire::Guid& guid)
{
    for (const NamedPin& pin : kNamedPins) {
        if (pin.name == guid) {
            return &pin;
        }
    }
    return nullptr;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

} // namespace

std::string FitName(std::string text, size_t chars)
{
    if (text.size() >= chars) {
        text.resize(chars - 1);
    }
    return text;
}

const kswire::Guid kLegacyAudioConnector = TerminalType(0xDFF21FE4);
const kswire::Guid kSpeakerCategory = TerminalType(0xDFF21CE1);

LineName WaveLineName()
{
    const NamedPin* wave = FindNamed(kLegacyAudioConnector);
    return {wave->shortName, wave->longName, wave->componentType};
}

LineName NameOfSourcePin(const FilterPin& pin, uint32_t pinId)
{
    if (const NamedPin* named = FindNamed(pin.name)) {
        return {named->shortName, named->longName, named->componentType};
    }
    const NamedPin* byCategory = FindNamed(pin.category);
    const uint32_t type = byCategory ? byCategory->componentType : kComponentSourceAnalog;
    if (!pin.nameText.empty()) {
        return {FitName(pin.nameText, kShortNameChars), FitName(pin.nameText, kNameChars), type};
    }
    if (byCategory) {
        return {byCategory->shortName, byCategory->longName, type};
    }
    const std::string text = "Input " + std::to_string(pinId);
    return {text, text, type};
}

std::optional<kswire::Guid> ParseGuid(std::string_view text)
{
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
        text = text.substr(1, 36);
    }
    if (text.size() != 36) {
        return std::nullopt;
    }
    uint8_t bytes[16];
    size_t count = 0;
    for (size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            ++i;
            continue;
        }
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes[count++] = static_cast<uint8_t>(high << 4 | low);
        i += 2;
    }
    kswire::Guid guid{};
    guid.data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    guid.data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    guid.data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) {
        guid.data4[i] = bytes[8 + i];
    }
    return guid;
}

} // namespace krv5mixer

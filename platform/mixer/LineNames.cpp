/*
 * Gives mixer line names and component types to kernel-streaming pins and parses textual GUIDs.
 * NameOfSourcePin tries the pin's name GUID against kNamedPins, then the card's own pin names,
 * then the pin's name text, then the names of its category, and finally falls back to "Input n".
 * Where a category GUID matches, it supplies the component type for the text-based and numbered
 * names. FitName cuts text to fit a fixed-size buffer that keeps room for its terminator.
 */
#include "platform/mixer/LineNames.h"

#include "common/PinNames.h"

#include <cctype>

namespace krv5mixer {

namespace {

// The two builders fix the last three GUID fields, so the table entries differ only in data1.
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

// FindNamed returns the first match, so entries are searched in table order. Two different GUIDs
// both map to "Line".
const NamedPin kNamedPins[] = {
    {TerminalType(0xDFF220E3), "CD", "CD Audio", kComponentSourceCompactDisc},       // CD_PLAYER
    {AudioFunctionName(0x185FEDF9), "Line", "Line In", kComponentSourceLine},         // LINE_IN
    {TerminalType(0xDFF21FE3), "Line", "Line In", kComponentSourceLine},              // LINE_CONNECTOR
    {TerminalType(0xDFF21FE1), "Aux", "Aux", kComponentSourceAuxiliary},              // ANALOG_CONNECTOR
    {TerminalType(0xDFF21BE1), "Mic", "Microphone", kComponentSourceMicrophone},      // MICROPHONE
    {TerminalType(0xDFF21FE5), "SPDIF", "SPDIF In", kComponentSourceDigital},         // SPDIF_INTERFACE
    {TerminalType(0xDFF21FE4), "Wave", "Wave", kComponentSourceWaveOut},              // LEGACY_AUDIO_CONNECTOR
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

// The card's own pins, named by identifier or by the text registered for it.
std::optional<LineName> OwnLineName(const FilterPin& pin)
{
    for (const krv5::OwnPinName& own : krv5::kOwnPinNames) {
        // A pin matches a card name by its name GUID, or by its name text when it has no name
        // GUID.
        if (own.name == pin.name || (pin.name == kswire::kNullGuid && pin.nameText == own.text)) {
            return LineName{own.shortText, own.text, kComponentSourceAnalog};
        }
    }
    return std::nullopt;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // tolower lets 'A' to 'F' count as well; the unsigned char cast keeps negative chars a valid
    // argument.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

} // namespace

std::string FitName(std::string text, size_t chars)
{
    // Keeps at most chars - 1 characters so a terminator still fits. With chars 8, a 10-character
    // text becomes 7 characters, while a 5-character text is returned unchanged.
    if (text.size() >= chars) {
        text.resize(chars - 1);
    }
    return text;
}

const kswire::Guid kLegacyAudioConnector = TerminalType(0xDFF21FE4);
const kswire::Guid kSpeakerCategory = TerminalType(0xDFF21CE1);

LineName WaveLineName()
{
    // kLegacyAudioConnector is an entry of kNamedPins, so the lookup finds the "Wave" names.
    const NamedPin* wave = FindNamed(kLegacyAudioConnector);
    return {wave->shortName, wave->longName, wave->componentType};
}

LineName NameOfSourcePin(const FilterPin& pin, uint32_t pinId)
{
    if (const NamedPin* named = FindNamed(pin.name)) {
        return {named->shortName, named->longName, named->componentType};
    }
    if (const std::optional<LineName> own = OwnLineName(pin)) {
        return *own;
    }
    // The category is looked up even when the pin has name text, so a recognised category still
    // sets the component type.
    const NamedPin* byCategory = FindNamed(pin.category);
    const uint32_t type = byCategory ? byCategory->componentType : kComponentSourceAnalog;
    if (!pin.nameText.empty()) {
        return {FitName(pin.nameText, kShortNameChars), FitName(pin.nameText, kNameChars), type};
    }
    if (byCategory) {
        return {byCategory->shortName, byCategory->longName, type};
    }
    // For pin 3 both names are "Input 3".
    const std::string text = "Input " + std::to_string(pinId);
    return {text, text, type};
}

std::optional<kswire::Guid> ParseGuid(std::string_view text)
{
    // Braces are removed only when the text is 38 characters long and both are present.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
        text = text.substr(1, 36);
    }
    if (text.size() != 36) {
        return std::nullopt;
    }
    uint8_t bytes[16];
    size_t count = 0;
    for (size_t i = 0; i < text.size();) {
        // Dashes must sit at 8, 13, 18 and 23. Every other position starts a pair of hex digits,
        // giving 32 digits, or 16 bytes, in 36 characters.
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
    // data1 to data3 are read big-endian, in the order they appear in the text; data4 takes the
    // last eight bytes as they come.
    guid.data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    guid.data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    guid.data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) {
        guid.data4[i] = bytes[8 + i];
    }
    return guid;
}

} // namespace krv5mixer

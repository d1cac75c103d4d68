// A second mixer program for the two-program tests: opens the card's model as the
// mixer program does and writes the values its command line names, in order.
//   mixer_model_peer ID=V[,V...] ...
// Exits 0 when every write was accepted, 1 when one was refused, 2 on bad usage.
#include "mixer/model/HeadlessSeams.h"
#include "mixer/model/win32/WindowsCardModel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Parses one "ID=V[,V...]" argument. strtoul with base 0 takes decimal, hex after 0x or octal
// after a leading 0, so "0x10=5,7" gives id 16 and values {5, 7}.
bool ParseWrite(const char* text, uint32_t* controlId, std::vector<uint32_t>* values)
{
    char* end = nullptr;
    *controlId = static_cast<uint32_t>(std::strtoul(text, &end, 0));
    // The id needs at least one digit and must be followed directly by '='.
    if (end == text || *end != '=') {
        return false;
    }
    values->clear();
    // Each pass reads one value after the '=' or a ','; an empty value such as "3=5,," fails at
    // the second comma.
    do {
        const char* from = end + 1;
        values->push_back(static_cast<uint32_t>(std::strtoul(from, &end, 0)));
        if (end == from) {
            return false;
        }
    } while (*end == ',');
    // Anything left after the last value, as in "3=5x", makes the argument invalid.
    return *end == '\0';
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: mixer_model_peer ID=V[,V...] ...\n"
                             "writes each control's values through the card's mixer model, in order\n");
        // "--help" prints the usage and succeeds; no arguments at all is bad usage.
        return argc < 2 ? 2 : 0;
    }
    auto model = krv5model::CreateWindowsCardModel(std::make_unique<krv5model::StreamMessages>(stderr), nullptr,
                                                   nullptr);
    // Failing to open the device counts as a refusal (exit 1), not bad usage.
    if (!model->Open(krv5model::kCardMixerDevice, 0, 0)) {
        std::fprintf(stderr, "mixer_model_peer: cannot open \"%s\"\n", krv5model::kCardMixerDevice);
        return 1;
    }
    // Arguments are parsed and written one at a time, so a bad later argument still leaves the
    // earlier writes applied.
    for (int i = 1; i < argc; ++i) {
        uint32_t controlId = 0;
        std::vector<uint32_t> values;
        if (!ParseWrite(argv[i], &controlId, &values)) {
            std::fprintf(stderr, "mixer_model_peer: \"%s\" is not ID=V[,V...]\n", argv[i]);
            return 2;
        }
        krv5model::MixerControlRecord* record = nullptr;
        // An unknown id or a value count different from the record's count is bad usage, found
        // before anything is sent for that argument.
        if (!model->FindControl(controlId, &record) || record->count != values.size()) {
            std::fprintf(stderr, "mixer_model_peer: control %s has no %zu values\n", argv[i], values.size());
            return 2;
        }
        // The size is in bytes, four per uint32_t value.
        if (!model->SetUnsignedValues(controlId, values.data(), static_cast<uint32_t>(values.size() * 4))) {
            std::fprintf(stderr, "mixer_model_peer: the device refused %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}

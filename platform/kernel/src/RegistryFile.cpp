/*
 * Converts the registry tree to and from a line-oriented text file. Save walks the tree depth
 * first and writes, for each non-volatile key, a key line with its full path followed by its value
 * lines. Load parses into a scratch node, so a malformed file leaves the caller's tree untouched,
 * and only then moves the parsed subkeys over. Names pass through percent escaping and data
 * through hex, with "-" standing for empty data.
 */
#include "platform/kernel/src/RegistryFile.h"

#include "platform/kernel/host/Strings.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace kernel::detail {

namespace {

// The first line must equal this text exactly, or the file is rejected.
constexpr const char* kHeader = "krv5-registry 1";

// Converts to UTF-8 and then replaces '%', LF and CR with %XX in upper-case hex, so a name can
// never break a line. For example, "a%b" becomes "a%25b". Spaces stay as they are, since the name
// is always the last field of a line.
std::string Escape(std::u16string_view text)
{
    std::string escaped;
    for (const char c : ToUtf8(text)) {
        if (c == '%' || c == '\n' || c == '\r') {
            char code[4];
            std::snprintf(code, sizeof(code), "%%%02X", static_cast<unsigned char>(c));
            escaped += code;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// Each '%' must be followed by two more characters, so a string ending in "%2" fails. The decoded
// bytes are converted from UTF-8 only after the whole string has been read.
bool Unescape(std::string_view text, std::u16string* out)
{
    std::string raw;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            raw += text[i];
            continue;
        }
        if (i + 2 >= text.size()) {
            return false;
        }
        unsigned value = 0;
        if (std::sscanf(std::string(text.substr(i + 1, 2)).c_str(), "%2x", &value) != 1) {
            return false;
        }
        raw += static_cast<char>(value);
        i += 2;
    }
    *out = ToU16(raw);
    return true;
}

// Writes two lower-case digits per byte; for example, bytes 2a 00 00 00 become "2a000000". Empty
// data is written as "-" because the value line needs a non-empty field between its spaces.
std::string Hex(const std::vector<UCHAR>& data)
{
    if (data.empty()) {
        return "-";
    }
    std::string hex;
    char digits[3];
    for (const UCHAR byte : data) {
        std::snprintf(digits, sizeof(digits), "%02x", byte);
        hex += digits;
    }
    return hex;
}

// An odd number of digits is rejected. data is cleared first, so on failure it may hold a partial
// result.
bool ParseHex(std::string_view hex, std::vector<UCHAR>* data)
{
    data->clear();
    if (hex == "-") {
        return true;
    }
    if (hex.size() % 2 != 0) {
        return false;
    }
    for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(std::string(hex.substr(i, 2)).c_str(), "%2x", &value) != 1) {
            return false;
        }
        data->push_back(static_cast<UCHAR>(value));
    }
    return true;
}

// A volatile key returns before recursing, so its whole subtree is left out. The root, passed with
// an empty path, writes no key line and none of its values; it only recurses into its children.
void WriteKey(std::ostream& out, const RegistryNode& node, const std::u16string& path)
{
    if (node.isVolatile) {
        return;
    }
    if (!path.empty()) {
        out << "key " << Escape(path) << '\n';
        for (const RegistryValueRecord& value : node.values) {
            out << "value " << value.type << ' ' << Hex(value.data) << ' ' << Escape(value.name) << '\n';
        }
    }
    for (const RegistryNodePtr& subkey : node.subkeys) {
        // Paths are joined with backslashes starting from the root's children, giving for example
        // Machine\System.
        WriteKey(out, *subkey, path.empty() ? subkey->name : path + u"\\" + subkey->name);
    }
}

// The lookup ignores case, so repeated key lines or lines that differ only in case merge into one
// node, and their values are appended to it.
RegistryNode* FindOrAddChild(RegistryNode& parent, const std::u16string& name)
{
    for (const RegistryNodePtr& subkey : parent.subkeys) {
        if (EqualsIgnoreCase(subkey->name, name)) {
            return subkey.get();
        }
    }
    auto child = std::make_shared<RegistryNode>();
    child->name = name;
    child->parent = &parent;
    parent.subkeys.push_back(child);
    return child.get();
}

// Splits on backslashes. An empty component, which comes from an empty path or a leading, trailing
// or doubled backslash, returns null and the line is rejected. For example, for Machine\System the
// first component ends at the backslash, and the second ends at size(), after which start becomes
// size()+1 and the loop exits.
RegistryNode* AddKeyPath(RegistryNode& root, const std::u16string& path)
{
    RegistryNode* node = &root;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find(u'\\', start), path.size());
        const std::u16string component = path.substr(start, end - start);
        if (component.empty()) {
            return nullptr;
        }
        node = FindOrAddChild(*node, component);
        start = end + 1;
    }
    return node;
}

// For example, "4 2a000000 SomeName" gives type 4, four data bytes and the name SomeName. The line
// must contain a second space, even when the name after it is empty.
bool ParseValueLine(std::string_view rest, RegistryNode& key)
{
    // "<type> <hex> <name>"; the name may be empty or contain spaces.
    const size_t typeEnd = rest.find(' ');
    if (typeEnd == std::string_view::npos) {
        return false;
    }
    const size_t hexEnd = rest.find(' ', typeEnd + 1);
    if (hexEnd == std::string_view::npos) {
        return false;
    }
    RegistryValueRecord value;
    unsigned long type = 0;
    if (std::sscanf(std::string(rest.substr(0, typeEnd)).c_str(), "%lu", &type) != 1) {
        return false;
    }
    value.type = static_cast<ULONG>(type);
    if (!ParseHex(rest.substr(typeEnd + 1, hexEnd - typeEnd - 1), &value.data) ||
        !Unescape(rest.substr(hexEnd + 1), &value.name)) {
        return false;
    }
    key.values.push_back(std::move(value));
    return true;
}

// current is the node of the latest key line. A value line before any key line is rejected, blank
// lines are skipped, and any other kind of line fails the whole parse.
bool ParseInto(std::istream& in, RegistryNode& root)
{
    std::string line;
    if (!std::getline(in, line) || line != kHeader) {
        return false;
    }
    RegistryNode* current = nullptr;
    while (std::getline(in, line)) {
        const std::string_view text(line);
        if (text.substr(0, 4) == "key ") {
            std::u16string path;
            if (!Unescape(text.substr(4), &path) || !(current = AddKeyPath(root, path))) {
                return false;
            }
        } else if (text.substr(0, 6) == "value ") {
            if (!current || !ParseValueLine(text.substr(6), *current)) {
                return false;
            }
        } else if (!text.empty()) {
            return false;
        }
    }
    return true;
}

}  // namespace

// When the existence check itself errors, Load returns false; a file that is merely absent returns
// true with root unchanged.
bool RegistryFile::Load(const std::string& path, const RegistryNodePtr& root)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return !error;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    RegistryNode loaded;
    if (!ParseInto(in, loaded)) {
        return false;
    }
    // The parsed subkeys replace root's subkeys entirely, while root's own values are left as they
    // were. Each parent pointer is redirected because it pointed at the scratch node, which is
    // destroyed when Load returns.
    root->subkeys = std::move(loaded.subkeys);
    for (const RegistryNodePtr& subkey : root->subkeys) {
        subkey->parent = root.get();
    }
    return true;
}

// Writes to path plus ".new" and then renames that file over path, so a failed write leaves the
// previous file in place. The inner scope closes the stream before the rename.
bool RegistryFile::Save(const std::string& path, const RegistryNode& root)
{
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        out << kHeader << '\n';
        WriteKey(out, root, u"");
        out.flush();
        // Checking the stream state after the flush catches write errors that occurred along the
        // way.
        if (!out) {
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

}  // namespace kernel::detail

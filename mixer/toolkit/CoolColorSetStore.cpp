#include "mixer/toolkit/CoolColorSetStore.h"

#include <cstring>

CCoolColorSetStore::CCoolColorSetStore(HKEY root, LPCSTR path) : m_key(root, path) {}

bool CCoolColorSetStore::ReadSet(LPCSTR subkey, const std::string& name, CoolColorSet* out) const
{
    // The registry refuses a longer value for this buffer, and reports a shorter one
    // by its size: only exactly 24 bytes are a set.
    CoolColorSet set = {};
    DWORD size = sizeof set;
    if (out == nullptr || !m_key.ReadBinary(name.c_str(), &set, &size, subkey) ||
        size != sizeof set) {
        return false;
    }
    *out = set;
    return true;
}

bool CCoolColorSetStore::ReadDefault(const std::string& programName, CoolColorSet* out) const
{
    return !programName.empty() && ReadSet(kDefaultSets, programName, out);
}

std::string CCoolColorSetStore::ProgramName()
{
    char path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) {
        return {};
    }
    const char* name = std::strrchr(path, '\\');
    return name != nullptr ? name + 1 : path;
}

std::vector<std::string> CCoolColorSetStore::UserSetNames() const
{
    std::vector<std::string> names;
    const int count = m_key.Count(CRegistryKey::Values, kUserSets);
    for (int index = 0; index < count; ++index) {
        char name[kMaxNameLength + 1] = {};
        if (m_key.GetValueName(index, name, sizeof name, kUserSets)) {
            names.emplace_back(name);
        }
    }
    return names;
}

bool CCoolColorSetStore::Exists(const std::string& name) const
{
    for (const std::string& stored : UserSetNames()) {
        if (::lstrcmpiA(stored.c_str(), name.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

bool CCoolColorSetStore::Read(const std::string& name, CoolColorSet* out) const
{
    return ReadSet(kUserSets, name, out);
}

bool CCoolColorSetStore::Write(const std::string& name, const CoolColorSet& set) const
{
    return !name.empty() && m_key.WriteBinary(name.c_str(), &set, sizeof set, kUserSets);
}

bool CCoolColorSetStore::Delete(const std::string& name) const
{
    return m_key.DeleteValue(name.c_str(), kUserSets);
}

bool CCoolColorSetStore::Rename(const std::string& from, const std::string& to) const
{
    CoolColorSet set = {};
    if (to.empty() || !Read(from, &set)) {
        return false;
    }
    if (::lstrcmpiA(from.c_str(), to.c_str()) == 0) {
        // The registry takes both names for one value: writing first would keep the
        // old spelling and deleting after would lose the set.
        if (!Delete(from)) {
            return false;
        }
        if (!Write(to, set)) {
            Write(from, set); // put it back as it was
            return false;
        }
        return true;
    }
    return Write(to, set) && Delete(from);
}

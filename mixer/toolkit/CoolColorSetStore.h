// The colour sets kept in the registry: a default set per program under "Default
// sets" and the user's named sets under "User sets", each a 24-byte binary value.
// A value of any other size is no colour set: it is never applied, and never read
// past its end.
#pragma once

#include "mixer/app/RegistryKey.h"
#include "mixer/toolkit/CoolColorSet.h"

#include <string>
#include <vector>

class CCoolColorSetStore {
public:
    static constexpr char kCoolColorsPath[] = "Software\\Halvorn\\Cool Colors";
    static constexpr char kDefaultSets[] = "Default sets";
    static constexpr char kUserSets[] = "User sets";
    // The longest set name kept; the name dialog takes no more.
    static constexpr int kMaxNameLength = 255;

    explicit CCoolColorSetStore(HKEY root = HKEY_CURRENT_USER, LPCSTR path = kCoolColorsPath);

    const CRegistryKey& Key() const { return m_key; }

    // The default set stored for the program of this file name (no folder).
    bool ReadDefault(const std::string& programName, CoolColorSet* out) const;
    // The running program's file name, as the default sets are named.
    static std::string ProgramName();

    // The user sets' names in the registry's order (names too long to be a set's skipped).
    std::vector<std::string> UserSetNames() const;
    // Whether a user set of this name exists, whatever it holds (names compare as the
    // registry compares them, without regard to case).
    bool Exists(const std::string& name) const;
    bool Read(const std::string& name, CoolColorSet* out) const;
    // Creates the key and subkey when missing.
    bool Write(const std::string& name, const CoolColorSet& set) const;
    bool Delete(const std::string& name) const;
    // Moves a readable set to a new name, overwriting a set of that name; a new name
    // that differs only in case renames the value itself. False, and nothing changed,
    // when the old set cannot be read or the new name is empty.
    bool Rename(const std::string& from, const std::string& to) const;

private:
    bool ReadSet(LPCSTR subkey, const std::string& name, CoolColorSet* out) const;

    CRegistryKey m_key;
};

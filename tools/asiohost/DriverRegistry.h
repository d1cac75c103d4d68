// The ASIO drivers installed on the machine, found as hosts find them: one key per
// driver under HKLM\SOFTWARE\ASIO, whose "CLSID" value names the COM class and
// whose "Description" is what a host shows.
#pragma once

#include <objbase.h>

#include <string>
#include <vector>

namespace asiohost {

struct DriverEntry {
    std::string name;         // the key's name
    std::string clsidText;    // as registered
    CLSID clsid{};
    std::string description;  // the key's name when there is none
    std::string problem;      // why the entry cannot be loaded; empty when it can
};

// In the registry's order. Empty when the ASIO key does not exist.
std::vector<DriverEntry> ListDrivers();

// The entry called `name` (case-insensitive), else the first that can be loaded.
// Throws Failure naming what is registered when there is no such entry.
DriverEntry ChooseDriver(const std::vector<DriverEntry>& entries, const std::string* name);

} // namespace asiohost

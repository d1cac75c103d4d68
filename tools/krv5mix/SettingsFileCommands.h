// krv5mix save and load: the whole mixer state in a ".ams" settings file, through
// the mixer program's card model.
#pragma once

#include "tools/krv5ctl/CommandLine.h"

#include <span>
#include <string>

namespace krv5mix {

void SaveSettings(const krv5ctl::Invocation& invocation, std::span<const std::string> args);
void LoadSettings(const krv5ctl::Invocation& invocation, std::span<const std::string> args);

} // namespace krv5mix

// The configuration file "krobe.cfg" and the file named on the command line: eight plain lines.
#pragma once

#include <string>

#include "door/visit.h"

namespace tc {

// Reads the eight lines of `name` into v.config: all eight for "krobe.cfg"; for the file named
// on the command line lines 1 to 6 replace those of "krobe.cfg" (7 and 8 are read, not used).
void ReadConfig(Visit& v, const std::string& name);

// Line 6 (the host version) of the configuration file `name`, for decisions that must be made
// before a visit starts; empty when the file cannot be read. Raises nothing.
std::string PeekHostVersion(const std::string& name);

}  // namespace tc

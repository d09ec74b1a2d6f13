#pragma once
#include <string>

namespace common {

// Start with the session: flag "1" (exactly) writes the autostart entry
// "Velto" that starts this program; any other flag removes it.
void SetAutoRunValue(const std::string& flag);

}  // namespace common

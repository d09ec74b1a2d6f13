#pragma once
// 32-bit Windows programs and the Wine that would run them. Most older
// Windows games are 32-bit (PE machine type i386); Debian's `wine64` alone
// cannot run them, it needs `wine32` (the i386 architecture) beside it. A
// 32-bit program is refused before it starts when the Wine to use has a
// layout this knows and its 32-bit part is missing; a Wine of a layout it
// does not know is given the program (its own error then reaches the
// player as a failed start).
//
//   if (services::IsPe32(path) && !services::WineRuns32Bit(wine)) refuse(...);
#include <string>

namespace services {

// True for a PE image whose COFF machine type is i386 (0x14c).
bool IsPe32(const std::string& path);

// False when `wine` (a full path) is a Wine whose 32-bit loader is known to
// be missing: Debian's layout (/usr/bin/wine beside /usr/lib/wine/ holding
// `wine64` but no 32-bit `wine`) or an upstream build whose lib/wine has an
// x86_64-unix folder but no i386-unix one. True otherwise.
bool WineRuns32Bit(const std::string& wine);

}  // namespace services

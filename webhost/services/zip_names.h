#pragma once
// Entry names of zip archives: from the stored bytes to a relative name that
// stays below the folder it is extracted to.
#include <string>
#include <string_view>

namespace services {

// The stored name as UTF-8 text. Bytes that are valid UTF-8 are taken as
// they are (this covers every entry flagged UTF-8 by general purpose bit 11;
// a flagged name that is not valid UTF-8 is decoded like an unflagged one).
// Other bytes are what a Windows tool wrote in its code page: GBK (CP936)
// when they decode as such, else CP437, which decodes every byte. The name
// ends at a NUL byte, as a C string would.
std::string DecodeZipName(std::string_view stored);

// Strips drives, leading separators and climbing parts from `name` until
// none is left: a "X:" prefix, a leading "\" or "/", everything up to the
// first "\..\", "\../", "/../" or "/..\", and a leading ".." with its
// separator. Both "\" and "/" separate levels.
std::string MakeSafeZipName(std::string name);

bool IsZipSeparator(char c);

}  // namespace services

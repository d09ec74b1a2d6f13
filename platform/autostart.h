#pragma once
// Start-with-session switch: the XDG autostart entry
// <config>/autostart/<name>.desktop that starts `programPath` at log-in.
#include <string>

namespace platform {

// Writes the entry (atomically). False when it cannot be written.
bool WriteAutostartEntry(const std::string& name, const std::string& programPath);
// Removes the entry; removing an absent entry is a success that changes nothing.
bool RemoveAutostartEntry(const std::string& name);
std::string AutostartEntryPath(const std::string& name);

// Quotes one argument for an Exec line of a desktop entry: double quotes,
// with " ` $ \ escaped, then the string-value escaping of backslashes, and
// % doubled (field codes).
std::string QuoteDesktopExecArgument(const std::string& arg);

}  // namespace platform

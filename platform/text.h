#pragma once
// Small text helpers shared by the file formats of the platform layer.
#include <string>
#include <string_view>

namespace platform {

// Case-insensitive comparison for names (INI sections and keys, registry key
// and value names). Only ASCII letters are folded; other bytes compare as is.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

std::string_view TrimSpaces(std::string_view s);

// The text with ASCII letters in lower case; other bytes unchanged.
std::string AsciiLower(std::string text);

// The user's configuration folder: $XDG_CONFIG_HOME, else ~/.config.
std::string UserConfigFolder();

// A private folder for this user's session: $XDG_RUNTIME_DIR, else
// $TMPDIR (or /tmp) + /velto-<uid> (created 0700 and checked to belong to
// the user alone); "" when that folder was planted by someone else.
std::string SessionRuntimeFolder();

// A private folder of this user that outlives the session:
// $XDG_CACHE_HOME (or ~/.cache) + /<maker>, created 0700 and checked like
// the one above; "" when it cannot be had.
std::string PrivateCacheFolder();

}  // namespace platform

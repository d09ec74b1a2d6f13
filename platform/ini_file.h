#pragma once
// INI files with the rules of the Windows profile API: sections and keys
// matched without regard to case, a missing file, section or key reads as the
// empty text, a write creates file, section and key as needed, and every
// other line of the file is kept byte for byte. UTF-8 on disk (a UTF-8 BOM is
// accepted and kept). Values are never cut, and writes are atomic.
#include <optional>
#include <string>
#include <string_view>

namespace common {

// Pure text operations, used by the file functions below.
namespace ini {
// The value of section/key in `text`, or nullopt when missing.
std::optional<std::string_view> Find(std::string_view text, std::string_view section, std::string_view key);
// `text` with section/key set to `value` (created where missing). Returns
// nullopt when section, key or value holds a line break, which would create
// new lines, sections or keys in the file.
std::optional<std::string> Set(std::string_view text, std::string_view section, std::string_view key,
                               std::string_view value);
}  // namespace ini

// `file` as given when it is absolute; a relative name names a file in
// `folder` (which ends in "/"). A program that keeps its files elsewhere than
// in its program folder resolves the names its pages give against that folder.
std::string ResolveIniPath(const std::string& file, const std::string& folder);

// A relative `file` names a file in the program folder (platform/paths.h).
std::string ReadIniString(const std::string& section, const std::string& key, const std::string& file);
// False when the write was refused (line break) or could not be done; the old
// file is then left as it was.
bool WriteIniString(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& file);

}  // namespace common

#pragma once
// Reader of the binary key-value files another launcher keeps its non-store
// shortcuts in (userdata/<user>/config/shortcuts.vdf): a tree of maps whose
// entries are a type byte, a NUL-terminated key and a value (0x00 a nested
// map, 0x01 a NUL-terminated string, 0x02 a 32-bit integer, 0x03 a float,
// 0x07 a 64-bit integer), each map closed by 0x08. The bytes are untrusted:
// nesting, the number of entries and the input size are bounded, and
// anything that does not follow the format gives nullopt, never a partial
// tree. Read only; such files are never written here.
//
//   auto root = game_entry::ReadBinaryVdf(bytes);
//   if (root) for (const auto& s : game_entry::SteamShortcuts(*root)) use(s.name, s.exe);
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game_entry {

inline constexpr size_t kMaxVdfBytes = 16 * 1024 * 1024;
inline constexpr int kMaxVdfDepth = 16;
inline constexpr size_t kMaxVdfEntries = 200000;

struct VdfNode {
  enum class Kind { Map, Text, Number };
  Kind kind = Kind::Map;
  std::string key;
  std::string text;               // Text
  int64_t number = 0;             // Number (floats as their whole part)
  std::vector<VdfNode> children;  // Map

  // The child of that key, compared without letter case (the files spell
  // "AppName" and "appname"); nullptr when there is none.
  const VdfNode* Child(std::string_view name) const;
};

// The root map (no key) of the file's bytes.
std::optional<VdfNode> ReadBinaryVdf(std::string_view bytes);

// A non-store shortcut: its name, its program (quotes taken off), its start
// folder and icon as written.
struct SteamShortcut {
  std::string name;
  std::string exe;
  std::string startDir;
  std::string icon;
};

// The shortcuts of a shortcuts.vdf tree ("shortcuts" -> "0", "1", ...);
// entries without a name or a program, or with text that is not UTF-8, are
// left out.
std::vector<SteamShortcut> SteamShortcuts(const VdfNode& root);

}  // namespace game_entry

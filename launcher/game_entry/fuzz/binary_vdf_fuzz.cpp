// Fuzz target: another launcher's binary shortcuts file read from untrusted
// bytes. Checks that a tree is read whole or not at all, within its bounds,
// and that every shortcut listed is valid UTF-8 with a name and a program.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "launcher/game_entry/binary_vdf.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

size_t CountAndCheck(const game_entry::VdfNode& node, int depth) {
  Check(depth <= game_entry::kMaxVdfDepth + 1);
  size_t n = 1;
  for (const auto& child : node.children) n += CountAndCheck(child, depth + 1);
  if (node.kind != game_entry::VdfNode::Kind::Map) Check(node.children.empty());
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto root = game_entry::ReadBinaryVdf(bytes);
  if (!root) return 0;
  Check(CountAndCheck(*root, 0) <= game_entry::kMaxVdfEntries + 1);
  for (const auto& s : game_entry::SteamShortcuts(*root)) {
    Check(!s.name.empty() && !s.exe.empty());
    for (const std::string* t : {&s.name, &s.exe, &s.startDir, &s.icon})
      Check(g_utf8_validate(t->data(), static_cast<gssize>(t->size()), nullptr));
  }
  return 0;
}

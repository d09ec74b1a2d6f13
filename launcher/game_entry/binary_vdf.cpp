/*
 * Parses binary VDF bytes into a tree of nodes and picks the shortcuts out of such a tree. Reader
 * goes through the bytes once with a cursor that only moves forward; ReadMap calls itself for
 * nested maps, and a false from any level rejects the whole input. SteamShortcuts is lenient
 * instead: it skips an entry it cannot use and keeps the others.
 */
#include "launcher/game_entry/binary_vdf.h"

#include <glib.h>

#include <cstring>

namespace game_entry {
namespace {

class Reader {
 public:
  // Keeps a view and no copy, so the bytes must outlive the reader.
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  // The entries of one map up to its 0x08; false for bytes that do not
  // follow the format or pass a bound.
  bool ReadMap(VdfNode& map, int depth) {
    // Bounds the recursion, and with it the stack that nested input can use; the root map is depth
    // 0.
    if (depth > kMaxVdfDepth) return false;
    for (;;) {
      uint8_t type = 0;
      if (!Byte(type)) return false;
      if (type == 0x08) return true;
      // The count runs over the whole input, not per map, so nested maps share one bound.
      if (++entries_ > kMaxVdfEntries) return false;
      VdfNode node;
      if (!CString(node.key)) return false;
      switch (type) {
        case 0x00:
          node.kind = VdfNode::Kind::Map;
          if (!ReadMap(node, depth + 1)) return false;
          break;
        case 0x01:
          node.kind = VdfNode::Kind::Text;
          if (!CString(node.text)) return false;
          break;
        case 0x02: {
          node.kind = VdfNode::Kind::Number;
          uint32_t v = 0;
          if (!Fixed(&v, 4)) return false;
          // The value is stored little-endian and signed: the bytes FF FF FF FF give -1.
          node.number = static_cast<int32_t>(GUINT32_FROM_LE(v));
          break;
        }
        case 0x03: {
          node.kind = VdfNode::Kind::Number;
          uint32_t v = 0;
          if (!Fixed(&v, 4)) return false;
          v = GUINT32_FROM_LE(v);
          float f = 0;
          std::memcpy(&f, &v, sizeof f);
          // Converting a float that int64_t cannot hold is undefined behaviour. The limits lie
          // just inside 2^63 (about 9.223e18), and NaN fails both comparisons, so such values
          // become 0. 2.75 becomes 2.
          node.number = f > -9.2e18f && f < 9.2e18f ? static_cast<int64_t>(f) : 0;
          break;
        }
        case 0x07: {
          node.kind = VdfNode::Kind::Number;
          uint64_t v = 0;
          if (!Fixed(&v, 8)) return false;
          node.number = static_cast<int64_t>(GUINT64_FROM_LE(v));
          break;
        }
        default: return false;
      }
      map.children.push_back(std::move(node));
    }
  }

  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  bool Byte(uint8_t& out) {
    if (at_ >= bytes_.size()) return false;
    out = static_cast<uint8_t>(bytes_[at_++]);
    return true;
  }
  bool CString(std::string& out) {
    // The terminator must lie within the bytes; a string cut off by the end fails. A lone NUL
    // gives an empty string, and at_ moves past it.
    const size_t end = bytes_.find('\0', at_);
    if (end == std::string_view::npos) return false;
    out.assign(bytes_.substr(at_, end - at_));
    at_ = end + 1;
    return true;
  }
  bool Fixed(void* out, size_t n) {
    // at_ never passes the size, so the subtraction cannot wrap.
    if (bytes_.size() - at_ < n) return false;
    std::memcpy(out, bytes_.data() + at_, n);
    at_ += n;
    return true;
  }

  std::string_view bytes_;
  size_t at_ = 0;
  size_t entries_ = 0;
};

// A missing key and a value of another kind both read as empty text.
std::string TextOf(const VdfNode& entry, std::string_view key) {
  const VdfNode* child = entry.Child(key);
  return child && child->kind == VdfNode::Kind::Text ? child->text : std::string();
}

bool IsUtf8(const std::string& text) {
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

// "\"/games/x/run.sh\"" -> /games/x/run.sh
std::string Unquoted(const std::string& text) {
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

}  // namespace

// The first match wins, ignoring ASCII case. The sizes are compared first because the comparison
// covers only name.size() characters: "icon" would otherwise match a key "icons". The pointer is
// into children and holds only while that vector is unchanged.
const VdfNode* VdfNode::Child(std::string_view name) const {
  for (const VdfNode& child : children) {
    if (child.key.size() == name.size() &&
        g_ascii_strncasecmp(child.key.c_str(), name.data(), name.size()) == 0)
      return &child;
  }
  return nullptr;
}

std::optional<VdfNode> ReadBinaryVdf(std::string_view bytes) {
  if (bytes.size() > kMaxVdfBytes) return std::nullopt;
  VdfNode root;
  Reader reader(bytes);
  // The file is the body of the root map, closed by its last byte.
  if (!reader.ReadMap(root, 0) || !reader.AtEnd()) return std::nullopt;
  return root;
}

std::vector<SteamShortcut> SteamShortcuts(const VdfNode& root) {
  std::vector<SteamShortcut> found;
  const VdfNode* list = root.Child("shortcuts");
  if (!list || list->kind != VdfNode::Kind::Map) return found;
  for (const VdfNode& entry : list->children) {
    if (entry.kind != VdfNode::Kind::Map) continue;
    SteamShortcut s{TextOf(entry, "AppName"), Unquoted(TextOf(entry, "Exe")),
                    Unquoted(TextOf(entry, "StartDir")), TextOf(entry, "icon")};
    // Name and program are required; the start folder and icon may be empty.
    if (s.name.empty() || s.exe.empty()) continue;
    if (!IsUtf8(s.name) || !IsUtf8(s.exe) || !IsUtf8(s.startDir) || !IsUtf8(s.icon)) continue;
    found.push_back(std::move(s));
  }
  return found;
}

}  // namespace game_entry

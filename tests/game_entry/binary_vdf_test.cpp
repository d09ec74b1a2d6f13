// Another launcher's binary shortcuts file, made here byte by byte: the
// shortcuts it lists, and files that are cut, hostile or too large give no
// tree at all.
#include "launcher/game_entry/binary_vdf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game_entry::ReadBinaryVdf;

// The bytes of entries as the file writes them.
std::string Map(const std::string& key, const std::string& body) {
  // A type byte, the key closed by a zero, the entries, then an end byte: Map("a", "") is 00 61 00
  // 08. The zeros are added as characters because a string literal would stop at them.
  return std::string(1, '\x00') + key + '\0' + body + '\x08';
}
std::string Text(const std::string& key, const std::string& value) {
  return std::string(1, '\x01') + key + '\0' + value + '\0';
}
std::string Int(const std::string& key, uint32_t v) {
  std::string out = std::string(1, '\x02') + key + '\0';
  // Lowest byte first: 0x8f2a11c4 is written as c4 11 2a 8f.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
  return out;
}
// The outermost map has no type byte and no key, only its end.
std::string File(const std::string& body) { return body + '\x08'; }

// `n` is the key of the entry in the list. StartDir is written in quotes, which the reader's
// result must not contain.
std::string Shortcut(const std::string& n, const std::string& name, const std::string& exe) {
  return Map(n, Int("appid", 0x8f2a11c4u) + Text("AppName", name) + Text("Exe", exe) +
                    Text("StartDir", "\"/games/x/\"") + Text("icon", "") +
                    Map("tags", Text("0", "favorite")));
}

TEST(BinaryVdf, ListsTheShortcutsOfAFile) {
  const std::string file =
      File(Map("shortcuts", Shortcut("0", "星际远征", "\"/games/x/star.sh\"") +
                                Shortcut("1", "Quoted \"Name\" <b>", "/games/y/run") +
                                // lower-case keys, as older files write them
                                Map("2", Text("appname", "Old") + Text("exe", "\"/games/old\"")) +
                                Shortcut("3", "", "/games/no-name") + Shortcut("4", "No program", "") +
                                Shortcut("5", "Bad \xff bytes", "/games/bad") + Text("6", "not a map")));
  const auto root = ReadBinaryVdf(file);
  ASSERT_TRUE(root);
  std::vector<std::string> seen;
  for (const auto& s : game_entry::SteamShortcuts(*root))
    seen.push_back(s.name + "|" + s.exe + "|" + s.startDir);
  // Entries 3 to 6 are missing: no name, no program, a name that is not valid UTF-8, and a text
  // where a map belongs. Quotes around a path are removed, those inside a name stay, and an absent
  // StartDir gives an empty one.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"星际远征|/games/x/star.sh|/games/x/",
                                      "Quoted \"Name\" <b>|/games/y/run|/games/x/", "Old|/games/old|"}));
}

TEST(BinaryVdf, RefusesFilesThatAreCutHostileOrTooLarge) {
  // Must be readable as it stands, otherwise the cut copies below would prove nothing.
  const std::string good = File(Map("shortcuts", Shortcut("0", "A", "/a")));
  ASSERT_TRUE(ReadBinaryVdf(good));
  std::string deep = Text("x", "y");
  // The `<=` makes one map more than the limit; the last loop of this test uses `<` and stops
  // exactly at it.
  for (int i = 0; i <= game_entry::kMaxVdfDepth; ++i) deep = Map("d", deep);
  std::string wide;
  for (size_t i = 0; i <= game_entry::kMaxVdfEntries; ++i) wide += Int("", 1);
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The number is cut by keeping 8 bytes from "appid": five letters, the zero and two of the four
  // value bytes.
  const Case cases[] = {
      {"empty", ""},
      {"cut in a key", good.substr(0, 5)},
      {"cut in a value", good.substr(0, good.find("/a"))},
      {"cut in a number", good.substr(0, good.find("appid") + 8)},
      {"without its last end", good.substr(0, good.size() - 1)},
      {"bytes after the end", good + "x"},
      {"an unknown type", File(std::string(1, '\x05') + "k" + '\0' + "v" + '\0')},
      {"nested too deep", File(deep)},
      {"too many entries", File(wide)},
      {"larger than the bound", File(Text("big", std::string(game_entry::kMaxVdfBytes, 'a')))},
  };
  for (const Case& c : cases) EXPECT_FALSE(ReadBinaryVdf(c.bytes)) << c.what;
  // Just inside the bounds.
  std::string deepest = Text("x", "y");
  for (int i = 0; i < game_entry::kMaxVdfDepth; ++i) deepest = Map("d", deepest);
  EXPECT_TRUE(ReadBinaryVdf(File(deepest)));
}

}  // namespace

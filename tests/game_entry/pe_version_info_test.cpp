/*
 * Feeds version resources to the parser, first as bare blocks from pe_builder, then inside built
 * PE files and linked programs. The cases keep two results apart: no value at all when the root
 * block is unusable, and a value with empty strings when the root is sound but the texts can't be
 * reached. Several tests damage one length field of a good block, using offsets that follow from
 * the layout pe_builder writes.
 */
#include "launcher/game_entry/pe_version_info.h"

#include <gtest/gtest.h>

#include "launcher/game_entry/executable_kind.h"
#include "tests/game_entry/pe_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using game_entry::MemorySource;
using game_entry::ParseVersionResource;
using game_entry::PeVersionInfo;
using game_entry::ReadPeVersionInfo;
using namespace pe_builder;

std::string Described(const std::u16string& description) {
  // The description sits between two other strings, so the walk has to pass over a sibling to
  // reach it.
  return VersionInfo(
      {{VersionString(u"CompanyName", u"Tavoro"), VersionString(u"FileDescription", description),
        VersionString(u"ProductName", u"Star Quest")}});
}

// The same block with its wLength (first two bytes at `at`) replaced.
std::string WithLength(std::string bytes, size_t at, uint16_t length) {
  // The block comes in by value, so the caller's good copy stays intact for the next case. The low
  // byte goes first.
  bytes[at] = static_cast<char>(length & 0xff);
  bytes[at + 1] = static_cast<char>(length >> 8);
  return bytes;
}

// "Game" with its terminator is 5 units, and the odd block says 10; reading 10 units would pass
// the end of the block. In the case with two tables the description comes from the first and the
// product from the second, so each field is filled on its own.
TEST(PeVersionInfoTest, ReadsTheStringsOfWellFormedAndOddBlocks) {
  const std::string plain = Described(u"Star Quest Setup");
  // The description's value length counted in bytes (some linkers do): the
  // text still ends at its terminator.
  std::string bytesCounted =
      VersionInfo({{VersionBlock(u"FileDescription", Utf16(u"Game") + std::string(2, '\0'), 10, 1)}});
  struct Case {
    const char* what;
    std::string data;
    std::string description;
    std::string product;
  } cases[] = {
      {"plain", plain, "Star Quest Setup", "Star Quest"},
      {"Chinese and a surrogate pair", Described(u"星际远征 \U0001F3AE"), "星际远征 \U0001F3AE",
       "Star Quest"},
      {"a lone surrogate", Described(std::u16string(u"A") + char16_t(0xd800) + u"B"), "A\uFFFDB",
       "Star Quest"},
      {"value length in bytes", bytesCounted, "Game", ""},
      {"the first table wins",
       VersionInfo(
           {{VersionString(u"FileDescription", u"First")},
            {VersionString(u"FileDescription", u"Second"), VersionString(u"ProductName", u"Only Here")}}),
       "First", "Only Here"},
      {"no string table", VersionInfo({}), "", ""},
  };
  for (const Case& c : cases) {
    const std::optional<PeVersionInfo> info = ParseVersionResource(c.data);
    // Stops here when there is no value, as the next lines read through the optional.
    ASSERT_TRUE(info) << c.what;
    EXPECT_EQ(info->fileDescription, c.description) << c.what;
    EXPECT_EQ(info->productName, c.product) << c.what;
  }
}

TEST(PeVersionInfoTest, DamagedBlocksEndTheWalkInsideTheData) {
  const std::string good = Described(u"Star Quest Setup");
  // Offsets in `good`: the root's header, the key "VS_VERSION_INFO" (15
  // units + NUL = 32 bytes, at 6), padding to 40, 52 bytes of fixed info,
  // StringFileInfo at 92.
  const size_t stringFileInfo = 92;
  // Keeps the header and the 15 units of the key but drops its NUL. The length is set to the 36
  // bytes left, so the missing terminator is the only thing wrong.
  std::string unterminated = good.substr(0, 6 + 30);
  unterminated[0] = static_cast<char>(unterminated.size());
  unterminated[1] = 0;
  // Damage to the root gives no value, damage to a child gives one. The other root key ends in the
  // digit 0 instead of the letter O, and the block cut in the middle still declares its full
  // length.
  struct Case {
    const char* what;
    std::string data;
    bool parses;
  } cases[] = {
      {"root longer than the data", WithLength(good, 0, 0xffff), false},
      {"root shorter than a header", WithLength(good, 0, 4), false},
      {"root key without terminator", unterminated, false},
      {"another root key", VersionBlock(u"VS_VERSION_INF0", "", 0, 0), false},
      {"empty", "", false},
      {"child past its parent", WithLength(good, stringFileInfo, 0xfff0), true},
      {"child of length zero", WithLength(good, stringFileInfo, 0), true},
      {"cut in the middle", good.substr(0, good.size() / 2), false},
  };
  for (const Case& c : cases) {
    const std::optional<PeVersionInfo> info = ParseVersionResource(c.data);
    EXPECT_EQ(info.has_value(), c.parses) << c.what;
    if (info) {
      // All the strings lie inside StringFileInfo, so a bad length there leaves none to report.
      // With length zero, a walk that steps on by the length alone would stay in one place for
      // ever.
      EXPECT_EQ(info->fileDescription, "") << c.what;
    }
  }
}

// A child may end exactly where its parent ends, not one byte later: the
// two cases differ only in the child's wLength. The data goes on past the
// root, so that the byte after the parent is there to be (wrongly) read.
TEST(PeVersionInfoTest, AChildEndsWithinItsParentToTheByte) {
  const std::string good = Described(u"Star Quest Setup");
  const size_t stringFileInfo = 92;  // as above
  // The casts keep a byte above 127 from turning negative where char is signed.
  const size_t rootLength = static_cast<unsigned char>(good[0]) | static_cast<unsigned char>(good[1]) << 8;
  // The cases below take rootLength as the end of the block, which holds only if nothing follows
  // it in the string.
  ASSERT_EQ(rootLength, good.size());
  const std::string data = good + std::string(8, '\0');
  // VarFileInfo comes after StringFileInfo in the root, so the first case stretches the child over
  // it as well and the description is still found. One byte more and the whole child is refused.
  struct Case {
    const char* what;
    size_t childLength;
    const char* description;
  } cases[] = {
      {"ends with its parent", rootLength - stringFileInfo, "Star Quest Setup"},
      {"one byte past its parent", rootLength - stringFileInfo + 1, ""},
  };
  for (const Case& c : cases) {
    const auto info =
        ParseVersionResource(WithLength(data, stringFileInfo, static_cast<uint16_t>(c.childLength)));
    ASSERT_TRUE(info) << c.what << ": the root itself is sound";
    EXPECT_EQ(info->fileDescription, c.description) << c.what;
  }
}

// The version leaf must be found by its type in both PE formats and also when icons stand before
// it in the tree. The last case is shorter than a DOS header, and it too must give no value.
TEST(PeVersionInfoTest, FindsTheResourceInAProgram) {
  const std::string version = Described(u"Star Quest Setup");
  struct Case {
    const char* what;
    std::string pe;
    bool found;
  } cases[] = {
      {"PE32+", BuildPe({{kRtVersion, 1, version}}), true},
      {"PE32", BuildPe({{kRtVersion, 1, version}}, false), true},
      {"beside an icon group",
       BuildPe({{kRtGroupIcon, 1, GroupIcon({{48, 32, 1}})},
                {kRtIcon, 1, SolidDib32(48, 0xff0000ffu)},
                {kRtVersion, 1, version}}),
       true},
      {"no version resource", BuildPe({{kRtRcData, 1, "data"}}), false},
      {"not a PE file", "MZ but nothing else", false},
  };
  for (const Case& c : cases) {
    const std::optional<PeVersionInfo> info = ReadPeVersionInfo(MemorySource(c.pe));
    EXPECT_EQ(info.has_value(), c.found) << c.what;
    if (info) {
      EXPECT_EQ(info->fileDescription, "Star Quest Setup") << c.what;
    }
  }
}

// The programs mingw-w64 links from the .rc fixtures: what a real resource
// compiler writes.
TEST(PeVersionInfoTest, ReadsTheVersionOfLinkedPrograms) {
  const std::string dir = GAME_ENTRY_PE_DIR;
  // The skip also returns from the test, so no file is opened without a directory.
  if (dir.empty()) GTEST_SKIP() << "mingw-w64 is not installed";
  struct Case {
    const char* file;
    std::string description;
    std::string product;
  } cases[] = {
      {"version_setup.exe", "Star Quest Setup", "Star Quest"},
      {"version_game.exe", "星际远征", "星际远征"},
  };
  for (const Case& c : cases) {
    // Reads from disk through FileSource, where the tests above use memory.
    auto file = game_entry::FileSource::Open(dir + "/" + c.file);
    ASSERT_TRUE(file) << c.file;
    const std::optional<PeVersionInfo> info = ReadPeVersionInfo(*file);
    ASSERT_TRUE(info) << c.file;
    EXPECT_EQ(info->fileDescription, c.description) << c.file;
    EXPECT_EQ(info->productName, c.product) << c.file;
    // Uses the source that the version was just read from, so the earlier reads must not disturb
    // this one. A description that says Setup does not change the kind.
    EXPECT_EQ(game_entry::DetectExecutableKind(*file), game_entry::ExecutableKind::WindowsProgram);
  }
}

}  // namespace

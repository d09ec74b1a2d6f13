#include "launcher/game_entry/pe_icon_reader.h"

#include <gtest/gtest.h>

#include "launcher/game_entry/ico_blob.h"
#include "launcher/game_entry/icon_pixbuf.h"
#include "tests/game_entry/pe_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using game_entry::MemorySource;
using game_entry::ReadPeIcon;
using namespace pe_builder;

// Blue, green, red, alpha; each image's colour tells which one was chosen.
uint32_t ColourOf(const std::string& dib) {
  return static_cast<unsigned char>(dib[40]) | static_cast<unsigned char>(dib[41]) << 8 |
         static_cast<unsigned char>(dib[42]) << 16 | uint32_t{static_cast<unsigned char>(dib[43])} << 24;
}

std::string PeWithGroup(const std::vector<GroupItem>& items, bool pe32plus = true) {
  std::vector<Leaf> leaves{{kRtGroupIcon, 1, GroupIcon(items)}};
  for (const GroupItem& item : items)
    leaves.push_back({kRtIcon, item.iconId, SolidDib32(std::min(item.size, 64), 0xff000000u | item.iconId)});
  return BuildPe(leaves, pe32plus);
}

std::optional<uint16_t> ChosenId(const std::string& pe) {
  const auto icon = ReadPeIcon(MemorySource(pe));
  if (!icon) return std::nullopt;
  return static_cast<uint16_t>(ColourOf(icon->data) & 0xffff);
}

TEST(PeIconReaderTest, ChoosesTheSmallestNotBelow48ElseTheLargestThenTheDeepest) {
  struct Case {
    const char* what;
    std::vector<GroupItem> items;
    uint16_t expected;
  } cases[] = {
      {"exact size", {{16, 32, 1}, {48, 32, 2}, {256, 32, 3}}, 2},
      {"next larger over closer smaller", {{32, 32, 1}, {64, 32, 2}, {256, 32, 3}}, 2},
      {"256 over a small one", {{16, 32, 1}, {256, 32, 2}}, 2},
      {"largest when all are small", {{16, 32, 1}, {32, 32, 2}, {24, 32, 3}}, 2},
      {"deeper at equal size", {{48, 8, 1}, {48, 32, 2}, {48, 4, 3}}, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChosenId(PeWithGroup(c.items)), c.expected) << c.what;
    EXPECT_EQ(ChosenId(PeWithGroup(c.items, false)), c.expected) << c.what << " (PE32)";
  }
}

TEST(PeIconReaderTest, SkipsAnEntryWhoseImageIsMissing) {
  // The group names icon 9, which does not exist; the next best is used.
  std::string pe = BuildPe(
      {{kRtGroupIcon, 1, GroupIcon({{48, 32, 9}, {32, 32, 2}})}, {kRtIcon, 2, SolidDib32(32, 0xff000002u)}});
  EXPECT_EQ(ChosenId(pe), 2);
}

TEST(PeIconReaderTest, RefusesDamagedFiles) {
  const std::string good = PeWithGroup({{48, 32, 1}});
  ASSERT_TRUE(ChosenId(good));
  const size_t root = kSectionFileOffset;
  // Root entries: RT_ICON (3) first, then RT_GROUP_ICON (14).
  const size_t groupTypeEntry = root + 16 + 8;

  struct Damage {
    const char* what;
    size_t at;
    uint32_t value;
  } damages[] = {
      {"group type points back at the root", groupTypeEntry + 4, 0x80000000u},
      {"icon type points back at the root", root + 16 + 4, 0x80000000u},
      {"directory beyond the section", groupTypeEntry + 4, 0x80000000u | 0x7ffffff0u},
      {"65535 + 65535 entries declared", root + 12, 0xffffffffu},
      {"no PE signature", 0x40, 0},
      {"e_lfanew far away", 0x3c, 0xfffffff0u},
      {"section raw data beyond the file", 0x40 + 24 + 240 + 20, 0x7fffffffu},
      {"section raw size huge", 0x40 + 24 + 240 + 16, 0xffffffffu},
      {"section count huge", 0x40 + 4, 0xffff0001u},
  };
  for (const Damage& d : damages) {
    std::string bad = good;
    SetLe32(bad, d.at, d.value);
    const auto icon = ReadPeIcon(MemorySource(bad));  // must return, whatever it finds
    if (icon) {
      EXPECT_LE(icon->data.size(), bad.size()) << d.what;
    }
  }
  for (const Damage& d : {damages[0], damages[1], damages[2], damages[4], damages[5], damages[6]}) {
    std::string bad = good;
    SetLe32(bad, d.at, d.value);
    EXPECT_FALSE(ReadPeIcon(MemorySource(bad))) << d.what;
  }
}

TEST(PeIconReaderTest, RefusesImagesBeyondTheirSectionOrTooLarge) {
  std::string pe = PeWithGroup({{48, 32, 1}});
  // The data entries follow the directories: root (16 + 2 * 8), two type
  // directories (16 + 8 each), two name directories (16 + 8 each).
  const size_t dataEntries = kSectionFileOffset + 32 + 48 + 48;
  const size_t iconEntry = dataEntries;  // RT_ICON sorts first
  std::string outside = pe;
  SetLe32(outside, iconEntry, 0x00100000u);  // rva outside every section
  EXPECT_FALSE(ReadPeIcon(MemorySource(outside)));
  std::string huge = pe;
  SetLe32(huge, iconEntry + 4, 0xfffffff0u);
  EXPECT_FALSE(ReadPeIcon(MemorySource(huge)));
  game_entry::PeReadLimits small;
  small.maxImageBytes = 1000;
  EXPECT_FALSE(ReadPeIcon(MemorySource(pe), 48, small));
}

// Files a careless or hostile tool could write: each is well formed but for
// one field, and the reader must use only what lies where it says.
TEST(PeIconReaderTest, HostileButPlausibleGroupsAndImages) {
  const std::vector<Leaf> icons{{kRtIcon, 1, SolidDib32(32, 0xff000001u)},
                                {kRtIcon, 2, SolidDib32(48, 0xff000002u)}};
  {
    SCOPED_TRACE("group count one past its entries");
    std::string group = GroupIcon({{32, 32, 1}, {48, 32, 2}});
    group[4] = 3;
    std::vector<Leaf> leaves = icons;
    leaves.push_back({kRtGroupIcon, 1, group});
    EXPECT_EQ(ChosenId(BuildPe(leaves)), 2) << "the two entries present still count";
  }
  {
    SCOPED_TRACE("image data running past the end of its section");
    std::vector<Leaf> leaves = icons;
    leaves.push_back({kRtGroupIcon, 1, GroupIcon({{48, 32, 2}, {32, 32, 1}})});
    // Bytes after the section (an installer's appended data) make the
    // overlong read possible; only the section's own bytes may be used.
    std::string pe = BuildPe(leaves) + std::string(64, '\x7f');
    const uint32_t sectionSize = static_cast<uint32_t>(pe.size() - 64 - kSectionFileOffset);
    // Data entries follow the root (16 + 2 * 8), the type directories
    // (16 + 2 * 8 and 16 + 8) and three name directories (16 + 8 each);
    // icon 2's is the second.
    const size_t icon2Entry = kSectionFileOffset + 32 + 32 + 24 + 72 + 16;
    const uint32_t icon2At =
        game_entry::Le32(reinterpret_cast<const unsigned char*>(pe.data()) + icon2Entry) - kSectionRva;
    ASSERT_EQ(ChosenId(pe), 2) << "the preferred image, before the damage";
    SetLe32(pe, icon2Entry + 4, sectionSize - icon2At + 8);
    EXPECT_EQ(ChosenId(pe), 1) << "the image that fits its section is used instead";
  }
}

TEST(PeIconReaderTest, EveryTruncationOfARealProgramIsHandled) {
  const std::string dir = GAME_ENTRY_PE_DIR;
  if (dir.empty()) GTEST_SKIP() << "mingw-w64 was missing at configure time: no PE fixtures";
  for (const char* name : {"alpha32.exe", "paletted.exe", "png256.exe"}) {
    const std::string pe = testing_support::ReadFile(dir + "/" + name);
    const auto whole = ReadPeIcon(MemorySource(pe));
    ASSERT_TRUE(whole) << name;
    for (size_t length = 0; length < pe.size(); length += 7) {
      const auto icon = ReadPeIcon(MemorySource(std::string_view(pe).substr(0, length)));
      // A shortened file gives the same image (when an earlier part holds
      // everything needed) or none, never a partial one.
      if (icon) {
        EXPECT_EQ(icon->data, whole->data) << name << " cut at " << length;
      }
    }
  }
}

// 32-bit icons from before alpha: all alpha bytes 0, the AND mask decides.
TEST(IcoBlobTest, ZeroAlphaIconTakesItsAlphaFromTheMask) {
  std::string dib = SolidDib32(32, 0x00ff0000u);  // red, alpha 0
  const size_t maskAt = 40 + 32 * 32 * 4;
  for (int row = 0; row < 32; ++row) dib[maskAt + row * 4] = static_cast<char>(0x80);  // x = 0 clear
  const auto ico = game_entry::DibIconToIco(dib);
  ASSERT_TRUE(ico);
  game_entry::PixbufPtr image = game_entry::DecodeIconImage(dib);
  ASSERT_TRUE(image);
  const guchar* p = gdk_pixbuf_get_pixels(image.get());
  const int stride = gdk_pixbuf_get_rowstride(image.get());
  EXPECT_EQ(p[10 * stride + 0 * 4 + 3], 0) << "masked pixel";
  EXPECT_EQ(p[10 * stride + 5 * 4 + 3], 255) << "unmasked pixel";
  EXPECT_EQ(p[10 * stride + 5 * 4 + 0], 255) << "red";
}

TEST(IcoBlobTest, RefusesWhatTheDecoderShouldNotSee) {
  const std::string good = SolidDib32(16, 0xff00ff00u);
  ASSERT_TRUE(game_entry::DibIconToIco(good));
  struct Change {
    const char* what;
    size_t at;
    uint32_t value;
  } changes[] = {
      {"header larger than the image", 0, 0x10000}, {"width 0", 4, 0},     {"width 257", 4, 257},
      {"negative height", 8, 0xffffffe0u},          {"odd height", 8, 31}, {"compressed", 16, 1},
      {"2 bits per pixel", 12, 1 | 2u << 16},
  };
  for (const Change& c : changes) {
    std::string bad = good;
    SetLe32(bad, c.at, c.value);
    EXPECT_FALSE(game_entry::DibIconToIco(bad)) << c.what;
  }
  EXPECT_FALSE(game_entry::DibIconToIco(good.substr(0, 40 + 16 * 16 * 4 - 1))) << "short pixels";
  EXPECT_TRUE(game_entry::DibIconToIco(good.substr(0, 40 + 16 * 16 * 4))) << "missing mask is opaque";
}

}  // namespace

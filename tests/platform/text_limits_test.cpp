/*
 * Checks that text is cut after a number of UTF-8 characters, with broken bytes kept as they are.
 */
#include "platform/text_limits.h"

#include <gtest/gtest.h>

namespace {

TEST(CutToCharacters, CountsCharactersNotBytes) {
  struct Case {
    std::string in;
    size_t n;
    std::string want;
  };
  // Two characters of "安装软件" are 6 of its 12 bytes.
  const Case cases[] = {
      {"abc", 255, "abc"},
      {"abcdef", 3, "abc"},
      {"安装软件", 2, "安装"},
      {"a😀b", 2, "a😀"},
      {"", 5, ""},
      {"\xE5\xAE"
       "x",
       1, "\xE5\xAE"},  // a cut-off sequence counts as one
      {"\xFF\xFEz", 2, "\xFF\xFE"},
  };
  for (const Case& c : cases) EXPECT_EQ(common::CutToCharacters(c.in, c.n), c.want) << c.in;
  EXPECT_EQ(common::CutToCharacters(std::string(300, 'x'), 255).size(), 255u);
}

}  // namespace

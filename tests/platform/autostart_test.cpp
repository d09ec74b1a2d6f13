/*
 * Checks that the autorun flag is turned into a desktop entry under XDG_CONFIG_HOME, and how a
 * program path is quoted for that entry's Exec line. The first test redirects the config folder
 * and fakes the program's path, and both must be in place before SetAutoRunValue runs.
 */
#include "platform/autostart.h"

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "product/autorun.h"
#include "tests/support/temp_dir.h"

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

TEST(Autostart, FlagOneWritesEntryAnythingElseRemovesIt) {
  TempDir tmp;
  ScopedEnv config("XDG_CONFIG_HOME", tmp.path());
  common::OverrideModulePathForTesting("/opt/my games/Velto");
  const std::string entry = tmp / "autostart/Velto.desktop";

  common::SetAutoRunValue("1");
  ASSERT_TRUE(Exists(entry));
  const std::string text = ReadFile(entry);
  EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(text.find("Exec=\"/opt/my games/Velto\"\n"), std::string::npos) << text;

  for (const char* off : {"0", "", "true", "1 "}) {
    common::SetAutoRunValue(off);
    EXPECT_FALSE(Exists(entry)) << off;
  }
  EXPECT_TRUE(platform::RemoveAutostartEntry("Velto")) << "removing nothing is fine";
  common::OverrideModulePathForTesting("");
}

TEST(Autostart, ExecArgumentQuoting) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Two layers of escaping add up: quoting puts a backslash before a special character, and the
  // desktop file's string rule doubles it. So a quote gains two backslashes, a single backslash
  // becomes four, and % is doubled to keep it from being read as a field code.
  const Case cases[] = {
      {"/a b/Velto", "\"/a b/Velto\""},
      {"/x\"y", "\"/x\\\\\"y\""},
      {"/$HOME/`x`", "\"/\\\\$HOME/\\\\`x\\\\`\""},
      {"/back\\slash", "\"/back\\\\\\\\slash\""},
      {"/100%/v", "\"/100%%/v\""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::QuoteDesktopExecArgument(c.in), c.out) << c.in;
}

}  // namespace

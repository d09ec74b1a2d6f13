/*
 * Checks that the store places both ini files directly in its folder, even when that folder is
 * given with a trailing slash, and that an empty file argument resolves to the caller's default
 * while a named file is kept.
 */
#include "launcher/settings_store.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

TEST(SettingsStore, PathsAndDefaultFileArgument) {
  testing_support::TempDir tmp;
  launcher::SettingsStore store(tmp.path() + "/");
  EXPECT_EQ(store.ConfigPath(), tmp / "config.ini");
  EXPECT_EQ(store.GameDataPath(), tmp / "GameData.ini");

  // The main window's bridge means GameData.ini, the settings window's config.ini.
  using S = launcher::SettingsStore;
  // Same section and key with different values, so a mix-up of the two files would show.
  S::Write("system", "run", "1", S::Resolve("", store.ConfigPath()));
  S::Write("system", "run", "0", S::Resolve("", store.GameDataPath()));
  EXPECT_EQ(S::Read("system", "run", store.ConfigPath()), "1");
  EXPECT_EQ(S::Read("system", "run", store.GameDataPath()), "0");
  const std::string other = tmp / "other.ini";
  EXPECT_EQ(S::Resolve(other, store.ConfigPath()), other);
}

}  // namespace

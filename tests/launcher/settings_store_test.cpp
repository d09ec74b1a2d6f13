#include "launcher/settings_store.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

TEST(SettingsStore, PathsAndDefaultFileArgument) {
  testing_support::TempDir tmp;
  launcher::SettingsStore store(tmp.path() + "/");
  EXPECT_EQ(store.config_path(), tmp / "config.ini");
  EXPECT_EQ(store.game_data_path(), tmp / "GameData.ini");

  // The main window's bridge means GameData.ini, the settings window's config.ini.
  using S = launcher::SettingsStore;
  S::Write("system", "run", "1", S::Resolve("", store.config_path()));
  S::Write("system", "run", "0", S::Resolve("", store.game_data_path()));
  EXPECT_EQ(S::Read("system", "run", store.config_path()), "1");
  EXPECT_EQ(S::Read("system", "run", store.game_data_path()), "0");
  const std::string other = tmp / "other.ini";
  EXPECT_EQ(S::Resolve(other, store.config_path()), other);
}

}  // namespace

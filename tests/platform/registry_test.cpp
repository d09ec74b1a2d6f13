#include "platform/registry.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

using platform::Registry;
using platform::RegValue;
using testing_support::TempDir;

namespace {

constexpr char kImportKey[] = "Software\\Tavoro\\Velto\\addnew";

class RegistryTest : public ::testing::Test {
 protected:
  TempDir tmp;
  Registry reg{tmp / "registry"};
};

TEST_F(RegistryTest, KeysExistOnlyOnceCreated) {
  EXPECT_FALSE(reg.KeyExists(platform::kLocalMachine, kImportKey));
  EXPECT_FALSE(reg.SetString(platform::kLocalMachine, kImportKey, "a", "b"))
      << "writing never creates the key";
  EXPECT_FALSE(reg.KeyExists(platform::kLocalMachine, kImportKey));
  EXPECT_EQ(reg.GetValue(platform::kLocalMachine, kImportKey, "a"), std::nullopt);

  ASSERT_TRUE(reg.CreateKey(platform::kLocalMachine, kImportKey));
  EXPECT_TRUE(reg.KeyExists(platform::kLocalMachine, "software\\TAVORO\\velto\\AddNew\\"))
      << "names ignore case and stray separators";
  EXPECT_TRUE(reg.KeyExists(platform::kLocalMachine, "Software\\Tavoro")) << "parents too";
  EXPECT_FALSE(reg.KeyExists(platform::kCurrentUser, kImportKey)) << "roots are separate";
}

TEST_F(RegistryTest, ValuesRoundTripInOrderAndDeleteWithKey) {
  ASSERT_TRUE(reg.CreateKey(platform::kLocalMachine, kImportKey));
  ASSERT_TRUE(reg.CreateKey(platform::kLocalMachine, std::string(kImportKey) + "\\sub"));
  ASSERT_TRUE(reg.SetString(platform::kLocalMachine, kImportKey, "游戏 B", "/games/b \"x\"\\y"));
  ASSERT_TRUE(reg.SetString(platform::kLocalMachine, kImportKey, "Game A", "line1\nline2"));
  ASSERT_TRUE(reg.SetValue(platform::kLocalMachine, kImportKey,
                           {"count", RegValue::Type::Other, "dword:00000002"}));
  ASSERT_TRUE(reg.SetString(platform::kLocalMachine, kImportKey, "GAME a", "/games/a"))
      << "replaces in place";

  Registry again{tmp / "registry"};  // a fresh reader sees the file's content
  auto values = again.Values(platform::kLocalMachine, kImportKey);
  ASSERT_TRUE(values);
  ASSERT_EQ(values->size(), 3u);
  EXPECT_EQ((*values)[0].name, "游戏 B");
  EXPECT_EQ((*values)[0].data, "/games/b \"x\"\\y");
  EXPECT_EQ((*values)[1].name, "Game A");
  EXPECT_EQ((*values)[1].data, "/games/a");
  EXPECT_FALSE((*values)[2].IsString());

  // A neighbour whose name only begins the same way is another key.
  const std::string neighbour = std::string(kImportKey) + "2";
  ASSERT_TRUE(again.CreateKey(platform::kLocalMachine, neighbour));
  ASSERT_TRUE(again.SetString(platform::kLocalMachine, neighbour, "kept", "/games/kept"));

  EXPECT_TRUE(again.DeleteKey(platform::kLocalMachine, kImportKey));
  EXPECT_FALSE(again.KeyExists(platform::kLocalMachine, kImportKey));
  EXPECT_FALSE(again.KeyExists(platform::kLocalMachine, std::string(kImportKey) + "\\sub"));
  EXPECT_TRUE(again.KeyExists(platform::kLocalMachine, "Software\\Tavoro"));
  const auto kept = again.GetValue(platform::kLocalMachine, neighbour, "kept");
  ASSERT_TRUE(kept) << "the neighbour key and its value survive";
  EXPECT_EQ(kept->data, "/games/kept");
  EXPECT_FALSE(again.DeleteKey(platform::kLocalMachine, kImportKey)) << "already gone";
}

TEST_F(RegistryTest, HandWrittenFileIsRead) {
  // The form an installer writes to queue games for import.
  ::mkdir((tmp / "registry").c_str(), 0700);
  testing_support::WriteFile(tmp / "registry/HKEY_LOCAL_MACHINE.reg",
                             "[Software\\Tavoro\\Velto\\addnew]\r\n"
                             "\"星际\"=\"/opt/games/star.exe\"\r\n"
                             "\"exp\"=expand:\"%HOME%/x\"\r\n");
  auto v = reg.GetValue(platform::kLocalMachine, kImportKey, "星际");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->data, "/opt/games/star.exe");
  v = reg.GetValue(platform::kLocalMachine, kImportKey, "exp");
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->IsString());
  EXPECT_EQ(v->data, "%HOME%/x") << "not expanded";
}

TEST_F(RegistryTest, BadRootsFail) {
  for (int root : {-1, 6, 100}) {
    EXPECT_FALSE(reg.CreateKey(root, "a"));
    EXPECT_FALSE(reg.KeyExists(root, "a"));
    EXPECT_FALSE(reg.SetString(root, "a", "b", "c"));
  }
}

}  // namespace

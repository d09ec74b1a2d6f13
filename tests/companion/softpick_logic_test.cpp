// The companion's own logic without a display: vt.cfg, title and address,
// the close confirmation and the clean-up of "Downloads/Soft".
#include "companion/softpick_logic.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/dialog_host_fake.h"

namespace companion {
namespace {

using namespace testing_support;

TEST(SoftpickConfig, TitleAndIdComeFromVtCfg) {
  // One "游" is three bytes in UTF-8. The expected title keeps 255 * 3 = 765 bytes of it and the id
  // of nines keeps 255, so the limit counts characters, not bytes.
  const std::string longText = Repeat("游", 300);
  struct Case {
    const char* name;
    std::string cfg;  // "": no vt.cfg
    std::string title, gameId;
  };
  // Section and key names are also found in lower case. A missing or empty text gives the bare
  // title without its hyphen, and an empty text does not lose the id.
  const Case cases[] = {
      {"no file", "", "安装", ""},
      {"no section", "[Other]\nBtnText=x\n", "安装", ""},
      {"empty text", "[GameInfo]\nBtnText=\nGameId=123\n", "安装", "123"},
      {"text", "[gameinfo]\nbtntext=星际远征\ngameid=a b&c\n", "安装-星际远征", "a b&c"},
      {"long", "[GameInfo]\nBtnText=" + longText + "\nGameId=" + std::string(300, '9') + "\n",
       "安装-" + longText.substr(0, 255 * 3), std::string(255, '9')},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (!c.cfg.empty()) WriteFile(dir / "vt.cfg", c.cfg);
    const SoftpickConfig config = ReadSoftpickConfig(Folder(dir));
    EXPECT_EQ(SoftpickTitle(config.btnText), c.title) << c.name;
    EXPECT_EQ(config.gameId, c.gameId) << c.name;
  }
}

// A space and an "&" must pass through unchanged; escaping them to "a%20b%26c" would fail here. An
// empty id leaves the address ending in "GameId=".
TEST(SoftpickConfig, TheIdGoesIntoTheAddressUnescaped) {
  ScopedEnv host("VELTO_TOOLS_HOST", "127.0.0.1");
  ScopedEnv port("VELTO_TOOLS_PORT", "8088");
  const std::string page = "http://127.0.0.1:8088/Softpick/VeltoSoftpick/ChooseSoft.aspx?GameId=";
  EXPECT_EQ(ChooseSoftAddress("123"), page + "123");
  EXPECT_EQ(ChooseSoftAddress(""), page);
  EXPECT_EQ(ChooseSoftAddress("a b&c"), page + "a b&c");
}

// The nested folder makes the clean-up work recursively, and other.bin beside Soft shows that it
// goes no further.
struct Closing : ::testing::Test {
  Closing() {
    std::filesystem::create_directories(dir / "Downloads/Soft/nested");
    WriteFile(dir / "Downloads/Soft/setup.sh", "s");
    WriteFile(dir / "Downloads/Soft/nested/more.bin", "m");
    WriteFile(dir / "Downloads/other.bin", "o");
    // Looks at the disk when it is called, not when the fixture is built.
    host.probe = [this] { return Exists(dir / "Downloads/Soft") ? " (Soft there)" : ""; };
  }
  TempDir dir;
  FakeDialogHost host;
};

// The whole list of steps is compared, so an extra step or another order fails too.
TEST_F(Closing, OkCleansSoftKeepsDownloadsCallsBackAndCloses) {
  ConfirmClose(Folder(dir), host);
  EXPECT_EQ(host.steps, (std::vector<std::string>{"box 关闭|是否关闭窗口？|1", "callback 5", "close"}));
  EXPECT_FALSE(Exists(dir / "Downloads/Soft"));
  EXPECT_TRUE(Exists(dir / "Downloads/other.bin"));
}

// The deepest file is checked, so a clean-up that began before the answer would be noticed.
TEST_F(Closing, CancelLeavesEverything) {
  host.answer = webhost::IDCANCEL;
  ConfirmClose(Folder(dir), host);
  EXPECT_EQ(host.steps, (std::vector<std::string>{"box 关闭|是否关闭窗口？|1"}));
  EXPECT_TRUE(Exists(dir / "Downloads/Soft/nested/more.bin"));
}

TEST_F(Closing, CleanAndCloseDoesNotAsk) {
  CleanAndClose(Folder(dir), host);
  EXPECT_EQ(host.steps, (std::vector<std::string>{"callback 5", "close"}));
  EXPECT_FALSE(Exists(dir / "Downloads/Soft"));
  EXPECT_TRUE(Exists(dir / "Downloads"));
}

}  // namespace
}  // namespace companion

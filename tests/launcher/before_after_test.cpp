// The commands a game's settings run before its start and after its end,
// with a real game: the game starts only once the command before it ended
// well, and the command after it runs once the game ended. A command before
// that fails, or that is still running at the limit (ended then), refuses
// the start with the reason; one that cannot be found is refused at the
// check.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher/game_launch/launch_settings.h"
#include "launcher/game_sessions.h"
#include "launcher/prefix_methods.h"
#include "product/ui_text.h"
#include "tests/support/temp_dir.h"

namespace launcher {
namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Runs small shell scripts as a game and its hook commands and checks their order through one
// shared file. Every script appends a line to `order`, a relative path, while the fixture reads
// `order` in its own folder, so the lines show up only when the processes run with that folder as
// working directory. Refusals arrive as AlertBox calls on a page registered in the slot that the
// sessions also use. Each test calls RunGameWhenPrepared, then turns the GLib main loop until the
// file or the alerts show the outcome.
class AlertPage : public common::PageCaller {
 public:
  bool CallPageFunction(const std::string& name, const std::vector<common::PageArg>& args) override {
    if (name == "AlertBox") alerts.push_back(std::get<std::string>(args[0]));
    return true;
  }
  std::vector<std::string> alerts;
};

class BeforeAfterTest : public testing::Test {
 protected:
  BeforeAfterTest() {
    slot_.Register(page_);
    Script("game.sh", "echo game >> order\n");
    Script("before.sh", "echo \"before $1 $MODE\" >> order\n");
    Script("fails.sh", "echo fails >> order\nexit 3\n");
    // With exec the sleep takes over the shell's process, so ending that one process leaves no
    // child behind. Its 30 seconds exceed both the 1 second limit used below and the 15 seconds
    // Spin waits.
    Script("hangs.sh", "echo hangs >> order\nexec sleep 30\n");
    Script("after.sh", "echo after >> order\n");
  }
  void Script(const std::string& name, const std::string& body) {
    WriteFile(dir_ / name, "#!/bin/sh\n" + body);
    ::chmod((dir_ / name).c_str(), 0755);
  }
  bool Spin(const std::function<bool()>& done, int seconds = 15) {
    const gint64 end = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
    // A blocking loop iteration returns only when some source fires; this 50 ms tick sees to that,
    // so the deadline is looked at even when nothing else happens.
    const guint tick = g_timeout_add(
        50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
    return done();
  }
  std::string Order() { return Exists(dir_ / "order") ? ReadFile(dir_ / "order") : ""; }
  std::string Launch(const std::string& before) {
    // `before` goes into the JSON unescaped, so it must hold no double quote or backslash; the
    // single quotes in `before.sh 'a b'` are fine.
    return R"({"Env": "MODE=fast", "Before": ")" + before + R"(", "After": ")" + dir_ / "after.sh" + "\"}";
  }
  TempDir dir_;
  PageSlot slot_;
  std::shared_ptr<AlertPage> page_ = std::make_shared<AlertPage>();
  std::shared_ptr<GameSessions> sessions_ = std::make_shared<GameSessions>(
      &slot_, dir_ / "GameData.ini", GameSessionPaths{"/proc", dir_ / "logs", ""});
  game_launch::PrefixPreparer preparer_{dir_ / "logs"};
};

TEST_F(BeforeAfterTest, TheGameStartsAfterTheCommandBeforeAndTheCommandAfterFollowsItsEnd) {
  ASSERT_TRUE(RunGameWhenPrepared(preparer_, sessions_, &slot_, "4", dir_ / "game.sh",
                                  Launch(dir_ / "before.sh 'a b'")));
  EXPECT_EQ(Order().find("game"), std::string::npos) << "the call returned before the command ended";
  ASSERT_TRUE(Spin([&] { return Order().find("after") != std::string::npos; }));
  // 'a b' stays one argument, so $1 is `a b`, and MODE comes from the settings' Env: `before a b
  // fast`.
  EXPECT_EQ(Order(), "before a b fast\ngame\nafter\n");
  EXPECT_TRUE(page_->alerts.empty());
}

TEST_F(BeforeAfterTest, AFailingOrHangingCommandBeforeRefusesTheStartWithTheReason) {
  const std::string refused = common::UiText(common::TextId::LaunchBeforeFailed);
  ASSERT_TRUE(
      RunGameWhenPrepared(preparer_, sessions_, &slot_, "4", dir_ / "game.sh", Launch(dir_ / "fails.sh")));
  ASSERT_TRUE(Spin([&] { return !page_->alerts.empty(); }));
  EXPECT_EQ(page_->alerts[0], refused + "exit status 3");
  ASSERT_TRUE(
      RunGameWhenPrepared(preparer_, sessions_, &slot_, "4", dir_ / "game.sh", Launch(dir_ / "hangs.sh"), 1));
  ASSERT_TRUE(Spin([&] { return page_->alerts.size() == 2; }));
  EXPECT_EQ(page_->alerts[1], refused + "no end after the time allowed");
  // The condition is false throughout, so this turns the loop for a full second, time in which a
  // wrongly started game or after command would write its line.
  Spin([] { return false; }, 1);
  EXPECT_EQ(Order(), "fails\nhangs\n") << "neither the game nor the command after it ran";
  EXPECT_EQ(game_launch::ReadLaunchSettings(Launch("no-such-command-here"), dir_.path()).reason(),
            common::UiText(common::TextId::LaunchNoHookCommand));
}

}  // namespace
}  // namespace launcher

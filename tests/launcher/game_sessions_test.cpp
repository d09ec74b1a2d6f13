// A game started from the library is followed until it and its children
// have ended; the page gets OnGamePlayed(id, seconds, endedAt), or, with no
// page to take it, the library file gets the play time itself. Settings that
// cannot be used and failed starts are told once and start nothing.
#include "launcher/game_sessions.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

#include "common/ini_file.h"
#include "launcher/game_launch/launch_settings.h"
#include "tests/support/temp_dir.h"

namespace launcher {
namespace {

using common::PageArg;
using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

class RecordingPage : public common::PageCaller {
 public:
  bool CallPageFunction(const std::string& name, const std::vector<PageArg>& args) override {
    std::string call = name;
    for (const PageArg& a : args)
      call += "|" + (std::holds_alternative<std::string>(a) ? std::get<std::string>(a)
                                                            : std::to_string(std::get<int32_t>(a)));
    calls.push_back(call);
    if (onCall) onCall();
    return answer;
  }
  std::vector<std::string> calls;
  std::function<void()> onCall;
  bool answer = true;
};

class GameSessionsTest : public ::testing::Test {
 protected:
  GameSessionsTest() {
    ::mkdir((dir_ / "game").c_str(), 0755);
    WriteFile(ini_, "[GameData]\nData={\"Game4\":{\"Name\":\"G\",\"Path\":\"" + dir_ / "game/run.sh" +
                        "\",\"PlayTime\":\"10\"}}\n");
    slot_.Register(page_);
  }
  // A game whose first process ends at once and leaves a child for a second.
  std::string Game() {
    const std::string game = dir_ / "game/run.sh";
    WriteFile(game, "#!/bin/sh\necho \"$PWD|$*|$MODE\" > " + dir_ / "ran" + "\n(/bin/sleep 1) &\n");
    ::chmod(game.c_str(), 0755);
    return game;
  }
  // Runs the main loop until the page (or the file) got the play time.
  void RunUntil(const std::function<bool()>& done) {
    const gint64 end = g_get_monotonic_time() + 15 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, TRUE);
  }
  TempDir dir_;
  std::string ini_ = dir_ / "GameData.ini";
  PageSlot slot_;
  std::shared_ptr<RecordingPage> page_ = std::make_shared<RecordingPage>();
};

TEST_F(GameSessionsTest, ThePageGetsThePlayTimeWhenTheWholeGameEnded) {
  GameSessions sessions(&slot_, ini_);
  const int64_t before = g_get_real_time() / G_USEC_PER_SEC;
  ASSERT_TRUE(sessions.Run("4", Game(), R"({"Args":"-x 'a b'","Env":"MODE=fast"})"));
  EXPECT_EQ(sessions.Running(), 1u);
  RunUntil([&] { return !page_->calls.empty(); });
  ASSERT_EQ(page_->calls.size(), 1u);
  EXPECT_EQ(ReadFile(dir_ / "ran"), dir_ / "game|-x a b|fast\n");
  const std::string call = page_->calls[0];
  EXPECT_EQ(call.rfind("OnGamePlayed|4|", 0), 0u) << call;
  const std::string path = "|" + dir_ / "game/run.sh";
  ASSERT_EQ(call.substr(call.size() - path.size()), path);
  const std::string times = call.substr(15, call.size() - path.size() - 15);  // "<seconds>|<endedAt>"
  const int64_t seconds = std::stoll(times.substr(0, times.find('|')));
  EXPECT_GE(seconds, 1) << "until the child ended";
  EXPECT_LE(seconds, 2);
  const int64_t endedAt = std::stoll(times.substr(times.find('|') + 1));
  EXPECT_GE(endedAt, before + 1);
  EXPECT_LE(endedAt, g_get_real_time() / G_USEC_PER_SEC);
  EXPECT_EQ(sessions.Running(), 0u);
  EXPECT_NE(ReadFile(ini_).find("\"PlayTime\":\"10\""), std::string::npos)
      << "the page saves, not the launcher";
}

TEST_F(GameSessionsTest, WithoutAPageTheLibraryFileGetsIt) {
  PageSlot empty;
  GameSessions sessions(&empty, ini_);
  ASSERT_TRUE(sessions.Run("4", Game(), ""));
  RunUntil([&] { return sessions.Running() == 0; });
  // {"Game4":{"Name":"G","PlayTime":"<10 + about 1>","LastPlayed":"<now>"}}
  auto stored = [&] {
    const std::string data = common::ReadIniString("GameData", "Data", ini_);
    int64_t played = -1, last = -1;
    const std::string head = R"({"Game4":{"Name":"G","Path":")" + dir_ / "game/run.sh" + "\",";
    if (data.rfind(head, 0) == 0)
      std::sscanf(data.c_str() + head.size(), R"("PlayTime":"%ld","LastPlayed":"%ld"}})", &played, &last);
    return std::make_pair(played, last);
  };
  const auto [played, last] = stored();
  EXPECT_GE(played, 11);
  EXPECT_LE(played, 12);
  EXPECT_GE(last, g_get_real_time() / G_USEC_PER_SEC - 5);

  // A page that cannot take it (its function is missing or threw) counts as none.
  page_->answer = false;
  GameSessions other(&slot_, ini_);
  ASSERT_TRUE(other.Run("4", Game(), ""));
  RunUntil([&] { return other.Running() == 0; });
  EXPECT_EQ(page_->calls.size(), 1u);
  EXPECT_GE(stored().first, played + 1);
}

TEST_F(GameSessionsTest, BadSettingsAndFailedStartsAreToldAndStartNothing) {
  GameSessions sessions(&slot_, ini_);
  const std::string game = Game();
  struct Case {
    std::string path, launch, told;
  };
  for (const Case& c : std::vector<Case>{
           {game, R"({"Args":"\"open"})", "启动参数无法识别（引号是否成对？），请在“启动设置”中修改。"},
           {game, R"({"WorkDir":"/no/such"})", "工作目录不存在，请在“启动设置”中修改。"},
           {dir_ / "game/missing.sh", "", "文件或目录不存在，请重新设置！"},
       }) {
    SCOPED_TRACE(c.launch);
    page_->calls.clear();
    EXPECT_FALSE(sessions.Run("4", c.path, c.launch));
    ASSERT_EQ(page_->calls.size(), 1u);
    EXPECT_EQ(page_->calls[0].rfind("AlertBox|" + c.told + "|", 0), 0u) << page_->calls[0];
  }
  EXPECT_FALSE(Exists(dir_ / "ran"));
  EXPECT_EQ(sessions.Running(), 0u);
  EXPECT_THROW(sessions.Run("4", "run.sh", ""), std::invalid_argument);
}

}  // namespace
}  // namespace launcher

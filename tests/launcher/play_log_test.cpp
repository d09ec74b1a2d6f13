// The play log of ended sessions: whole lines only, a line a crash cut off
// never joins the next one, the file stays bounded keeping the newest
// sessions, and each ended game session adds its line.
#include "launcher/game_launch/play_log.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "launcher/game_sessions.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(PlayLog, AppendsWholeLinesAndSkipsOneACrashCutOff) {
  TempDir dir;
  const std::string ini = dir / "GameData.ini";
  EXPECT_EQ(game_launch::ReadPlayLog(ini), "");
  ASSERT_TRUE(game_launch::LogPlay(ini, "12", 1797226400, 3600));
  // A crash in the middle of a write leaves a line without its end.
  const std::string first = "{\"game\":\"12\",\"start\":1797226400,\"seconds\":3600}\n";
  // Replaces the log with one whole line and one without a newline. ReadPlayLog returns the text
  // up to the last newline, so only the first line comes back.
  WriteFile(dir / "PlayLog.jsonl", first + "{\"game\":\"3\",\"sta");
  EXPECT_EQ(game_launch::ReadPlayLog(ini), first);
  // The append first ends the cut line with a newline, so the new session starts on a line of its
  // own. Zero seconds is a valid length.
  ASSERT_TRUE(game_launch::LogPlay(ini, "G_7-x", 1797230000, 0));
  const std::string next = "{\"game\":\"G_7-x\",\"start\":1797230000,\"seconds\":0}\n";
  EXPECT_EQ(ReadFile(dir / "PlayLog.jsonl"), first + "{\"game\":\"3\",\"sta\n" + next);
  EXPECT_EQ(game_launch::ReadPlayLog(ini), first + "{\"game\":\"3\",\"sta\n" + next)
      << "the cut line is whole text now; the page's reader skips what does not parse";
}

TEST(PlayLog, RefusesWhatIsNotAGameIdOrCannotBeWritten) {
  TempDir dir;
  const std::string ini = dir / "GameData.ini";
  // An id goes into the JSON line unescaped, so a quote in it could add fields. Letters, digits,
  // underscore and hyphen pass above; here the empty id, punctuation, a space, a non-ASCII
  // character and 65 characters are refused.
  for (const std::string& id :
       std::vector<std::string>{"", "1\",\"x\":\"", "../1", "1 2", "星", std::string(65, '1')}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(game_launch::LogPlay(ini, id, 1, 1));
  }
  EXPECT_FALSE(game_launch::LogPlay(ini, "1", 1, -1));
  EXPECT_EQ(game_launch::ReadPlayLog(ini), "");
  if (::geteuid() != 0) {  // root writes anywhere
    ::chmod(dir.path().c_str(), 0555);
    // No log exists yet, since the calls above wrote nothing, so a folder without write permission
    // stops its creation.
    EXPECT_FALSE(game_launch::LogPlay(ini, "1", 1, 1));
    ::chmod(dir.path().c_str(), 0755);
  }
  EXPECT_FALSE(game_launch::LogPlay(dir / "missing/GameData.ini", "1", 1, 1));
}

TEST(PlayLog, StaysBoundedKeepingTheNewestSessions) {
  TempDir dir;
  const std::string ini = dir / "GameData.ini";
  std::string lines;
  int n = 0;
  // Each line is 42 bytes, so the loop ends between 40 bytes under the limit and 1 over it. The
  // 44-byte line appended next then crosses the limit and sets off the trimming.
  while (lines.size() < game_launch::kPlayLogLimit - 40) {
    lines += "{\"game\":\"1\",\"start\":" + std::to_string(1000000 + n++) + ",\"seconds\":60}\n";
  }
  WriteFile(dir / "PlayLog.jsonl", lines);
  ASSERT_TRUE(game_launch::LogPlay(ini, "2", 1797230000, 5));
  const std::string kept = ReadFile(dir / "PlayLog.jsonl");
  EXPECT_LE(kept.size(), game_launch::kPlayLogLimit / 2);
  // Trimming cuts to half the limit, not just below it. The 100 bytes of slack cover the part of a
  // line dropped so that the file begins with a whole one.
  EXPECT_GT(kept.size(), game_launch::kPlayLogLimit / 2 - 100);
  EXPECT_EQ(kept.rfind("{\"game\":\"1\",\"start\":", 0), 0u) << "begins with a whole line";
  EXPECT_TRUE(kept.ends_with("{\"game\":\"2\",\"start\":1797230000,\"seconds\":5}\n"));
  // n was raised after its last use, so n - 1 belongs to the newest of the old lines.
  EXPECT_NE(kept.find("\"start\":" + std::to_string(1000000 + n - 1) + ","), std::string::npos);
}

TEST(PlayLog, EachEndedSessionOfALibraryGameIsLogged) {
  TempDir dir;
  ::mkdir((dir / "game").c_str(), 0755);
  WriteFile(dir / "game/run.sh", "#!/bin/sh\nexit 0\n");
  ::chmod((dir / "game/run.sh").c_str(), 0755);
  // Declared before sessions, which holds its address, so that it is destroyed after it.
  launcher::PageSlot slot;
  launcher::GameSessions sessions(&slot, dir / "GameData.ini");
  ASSERT_TRUE(sessions.Run("7", dir / "game/run.sh", ""));
  // Turns the GLib main context until the ended session's line can be read, with the 15 s deadline
  // checked between turns.
  const gint64 end = g_get_monotonic_time() + 15 * G_USEC_PER_SEC;
  while (game_launch::ReadPlayLog(dir / "GameData.ini").empty() && g_get_monotonic_time() < end)
    g_main_context_iteration(nullptr, TRUE);
  const std::string log = game_launch::ReadPlayLog(dir / "GameData.ini");
  EXPECT_EQ(log.rfind("{\"game\":\"7\",\"start\":", 0), 0u) << log;
  EXPECT_NE(log.find(",\"seconds\":"), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with("}\n")) << log;
}

}  // namespace

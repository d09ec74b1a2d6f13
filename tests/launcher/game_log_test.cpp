// A game's log: its output through a pipe into a capped file, the last five
// starts kept, the last lines in memory; ids never name a file elsewhere.
// The start command quoted for a POSIX shell runs, through `sh -c`, the very
// argument vector and variables it was made from. What a failed start tells.
#include "launcher/game_launch/game_log.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "launcher/game_launch/failed_start.h"
#include "launcher/game_launch/start_command.h"
#include "product/ui_text.h"
#include "tests/support/temp_dir.h"

namespace game_launch {
namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Exercises three parts of starting a game by their visible results. Log tests push text into the
// log's write end, or only start it with a head, and then read the files on disk. The shell test
// runs the quoted line for real, and a small script records what reached it for comparison with
// the original vector. The failed-start tests are plain tables, with a wait status and output
// going in and a verdict and message coming out. Each test that touches the disk has its own
// temporary folder, so no state passes between them.
void Write(int fd, const std::string& text) {
  ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
}

TEST(GameLogTest, KeepsTheOutputUpToItsCapAndTheLastLines) {
  TempDir dir;
  // The logs folder does not exist yet, so Start has to make it. Id "7" gives Game7.log, and 1000
  // is the cap in bytes.
  auto log = GameLog::Start(dir / "logs", "7", "# head\n", 1000);
  ASSERT_TRUE(log) << log.reason();
  const int fd = log.value()->WriteEnd();
  Write(fd, "line one\n");
  // Three times the cap: the writer never waits, the file stops at the cap.
  for (int i = 0; i < 30; ++i) Write(fd, std::string(99, 'a' + i % 26) + "\n");
  // About 3000 bytes have gone before this line, far past the cap of 1000, so it can only turn up
  // in the tail that Finish returns and not in the file.
  Write(fd, "the last line\n");
  // A pipe gives its reader end of file only when the last write end is closed, so this comes
  // before Finish.
  log.value()->CloseWriteEnd();
  const std::string last = log.value()->Finish();
  EXPECT_EQ(LastLines(last, 1), "the last line");
  const std::string text = ReadFile(dir / "logs/Game7.log");
  // rfind with position 0 is a starts-with test, used in this way throughout. The file begins with
  // the head, whereas FirstLines begins with the game's own output.
  EXPECT_EQ(text.rfind("# head\nline one\n", 0), 0u);
  EXPECT_EQ(log.value()->FirstLines().rfind("line one\n", 0), 0u);
  EXPECT_LE(text.size(), 1000u + 100u) << "the cap and one note";
  EXPECT_NE(text.find("not kept"), std::string::npos);
  EXPECT_EQ(text.find("the last line"), std::string::npos);
}

TEST(GameLogTest, KeepsTheLastFiveStartsAndNamesOnlyFilesOfItsFolder) {
  TempDir dir;
  for (int start = 1; start <= 7; ++start) {
    // Nothing is written after the head, so each file holds exactly its head and can be compared
    // whole.
    auto log = GameLog::Start(dir.path(), "12", "start " + std::to_string(start) + "\n");
    ASSERT_TRUE(log);
  }
  EXPECT_EQ(ReadFile(dir / "Game12.log"), "start 7\n");
  // The number in the name is how many starts ago it was: 7 - 4 = 3. Starts 1 and 2 have fallen
  // off the end.
  EXPECT_EQ(ReadFile(dir / "Game12.4.log"), "start 3\n");
  EXPECT_FALSE(Exists(dir / "Game12.5.log"));
  for (const std::string id : {"../x", "a/b", "-rf", "\n"}) {
    SCOPED_TRACE(id);
    const std::string path = LatestGameLogPath(dir.path(), id);
    EXPECT_EQ(path.rfind(dir / "Game", 0), 0u);
    // Searching from one past the folder's length skips the separator itself, so any slash found
    // here would lead into another folder.
    EXPECT_EQ(path.find('/', dir.path().size() + 1), std::string::npos) << path;
  }
  EXPECT_EQ(LatestGameLogPath("/l", "12"), "/l/Game12.log");
}

TEST(GameLogTest, AFolderThatCannotBeMadeIsAFailureWithItsReason) {
  TempDir dir;
  // A regular file in the place of a parent folder makes the creation fail whatever rights the
  // test runs with, which a permission bit would not do for root.
  WriteFile(dir / "file", "");
  auto log = GameLog::Start(dir / "file/logs", "1", "");
  ASSERT_FALSE(log);
  EXPECT_NE(log.reason().find(dir / "file/logs"), std::string::npos) << log.reason();
}

// What `sh -c` of the line runs: its folder, arguments and variable X.
std::vector<std::string> RunThroughShell(const std::string& line, const std::string& out) {
  // -1 does not read as a normal exit, so a spawn that fails also fails the status check below.
  int status = -1;
  g_autoptr(GError) error = nullptr;
  const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
  // The null working folder leaves the shell in the test's own folder, so the line itself has to
  // change to the game's. The call waits for the end, so the output file is complete when it is
  // read.
  EXPECT_TRUE(g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                           nullptr, nullptr, &status, &error));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << line;
  std::vector<std::string> words;
  const std::string text = ReadFile(out);
  // Words are ended by NUL, not separated by it: "a\0\0" gives "a" and then "", so empty arguments
  // are kept and counted.
  for (size_t from = 0; from < text.size();) {
    const size_t end = text.find('\0', from);
    words.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return words;
}

TEST(StartCommandTest, TheCopiedCommandRunsTheSameProgramWithTheSameArguments) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string folder;
    std::vector<std::string> args;
    std::string x;  // the value of X
  };
  // Each row puts awkward text into the folder, the arguments and the variable alike, because all
  // three have to be quoted into the line.
  const std::vector<Case> cases = {
      {"plain", "plain", {"-windowed", "1"}, "1"},
      {"quotes", "it's \"here\"", {"a'b", "\"c\"", "'"}, "it's"},
      {"substitutions",
       "$(touch pwned)",
       {"$(touch pwned)", "`touch pwned`", "$HOME", "${X}"},
       "$(touch pwned)"},
      {"newlines and blanks", "two\nlines", {"a\nb", " ", "", "\t"}, "a\nb"},
      {"leading dashes and globs", "-dash", {"-", "--", "-c", "*", "?", "~"}, "--x"},
      {"backslashes and text", "星际 远征", {"\\", "a\\'b", "星际远征", ";", "&&", "|"}, "\\"},
  };
  const std::string program = dir / "show.sh";
  // printf repeats its format for each argument. NUL is the one byte an argument cannot contain,
  // so newlines inside a value do not blur where it ends.
  WriteFile(program, "#!/bin/sh\nprintf '%s\\0' \"$PWD\" \"$X\" \"$@\" > " + dir / "out" + "\n");
  ::chmod(program.c_str(), 0755);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir / c.folder;
    ASSERT_EQ(g_mkdir_with_parents(folder.c_str(), 0755), 0);
    services::ProgramCommand command{{program}, {"X=" + c.x}};
    command.argv.insert(command.argv.end(), c.args.begin(), c.args.end());
    const std::string line = ShellCommandLine(folder, command);
    // The line is handed on with c_str(), where an embedded NUL would cut it short.
    EXPECT_EQ(line.find('\0'), std::string::npos);
    std::vector<std::string> expected = {folder, c.x};
    expected.insert(expected.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(RunThroughShell(line, dir / "out"), expected) << line;
  }
  EXPECT_FALSE(Exists(dir / "pwned"));
  // Once the folder has been changed, an expanded substitution would create its file here, in the
  // case's own folder, whose name is the literal text.
  EXPECT_FALSE(Exists(dir / "$(touch pwned)/pwned"));
  EXPECT_EQ(ShellCommandLine("/g", {}), "");
}

TEST(FailedStartTest, AStartThatMadeTheWinePrefixHasALongerWindow) {
  // Ordinary Wine output keeps the basic window. Only the line about a created configuration
  // directory adds the extra seconds.
  EXPECT_EQ(FailedStartWindow("fixme:x\n"), kFailedStartSeconds);
  EXPECT_EQ(FailedStartWindow("wine: created the configuration directory '/p'\n"),
            kFailedStartSeconds + kNewPrefixSeconds);
}

TEST(FailedStartTest, TheCauseWhereOneIsSeenElseTheLastLines) {
  struct Case {
    const char* what;
    int status;
    std::string output;
    bool failed;
    std::string told;  // the message; "" when not failed
  };
  const auto text = [](common::TextId id) { return std::string(common::UiText(id)); };
  // Wait statuses as waitpid gives them: the exit code sits in the second byte, so exit 1 is 256,
  // while a bare signal number means killed by that signal.
  const int exit0 = 0, exit1 = 1 << 8, killed = SIGSEGV;
  const std::string failed = text(common::TextId::StartFailedOutput);
  for (const Case& c : std::vector<Case>{
           {"a normal end", exit0, "bye\n", false, ""},
           {"a normal end that prints 'No such file'", exit0, "No such file or directory\n", false, ""},
           {"exit 1 with output", exit1, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", true,
            failed + "\n3\n4\n5\n6\n7\n8\n9\n10"},
           {"exit 1 without output", exit1, "", true, failed + text(common::TextId::StartFailedNoOutput)},
           {"a signal", killed, "x\n", true, failed + "\nx"},
           {"Debian's hint alone, a normal end", exit0,
            "it looks like wine32 is missing, you should install it.\n", false, ""},
           {"Debian's hint and a missing DLL", exit1,
            "it looks like wine32 is missing, you should install it.\n"
            "err:module:import_dll Library X.dll (which is needed by L\"a.exe\") not found\n",
            true, text(common::TextId::StartMissingDll)},
           {"wine64 given a 32-bit program", exit1, "wine: Bad EXE format for Z:\\g\\a.exe.\n", true,
            text(common::TextId::StartNeeds32BitWine)},
           {"a missing DLL", 53 << 8,
            "err:module:import_dll Library X.dll (which is needed by L\"a.exe\") not found\n"
            "err:module:LdrInitializeThunk Importing dlls for L\"a.exe\" failed, status c0000135\n",
            true, text(common::TextId::StartMissingDll)},
           {"Wine's errors of a new prefix, then a normal end", exit0,
            "err:module:LdrInitializeThunk Importing dlls for L\"mscoree.dll\" failed, status c0000135\n",
            false, ""},
           {"a locale Wine cannot use", exit1, "wine: could not load kernel32.dll, status c0000135\n", true,
            text(common::TextId::StartWineFolderOrLocale)},
           {"exec format error", 127 << 8, "velto-session: cannot execute /g/a: Exec format error\n", true,
            text(common::TextId::StartExecFormat)},
           {"a missing file", 127 << 8, "velto-session: cannot execute /g/a: No such file or directory\n",
            true, text(common::TextId::StartMissingFile)},
       }) {
    SCOPED_TRACE(c.what);
    const EarlyEnd judged = JudgeEarlyEnd(c.status, c.output);
    EXPECT_EQ(judged.failed, c.failed);
    EXPECT_EQ(judged.message, c.told);
  }
  // A cause early in a long output (kept apart from its last lines) counts.
  EXPECT_EQ(
      JudgeEarlyEnd(exit1, "fixme:a\nfixme:b\n", "err:module:import_dll Library X.dll not found\n").message,
      text(common::TextId::StartMissingDll));
}

}  // namespace
}  // namespace game_launch

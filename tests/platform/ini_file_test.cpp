/*
 * Checks the ini functions on plain strings first, then the calls that read and write a file, down
 * to writers that are killed or compete. Find and Set work on text passed in, while ReadIniString
 * and WriteIniString take a path; the file tests get a temporary folder each, in which the file
 * does not exist at first. Several tests rest on a write making a new file that is renamed over
 * the old one: that is why inodes tell writes apart and why a killed writer can leave a temporary
 * file.
 */
#include "platform/ini_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "tests/support/temp_dir.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TEST(IniText, LookupIgnoresCaseOfSectionAndKey) {
  const std::string text = "; comment\n[System]\nExit = 2\nrun=1\n\n[GameData]\nData={\"a\":1}\n";
  struct Case {
    const char* section;
    const char* key;
    const char* want;
  };
  // The text spells the names System, Exit and run, so both lower case and capitals are tried. The
  // line "Exit = 2" also shows that spaces round the equals sign are not part of the value.
  const Case cases[] = {
      {"system", "exit", "2"},
      {"SYSTEM", "RUN", "1"},
      {"gamedata", "data", "{\"a\":1}"},
  };
  for (const Case& c : cases) {
    auto v = common::ini::Find(text, c.section, c.key);
    ASSERT_TRUE(v) << c.section << "/" << c.key;
    EXPECT_EQ(*v, c.want);
  }
  EXPECT_FALSE(common::ini::Find(text, "system", "missing"));
  EXPECT_FALSE(common::ini::Find(text, "nosuch", "exit"));
  EXPECT_FALSE(common::ini::Find(text, "GameData", "exit")) << "keys belong to their section";
}

TEST(IniText, WriteKeepsEveryOtherLineByteForByte) {
  const std::string text =
      "\xEF\xBB\xBF; keep me\r\n[a]\r\nx=1\r\n  ; indented comment\r\n\r\n[b]\r\ny=2\r\n";
  // A and X match [a] and x, and the file's own spelling stays. The byte order mark, the CRLF
  // breaks and the indented comment must come back unchanged.
  auto out = common::ini::Set(text, "A", "X", "新值");
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, "\xEF\xBB\xBF; keep me\r\n[a]\r\nx=新值\r\n  ; indented comment\r\n\r\n[b]\r\ny=2\r\n");

  out = common::ini::Set(text, "a", "z", "3");
  ASSERT_TRUE(out);
  EXPECT_EQ(*out,
            "\xEF\xBB\xBF; keep me\r\n[a]\r\nx=1\r\nz=3\r\n  ; indented comment\r\n\r\n[b]\r\n"
            "y=2\r\n")
      << "a new key goes after the section's last key, with the file's line breaks";

  // A missing section is added at the end, and an empty value is written as k= and not taken as a
  // deletion.
  out = common::ini::Set(text, "c", "k", "");
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, text + "[c]\r\nk=\r\n");
}

TEST(IniText, WritesIntoFilesWithoutFinalLineBreak) {
  // The last line has no break, so one must be added first, or the result would read x=1y=2. Empty
  // text gets no leading break.
  EXPECT_EQ(*common::ini::Set("[a]\nx=1", "a", "y", "2"), "[a]\nx=1\ny=2\n");
  EXPECT_EQ(*common::ini::Set("[a]\nx=1", "b", "y", "2"), "[a]\nx=1\n[b]\ny=2\n");
  EXPECT_EQ(*common::ini::Set("", "a", "k", "v"), "[a]\nk=v\n");
}

TEST(IniText, LineBreaksAreRefused) {
  // A break in a value would start lines of its own: the third case would add a section [evil]
  // with a key. Section, key and value are each tried once, and a lone \r is refused too.
  for (auto [s, k, v] : {std::tuple{"a\n[x]", "k", "v"}, std::tuple{"a", "k\r", "v"},
                         std::tuple{"a", "k", "v\n[evil]\nk=1"}}) {
    EXPECT_FALSE(common::ini::Set("[a]\nk=old\n", s, k, v));
  }
}

class IniFileTest : public ::testing::Test {
 protected:
  // Must stay above file, since members are initialised in order and file is built from this
  // folder's path.
  TempDir tmp;
  std::string file = tmp / "GameData.ini";
};

TEST_F(IniFileTest, RoundTripsChineseTextAndLongValues) {
  EXPECT_EQ(common::ReadIniString("GameData", "Data", file), "") << "missing file";
  // Over 100000 characters, so a reader with a fixed buffer would return a cut value.
  const std::string big = "{\"Game1\":{\"Name\":\"" + std::string(100000, 'x') + "\"}}";
  ASSERT_TRUE(common::WriteIniString("GameData", "Data", big, file));
  ASSERT_TRUE(common::WriteIniString("游戏", "名字", "星岚 /home/玩家/游戏.exe", file));
  EXPECT_EQ(common::ReadIniString("GameData", "Data", file), big) << "never cut";
  EXPECT_EQ(common::ReadIniString("游戏", "名字", file), "星岚 /home/玩家/游戏.exe");

  ASSERT_TRUE(common::WriteIniString("GameData", "Data", "", file));
  EXPECT_EQ(common::ReadIniString("GameData", "Data", file), "");
  // An empty read is also what a missing file gives, so the raw text is checked for the key.
  EXPECT_NE(ReadFile(file).find("Data=\n"), std::string::npos) << "the key stays, empty";
}

TEST_F(IniFileTest, RefusedWriteLeavesFileAlone) {
  ASSERT_TRUE(common::WriteIniString("a", "k", "v", file));
  const std::string before = ReadFile(file);
  EXPECT_FALSE(common::WriteIniString("a", "k", "x\ny=1", file));
  EXPECT_EQ(ReadFile(file), before);
}

TEST_F(IniFileTest, FailedWriteInReadOnlyFolderKeepsOldFile) {
  // Permission bits do not stop root, so the write expected to fail would succeed.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  ASSERT_TRUE(common::WriteIniString("a", "k", "old", file));
  ::chmod(tmp.path().c_str(), 0555);
  // The file itself is still writable; it is the folder that refuses the new file a write needs.
  EXPECT_FALSE(common::WriteIniString("a", "k", "new", file));
  ::chmod(tmp.path().c_str(), 0755);
  EXPECT_EQ(common::ReadIniString("a", "k", file), "old");
}

// Pages write the same values at every start: the file is left as it is,
// then, and only a change replaces it.
TEST_F(IniFileTest, AnUnchangedValueIsNotWrittenAgain) {
  // Replacing the file gives it another inode, so the same number means it was not replaced; 0
  // stands for a missing file.
  auto inode = [&] {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  // A missing file reads as empty, so comparing values alone would wrongly find nothing to write
  // here.
  ASSERT_TRUE(common::WriteIniString("a", "k", "", file)) << "an empty value still makes the file";
  ASSERT_NE(inode(), 0u);
  ASSERT_TRUE(common::WriteIniString("a", "k", "v", file));
  const auto written = inode();
  EXPECT_TRUE(common::WriteIniString("a", "k", "v", file));
  EXPECT_TRUE(common::WriteIniString("A", "K", "v", file)) << "the same key in other case";
  EXPECT_EQ(inode(), written);
  ASSERT_TRUE(common::WriteIniString("a", "k", "w", file));
  // Old and new file exist side by side until the rename, so the new one cannot have been given
  // the old one's number.
  EXPECT_NE(inode(), written);
  EXPECT_EQ(common::ReadIniString("a", "k", file), "w");
}

TEST_F(IniFileTest, RelativeNameMeansProgramFolder) {
  // The faked program sits in the temporary folder, so config.ini resolves there. The override
  // outlives the test unless it is cleared at the end.
  common::OverrideModulePathForTesting(tmp / "Velto");
  ASSERT_TRUE(common::WriteIniString("s", "k", "v", "config.ini"));
  EXPECT_EQ(common::ReadIniString("s", "k", tmp / "config.ini"), "v");
  common::OverrideModulePathForTesting("");
}

// A writer killed at any moment leaves either an old or a new file, whole.
TEST_F(IniFileTest, KilledWriterNeverLeavesCorruptFile) {
  // The long equal part shows a cut file, and the number added to it makes each value in the loop
  // differ from the one before, so no write is skipped as unchanged.
  const std::string value(200000, 'v');
  ASSERT_TRUE(common::WriteIniString("GameData", "Data", value + "0", file));
  for (int round = 0; round < 20; ++round) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child never leaves this loop, so it cannot go on into the rest of the test; the kill
      // below ends it.
      for (int i = 1;; ++i) common::WriteIniString("GameData", "Data", value + std::to_string(i), file);
    }
    // From 5 ms in the first round to 62 ms in the last, so the kill lands at different points of
    // a write.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + round * 3));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const std::string read = common::ReadIniString("GameData", "Data", file);
    // The number at the end is not compared, since the last one that was written depends on when
    // the kill came; at least one digit must follow.
    ASSERT_EQ(read.substr(0, value.size()), value) << "round " << round;
    ASSERT_GT(read.size(), value.size());
    // The section line with its break takes 11 characters and Data= takes 5, hence 16.
    EXPECT_EQ(ReadFile(file).substr(0, 16), "[GameData]\nData=");
  }
}

// The launcher, its plug-in window, Softpick and Update write the same
// files: a write between another's read and rename must not be lost.
TEST_F(IniFileTest, WritersInSeveralProcessesLoseNothing) {
  // Three sections of thirty keys, none shared, so all 90 must be there at the end.
  constexpr int kProcesses = 3, kEach = 30;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // A failed expectation in the child would not reach the parent, so the exit status carries the
    // result. Leaving through _exit skips destructors, among them the one of the folder the other
    // processes still use.
    if (pid == 0) {
      bool ok = true;
      // The write stands before "&& ok", so the remaining keys are still written after a failure.
      for (int i = 0; i < kEach; ++i)
        ok = common::WriteIniString("p" + std::to_string(p), "k" + std::to_string(i), "v", file) && ok;
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int p = 0; p < kProcesses; ++p)
    for (int i = 0; i < kEach; ++i)
      EXPECT_EQ(common::ReadIniString("p" + std::to_string(p), "k" + std::to_string(i), file), "v")
          << p << "/" << i;
}

// What a writer killed half way leaves is removed at the next start; a
// write in progress elsewhere (a fresh file) and other files are not.
TEST_F(IniFileTest, StaleTempFilesOfKilledWritersAreRemoved) {
  // A name must end in .tmp and eight lower-case hex digits: ABCDEF01 fails on case and 0123456 is
  // one digit short. Age counts too, with 0 seconds kept and 120 removed.
  struct Case {
    const char* name;
    int ageSeconds;
    bool removed;
  } cases[] = {
      {"GameData.ini.tmp0a1b2c3d", 120, true},
      {"config.ini.tmpffffffff", 3600, true},
      {"GameData.ini.tmp01234567", 0, false},    // another program's write in progress
      {"GameData.ini.tmpABCDEF01", 120, false},  // not our writer's name
      {"GameData.ini.tmp0123456", 120, false},
      {"GameData.ini", 120, false},
      {"notes.txt", 120, false},
  };
  const time_t now = ::time(nullptr);
  for (const Case& c : cases) {
    WriteFile(tmp / c.name, "x");
    // Sets both access and modification time back, so the age needs no waiting.
    const struct timespec times[2] = {{now - c.ageSeconds, 0}, {now - c.ageSeconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (tmp / c.name).c_str(), times, 0), 0);
  }
  EXPECT_EQ(platform::RemoveStaleTempFiles(tmp.path()), 2);
  for (const Case& c : cases) EXPECT_EQ(!testing_support::Exists(tmp / c.name), c.removed) << c.name;
}

}  // namespace

/*
 * Starts real processes under chosen file names, then checks that the lookup by executable name
 * returns the right pid and that termination ends the process. In each test the TempDir is
 * declared before the sleepers, so it is destroyed only after they have been killed and reaped.
 */
#include "platform/process_list.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

using testing_support::TempDir;

// Runs a copy of `sleep` under the given file name; killed on destruction.
class NamedSleeper {
 public:
  NamedSleeper(const std::string& folder, const std::string& name) {
    std::filesystem::create_directories(folder);
    path_ = folder + "/" + name;
    // Without options copy_file throws when the target exists, so two sleepers of one name need
    // different folders.
    std::filesystem::copy_file("/bin/sleep", path_);
    ::chmod(path_.c_str(), 0755);
    // The 30 seconds limit how long a sleeper lives on if the test process dies before the
    // destructor runs.
    char* argv[] = {const_cast<char*>(path_.c_str()), const_cast<char*>("30"), nullptr};
    ::posix_spawn(&pid_, path_.c_str(), nullptr, nullptr, argv, environ);
  }
  ~NamedSleeper() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  pid_t pid_ = -1;
};

// A name nobody else on the machine runs, so that tests can run in parallel.
std::string UniqueName(const char* base) { return base + std::to_string(::getpid()); }

TEST(ProcessList, MatchesExactFileNameInAnyFolder) {
  TempDir tmp;
  const std::string name = UniqueName("Velto");
  // Differs from the wanted name only in the case of its first letter and is started first, so a
  // lookup that ignored case could return this pid.
  NamedSleeper other_case(tmp / "a", UniqueName("velto"));
  NamedSleeper elsewhere(tmp / "b/c", name);
  auto found = platform::FindProcessByExeName(name);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, elsewhere.pid());
  EXPECT_FALSE(platform::FindProcessByExeName(name.substr(0, 3))) << "no prefix matches";
}

TEST(ProcessList, FirstOfTwoIsFoundAndTerminated) {
  TempDir tmp;
  const std::string name = UniqueName("Velto");
  NamedSleeper first(tmp / "1", name);
  NamedSleeper second(tmp / "2", name);
  auto found = platform::FindProcessByExeName(name);
  ASSERT_TRUE(found);
  // With two matches the lower pid is expected, whichever sleeper has it.
  EXPECT_EQ(*found, std::min(first.pid(), second.pid()));
  ASSERT_TRUE(platform::TerminateProcess(*found));
  int status = 0;
  // The sleeper is a child of the test process, so waitpid can report how it ended.
  ASSERT_EQ(::waitpid(*found, &status, 0), *found);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST(ProcessList, ReplacedExecutableStillMatches) {
  TempDir tmp;
  const std::string name = UniqueName("Velto");
  NamedSleeper running(tmp.path(), name);
  ::usleep(50000);
  ::unlink(running.path().c_str());  // an update replaced the file
  auto found = platform::FindProcessByExeName(name);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, running.pid());
}

}  // namespace

/*
 * Checks how games queued under a registry key reach the launcher's library and when they may
 * leave the queue. Two helpers give the importer a pair of callbacks over one shared set: the
 * first records a game, the second reports that set as the saved library, so every game offered
 * counts as saved. The last test supplies the library itself, to show what happens when saving
 * fails. Importing again from the same store plays the launcher's next start. The machine-wide
 * tests keep two stores, one with the queue and one for what the user has already received.
 */
#include "launcher/game_entry/registry_import.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "platform/log.h"
#include "tests/support/temp_dir.h"

namespace {

using game_entry::ImportMachineGames;
using game_entry::ImportRegistryGames;
using game_entry::kImportKey;
using Call = std::tuple<std::string, std::string, std::string>;

// A library that saves every game handed to it.
std::vector<Call> Import(platform::Registry& registry) {
  std::vector<Call> calls;
  // Filled by the first callback and returned by the second, so a path counts as saved once it has
  // been offered. Without that the importer would leave the value queued. The set starts empty on
  // each call, so nothing carries over between two imports except what the registry holds.
  std::set<std::string> saved;
  ImportRegistryGames(
      registry,
      [&](const std::string& path, const std::string& type, const std::string& name) {
        calls.emplace_back(path, type, name);
        saved.insert(path);
      },
      [&] { return std::optional(saved); });
  return calls;
}

TEST(RegistryImportTest, ImportsEachStringValueInOrderThenDeletesTheKey) {
  testing_support::TempDir dir;
  platform::Registry registry(dir.path());
  // The key is created before its values, and the values are written in the order the import must
  // report them.
  ASSERT_TRUE(registry.CreateKey(platform::LocalMachine, kImportKey));
  ASSERT_TRUE(registry.SetString(platform::LocalMachine, kImportKey, "星际", "/opt/games/star/star.exe"));
  ASSERT_TRUE(registry.SetString(platform::LocalMachine, kImportKey, "My Game", "/home/me/g.AppImage"));

  EXPECT_EQ(Import(registry), (std::vector<Call>{{"/opt/games/star/star.exe", "1", "星际"},
                                                 {"/home/me/g.AppImage", "1", "My Game"}}));
  EXPECT_FALSE(registry.KeyExists(platform::LocalMachine, kImportKey));
  // The helper's saved set is new here, so an empty result can only come from the registry: the
  // first import removed the key.
  EXPECT_TRUE(Import(registry).empty()) << "each game is imported once";
}

// What the launcher does not add stays queued, where the installer can see
// it, and the log says why once per start; the rest is added and leaves.
TEST(RegistryImportTest, NonStringsAndOverlongValuesStayQueued) {
  testing_support::TempDir dir;
  platform::Registry registry(dir.path());
  ASSERT_TRUE(registry.CreateKey(platform::LocalMachine, kImportKey));
  // The type is what disqualifies this value, whatever its data says.
  platform::RegValue count{"Count", platform::RegValue::Type::Other, "dword:00000002"};
  ASSERT_TRUE(registry.SetValue(platform::LocalMachine, kImportKey, count));
  const std::string longest = "/" + std::string(258, 'a');  // 259 characters
  const std::string tooLong = "/" + std::string(259, 'a');  // 260 characters
  // Each of the 258 characters takes three bytes in UTF-8, so 1 + 258 * 3 = 775 bytes. The value
  // must still be imported, which shows that the limit counts characters: a byte count would
  // refuse it.
  const std::string wideLongest = "/" + [] {                // 259 characters,
    std::string s;                                          // 775 bytes
    for (int i = 0; i < 258; ++i) s += "游";
    return s;
  }();
  ASSERT_TRUE(registry.SetString(platform::LocalMachine, kImportKey, "long", tooLong));
  ASSERT_TRUE(
      registry.SetString(platform::LocalMachine, kImportKey, "installer", "/" + std::string(299, 'b')));
  // The path is short and valid here, so the 260-character name is the one possible reason for
  // refusing it.
  ASSERT_TRUE(registry.SetString(platform::LocalMachine, kImportKey, std::string(260, 'n'), "/g.exe"));
  ASSERT_TRUE(registry.SetString(platform::LocalMachine, kImportKey, "fits", longest));
  ASSERT_TRUE(registry.SetString(platform::LocalMachine, kImportKey, "wide", wideLongest));
  // The expected call has the text "%HOME%/g.exe" unchanged: an expandable string is imported, but
  // its variable is not replaced.
  platform::RegValue expand{"Expand", platform::RegValue::Type::ExpandString, "%HOME%/g.exe"};
  ASSERT_TRUE(registry.SetValue(platform::LocalMachine, kImportKey, expand));

  struct Skipped {
    std::string name, reason;
  };
  // Listed in the order in which the refused values were written, since the queue is compared with
  // these names as an ordered list. A refusal must not reorder what remains.
  const std::vector<Skipped> skipped{{"Count", "its value is not a string"},
                                     {"long", "its path is longer than 259 characters"},
                                     {"installer", "its path is longer than 259 characters"},
                                     {std::string(260, 'n'), "its name is longer than 259 characters"}};
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    // Made anew in each pass, so the lines counted below belong to one start. A reason logged only
    // at the first start would fail the second pass.
    platform::LogCapture log;
    const auto calls = Import(registry);
    if (start == 1)
      EXPECT_EQ(calls,
                (std::vector<Call>{
                    {longest, "1", "fits"}, {wideLongest, "1", "wide"}, {"%HOME%/g.exe", "1", "Expand"}}));
    else EXPECT_TRUE(calls.empty()) << "what was added left the queue";
    std::vector<std::string> queued;
    // When the key is gone there is nothing to list, queued stays empty, and the comparison at the
    // end of the pass fails.
    if (auto values = registry.Values(platform::LocalMachine, kImportKey))
      for (const auto& v : *values) queued.push_back(v.name);
    std::vector<std::string> expected;
    for (const Skipped& k : skipped) {
      expected.push_back(k.name);
      int lines = 0;
      // Adds 1 for a line that holds both the quoted name and its reason. The quotes matter: a
      // bare search for long would also hit the word "longer" in the reasons of other values.
      for (const auto& line : log.Lines())
        lines += line.message.find("\"" + k.name + "\"") != std::string::npos &&
                 line.message.find(k.reason) != std::string::npos;
      // Exactly one line: 0 means a silent refusal, 2 a repeated one. The name is cut to 12
      // characters so that the 260-character one does not flood the failure message.
      EXPECT_EQ(lines, 1) << k.name.substr(0, 12) << ": " << k.reason;
    }
    EXPECT_EQ(queued, expected);
  }
}

// The same with the machine-wide store; the library saves every game too.
std::vector<Call> ImportMachine(platform::Registry& machine, platform::Registry& user) {
  std::vector<Call> calls;
  // Empty on each call, so when a second import offers nothing, the cause is the machine store or
  // the record in the user's store, not this set.
  std::set<std::string> saved;
  ImportMachineGames(
      machine, user,
      [&](const std::string& path, const std::string& type, const std::string& name) {
        calls.emplace_back(path, type, name);
        saved.insert(path);
      },
      [&] { return std::optional(saved); });
  return calls;
}

// Returns void because the ASSERT macros need it. A failed assertion leaves this helper only; the
// calling test goes on.
void QueueTwoGames(platform::Registry& machine) {
  ASSERT_TRUE(machine.CreateKey(platform::LocalMachine, kImportKey));
  ASSERT_TRUE(machine.SetString(platform::LocalMachine, kImportKey, "星际", "/opt/games/star.exe"));
  ASSERT_TRUE(machine.SetString(platform::LocalMachine, kImportKey, "Go", "/opt/games/go.exe"));
}

TEST(RegistryImportTest, MachineStoreThatCanBeEmptiedIsImportedAndDeleted) {
  testing_support::TempDir machineDir, userDir;
  platform::Registry machine(machineDir.path()), user(userDir.path());
  QueueTwoGames(machine);
  EXPECT_EQ(ImportMachine(machine, user),
            (std::vector<Call>{{"/opt/games/star.exe", "1", "星际"}, {"/opt/games/go.exe", "1", "Go"}}));
  EXPECT_FALSE(machine.KeyExists(platform::LocalMachine, kImportKey));
  // Emptying the queue is enough to stop a second import, so no record is written for the user.
  // The record is needed only where the queue cannot be changed.
  EXPECT_FALSE(user.KeyExists(platform::CurrentUser, game_entry::kImportedKey)) << "nothing to remember";
}

// The same for the machine-wide store: a value it does not add keeps the key.
TEST(RegistryImportTest, MachineStoreKeepsWhatItDoesNotAdd) {
  testing_support::TempDir machineDir, userDir;
  platform::Registry machine(machineDir.path()), user(userDir.path());
  QueueTwoGames(machine);
  // 300 characters in all, over the limit of 259, so this value is refused while the two games
  // beside it are added.
  const std::string tooLong = "/" + std::string(299, 'b');
  ASSERT_TRUE(machine.SetString(platform::LocalMachine, kImportKey, "installer", tooLong));
  EXPECT_EQ(ImportMachine(machine, user).size(), 2u);
  const auto kept = machine.GetValue(platform::LocalMachine, kImportKey, "installer");
  ASSERT_TRUE(kept.has_value()) << "the key and the value stay";
  EXPECT_EQ(kept->data, tooLong);
  EXPECT_TRUE(ImportMachine(machine, user).empty()) << "the two added are not offered again";
}

// An installer's queue in a store that the user can read but not change: each
// game reaches this user once, a game queued later still arrives, and the
// store is left as the installer wrote it. Runs as an unprivileged user
// (nobody) when the tests run as root, who could write anyway.
TEST(RegistryImportTest, ReadOnlyMachineStoreReachesEachUserOnce) {
  testing_support::TempDir machineDir, userDir;
  {
    // The inner block ends this Registry before the file is read, so the snapshot is taken when no
    // object of the setup still has the store open.
    platform::Registry machine(machineDir.path());
    QueueTwoGames(machine);
  }
  const std::string machineFile = machineDir / "HKEY_LOCAL_MACHINE.reg";
  const std::string before = testing_support::ReadFile(machineFile);
  ::chmod(machineDir.path().c_str(), 0555);
  ::chmod(machineFile.c_str(), 0444);
  // Root ignores the modes set above, so as root the test would not meet a read-only store at all.
  const bool root = ::geteuid() == 0;
  if (root) {
    // The child becomes user 65534 and must be able to write its record of imported games here.
    if (::chown(userDir.path().c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot hand a folder to nobody";
  }
  // The work, in a child that drops root first; its findings as exit bits.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child reports through its exit status because a failed gtest assertion in it would not
  // reach the parent. It leaves by _exit, so the destructors of the two temporary folders do not
  // run in the child while the parent still uses them.
  if (child == 0) {
    // Groups go first and the user last: after setuid the process may no longer change its groups.
    // The status 100 cannot be mistaken for a result, since the bits below add up to at most 7.
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    platform::Registry machine(machineDir.path()), user(userDir.path());
    // One bit for each check, so several can fail at once: a status of 5 means that the first
    // import and the key check failed.
    int failures = 0;
    const std::vector<Call> both{{"/opt/games/star.exe", "1", "星际"}, {"/opt/games/go.exe", "1", "Go"}};
    if (ImportMachine(machine, user) != both) failures |= 1;
    if (!ImportMachine(machine, user).empty()) failures |= 2;  // remembered
    if (!machine.KeyExists(platform::LocalMachine, kImportKey)) failures |= 4;
    ::_exit(failures);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The exit status means something only after a normal exit; a child ended by a signal stops the
  // test here.
  ASSERT_TRUE(WIFEXITED(status));
  // Must come before the bit checks, because 100 has bit 4 set and would also read as a missing
  // key.
  ASSERT_NE(WEXITSTATUS(status), 100) << "could not become nobody";
  EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "first start imports both games";
  EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the next start imports nothing again";
  EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "the machine-wide key stays";
  EXPECT_EQ(testing_support::ReadFile(machineFile), before);
  ::chmod(machineDir.path().c_str(), 0755);

  // A game the installer queues later still arrives; the old ones do not.
  platform::Registry machine(machineDir.path()), user(userDir.path());
  // Joins the two old games, which are still in the queue. Only the record in the user's store
  // keeps them out of the result below.
  ASSERT_TRUE(machine.SetString(platform::LocalMachine, kImportKey, "New", "/opt/games/new.exe"));
  EXPECT_EQ(ImportMachine(machine, user), (std::vector<Call>{{"/opt/games/new.exe", "1", "New"}}));
}

TEST(RegistryImportTest, MissingKeyDoesNothing) {
  testing_support::TempDir dir;
  platform::Registry registry(dir.path());
  EXPECT_TRUE(Import(registry).empty());
  // The same path under another root is not the import key.
  ASSERT_TRUE(registry.CreateKey(platform::CurrentUser, kImportKey));
  // A complete entry under the wrong root, so only the root can explain why it is neither imported
  // nor deleted.
  ASSERT_TRUE(registry.SetString(platform::CurrentUser, kImportKey, "x", "/x.exe"));
  EXPECT_TRUE(Import(registry).empty());
  EXPECT_TRUE(registry.KeyExists(platform::CurrentUser, kImportKey));
}

// A game leaves the queue only once the saved library holds it.
TEST(RegistryImportTest, GamesStayQueuedUntilTheLibraryOnDiskHoldsThem) {
  // library is what the second callback reports: nullopt for a library that cannot be read,
  // otherwise the paths it holds. In the last case it holds only /g/a.exe, so A leaves, B stays
  // and the key stays with it.
  struct Case {
    const char* what;
    std::optional<std::set<std::string>> library;  // after the page's adds
    bool keyStays;
    std::vector<std::string> stillQueued;
  } cases[] = {
      {"every game saved", std::set<std::string>{"/g/a.exe", "/g/b.exe", "/other.exe"}, false, {}},
      {"the library cannot be read", std::nullopt, true, {"A", "B"}},
      {"nothing could be saved", std::set<std::string>{"/other.exe"}, true, {"A", "B"}},
      {"the disk filled after the first", std::set<std::string>{"/g/a.exe"}, true, {"B"}},
  };
  for (const Case& c : cases) {
    testing_support::TempDir dir;
    platform::Registry registry(dir.path());
    ASSERT_TRUE(registry.CreateKey(platform::LocalMachine, kImportKey));
    ASSERT_TRUE(registry.SetString(platform::LocalMachine, kImportKey, "A", "/g/a.exe"));
    ASSERT_TRUE(registry.SetString(platform::LocalMachine, kImportKey, "B", "/g/b.exe"));
    int adds = 0;
    // The first callback only counts and saves nothing, so what leaves the queue depends on the
    // case's library alone.
    ImportRegistryGames(
        registry, [&](const std::string&, const std::string&, const std::string&) { ++adds; },
        [&] { return c.library; });
    // Both games are offered in every case, even when the library turns out to be unreadable.
    EXPECT_EQ(adds, 2) << c.what;
    EXPECT_EQ(registry.KeyExists(platform::LocalMachine, kImportKey), c.keyStays) << c.what;
    std::vector<std::string> queued;
    if (auto values = registry.Values(platform::LocalMachine, kImportKey))
      for (const auto& v : *values) queued.push_back(v.name);
    EXPECT_EQ(queued, c.stillQueued) << c.what;
  }
}

}  // namespace

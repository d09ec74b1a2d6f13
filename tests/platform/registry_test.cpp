/*
 * Exercises a registry kept as text files, one per root, in a folder. The tests go through the
 * Registry calls and also write or read the root file directly, to pin down its format as well as
 * the values. They cover key and value rules, edits that leave foreign lines alone, refusal to
 * write over a file that cannot be read, and locking between processes. Several Registry objects
 * are opened on the same folder, so the file is the state they share.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>

#include "tests/support/temp_dir.h"

using platform::Registry;
using platform::RegValue;
using testing_support::TempDir;

namespace {

constexpr char kImportKey[] = "Software\\Tavoro\\Velto\\addnew";

class RegistryTest : public ::testing::Test {
 protected:
  // Declared before reg, whose initializer uses it; members are destroyed in reverse order, so the
  // store goes before its folder.
  TempDir tmp;
  // Only the path is passed here. Tests that plant a root file create the folder themselves first.
  Registry reg{tmp / "registry"};
};

TEST_F(RegistryTest, KeysExistOnlyOnceCreated) {
  EXPECT_FALSE(reg.KeyExists(platform::LocalMachine, kImportKey));
  EXPECT_FALSE(reg.SetString(platform::LocalMachine, kImportKey, "a", "b"))
      << "writing never creates the key";
  EXPECT_FALSE(reg.KeyExists(platform::LocalMachine, kImportKey));
  // A missing key gives nullopt, just as a missing value has no data to return.
  EXPECT_EQ(reg.GetValue(platform::LocalMachine, kImportKey, "a"), std::nullopt);

  ASSERT_TRUE(reg.CreateKey(platform::LocalMachine, kImportKey));
  EXPECT_TRUE(reg.KeyExists(platform::LocalMachine, "software\\TAVORO\\velto\\AddNew\\"))
      << "names ignore case and stray separators";
  EXPECT_TRUE(reg.KeyExists(platform::LocalMachine, "Software\\Tavoro")) << "parents too";
  EXPECT_FALSE(reg.KeyExists(platform::CurrentUser, kImportKey)) << "roots are separate";
}

TEST_F(RegistryTest, ValuesRoundTripInOrderAndDeleteWithKey) {
  ASSERT_TRUE(reg.CreateKey(platform::LocalMachine, kImportKey));
  // This subkey is there to show below that deleting a key takes its subkeys along.
  ASSERT_TRUE(reg.CreateKey(platform::LocalMachine, std::string(kImportKey) + "\\sub"));
  // The name is not ASCII and the data holds quotes and a backslash, which the file format has to
  // escape.
  ASSERT_TRUE(reg.SetString(platform::LocalMachine, kImportKey, "游戏 B", "/games/b \"x\"\\y"));
  ASSERT_TRUE(reg.SetString(platform::LocalMachine, kImportKey, "Game A", "line1\nline2"));
  // A value of another type carries its raw file text as data, and must not come back as a string.
  ASSERT_TRUE(
      reg.SetValue(platform::LocalMachine, kImportKey, {"count", RegValue::Type::Other, "dword:00000002"}));
  // Value names ignore case, so this overwrites "Game A". The entry keeps its second place and its
  // first spelling, which is why three values are expected later, not four.
  ASSERT_TRUE(reg.SetString(platform::LocalMachine, kImportKey, "GAME a", "/games/a")) << "replaces in place";

  Registry again{tmp / "registry"};  // a fresh reader sees the file's content
  auto values = again.Values(platform::LocalMachine, kImportKey);
  ASSERT_TRUE(values);
  ASSERT_EQ(values->size(), 3u);
  EXPECT_EQ((*values)[0].name, "游戏 B");
  EXPECT_EQ((*values)[0].data, "/games/b \"x\"\\y");
  EXPECT_EQ((*values)[1].name, "Game A");
  EXPECT_EQ((*values)[1].data, "/games/a");
  EXPECT_FALSE((*values)[2].IsString());

  // A neighbour whose name only begins the same way is another key.
  const std::string neighbour = std::string(kImportKey) + "2";
  ASSERT_TRUE(again.CreateKey(platform::LocalMachine, neighbour));
  ASSERT_TRUE(again.SetString(platform::LocalMachine, neighbour, "kept", "/games/kept"));

  // Removes the key and its subkey, but neither the parent nor the neighbour, whose path shares
  // the text up to the final "2".
  EXPECT_TRUE(again.DeleteKey(platform::LocalMachine, kImportKey));
  EXPECT_FALSE(again.KeyExists(platform::LocalMachine, kImportKey));
  EXPECT_FALSE(again.KeyExists(platform::LocalMachine, std::string(kImportKey) + "\\sub"));
  EXPECT_TRUE(again.KeyExists(platform::LocalMachine, "Software\\Tavoro"));
  const auto kept = again.GetValue(platform::LocalMachine, neighbour, "kept");
  ASSERT_TRUE(kept) << "the neighbour key and its value survive";
  EXPECT_EQ(kept->data, "/games/kept");
  EXPECT_FALSE(again.DeleteKey(platform::LocalMachine, kImportKey)) << "already gone";
}

TEST_F(RegistryTest, HandWrittenFileIsRead) {
  // The form an installer writes to queue games for import.
  ::mkdir((tmp / "registry").c_str(), 0700);
  // The file is named after its root, and the lines end in CRLF, which must not become part of
  // names or data.
  testing_support::WriteFile(tmp / "registry/HKEY_LOCAL_MACHINE.reg",
                             "[Software\\Tavoro\\Velto\\addnew]\r\n"
                             "\"星际\"=\"/opt/games/star.exe\"\r\n"
                             "\"exp\"=expand:\"%HOME%/x\"\r\n");
  auto v = reg.GetValue(platform::LocalMachine, kImportKey, "星际");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->data, "/opt/games/star.exe");
  v = reg.GetValue(platform::LocalMachine, kImportKey, "exp");
  ASSERT_TRUE(v);
  // The expand: prefix still makes it a string value; the prefix and the quotes are not part of
  // the data.
  EXPECT_TRUE(v->IsString());
  EXPECT_EQ(v->data, "%HOME%/x") << "not expanded";
}

TEST_F(RegistryTest, BadRootsFail) {
  // Root numbers below and above the accepted ones must fail in each call, not reach some file.
  for (int root : {-1, 6, 100}) {
    EXPECT_FALSE(reg.CreateKey(root, "a"));
    EXPECT_FALSE(reg.KeyExists(root, "a"));
    EXPECT_FALSE(reg.SetString(root, "a", "b", "c"));
  }
}

// Lines the store does not read stay byte for byte where they are; only
// the lines of what changed are written.
TEST_F(RegistryTest, LinesItDoesNotReadStayInPlace) {
  const std::string file = tmp / "registry/HKEY_LOCAL_MACHINE.reg";
  // Mixes lines the store reads (the key, the default value and "a") with lines it must step over:
  // a comment, an unquoted name and a value that runs over two lines. The last line is "a", so
  // that cases can cut it off by length.
  const std::string head =
      "; written by an installer\r\n"
      "[Software\\Tavoro\\Velto\\addnew]\r\n"
      "@=\"default\"\r\n"
      "Plain=unquoted\r\n"
      "\"multi\"=\"first line\r\n"
      "second line\"\r\n"
      "\"a\"=\"1\"\r\n";
  // Ends without a newline, so a key created after it needs one newline to finish that line and
  // another for the blank line before [New]. Deleting [Other] removes everything from its header
  // to the end of the file but keeps the comment above it.
  const std::string tail =
      "\r\n"
      "; the next key\r\n"
      "[Other]\r\n"
      "\"x\"=hex:01,02\r\n"
      "garbage without a newline";
  // The cases cut 9 characters from head, which is exactly the line "a"="1" (7 characters) with
  // its CRLF (2). Lines the store writes end in a bare newline, while untouched lines keep their
  // CRLF.
  struct Case {
    const char* what;
    // The root number 2 used in the cases is the root stored in HKEY_LOCAL_MACHINE.reg.
    std::function<bool(Registry&)> change;
    std::string after;
  } cases[] = {
      {"a value replaced", [](Registry& r) { return r.SetString(2, kImportKey, "A", "2"); },
       head.substr(0, head.size() - 9) + "\"a\"=\"2\"\n" + tail},
      {"a value added after the last one", [](Registry& r) { return r.SetString(2, kImportKey, "b", "3"); },
       head + "\"b\"=\"3\"\n" + tail},
      {"a value deleted", [](Registry& r) { return r.DeleteValue(2, kImportKey, "a"); },
       head.substr(0, head.size() - 9) + tail},
      {"the default value set", [](Registry& r) { return r.SetString(2, kImportKey, "", "new default"); },
       "; written by an installer\r\n[Software\\Tavoro\\Velto\\addnew]\r\n@=\"new default\"\n" +
           head.substr(head.find("Plain")) + tail},
      {"another key deleted", [](Registry& r) { return r.DeleteKey(2, "Other"); },
       head + "\r\n; the next key\r\n"},
      {"a key created", [](Registry& r) { return r.CreateKey(2, "New"); }, head + tail + "\n\n[New]\n"},
  };
  ::mkdir((tmp / "registry").c_str(), 0700);
  for (const Case& c : cases) {
    // The file is rewritten for each case while reg stays the same object, so each change must
    // work on the file's present content, not on what an earlier call read.
    testing_support::WriteFile(file, head + tail);
    ASSERT_TRUE(c.change(reg)) << c.what;
    EXPECT_EQ(testing_support::ReadFile(file), c.after) << c.what;
  }
  testing_support::WriteFile(file, head + tail);
  auto values = reg.Values(platform::LocalMachine, kImportKey);
  ASSERT_TRUE(values);
  ASSERT_EQ(values->size(), 2u) << "the default and a: neither Plain nor the multi-line value "
                                   "is read";
  // The default value, written as @ in the file, has the empty name.
  EXPECT_EQ((*values)[0].name, "");
  EXPECT_EQ((*values)[0].data, "default");
  EXPECT_EQ((*values)[1].data, "1");
}

TEST_F(RegistryTest, AnUnreadableRootFileIsNeverWrittenOver) {
  ::mkdir((tmp / "registry").c_str(), 0700);
  const std::string file = tmp / "registry/HKEY_LOCAL_MACHINE.reg";
  // A folder where the file should be cannot be read, even by root; a file
  // without read permission is the everyday case for other users.
  ::mkdir(file.c_str(), 0700);
  testing_support::WriteFile(file + "/inside", "kept");
  // A failed read must not be taken for an empty store, or the write after it would replace the
  // content.
  EXPECT_FALSE(reg.CreateKey(platform::LocalMachine, kImportKey));
  EXPECT_FALSE(reg.SetString(platform::LocalMachine, kImportKey, "a", "b"));
  EXPECT_FALSE(reg.DeleteKey(platform::LocalMachine, kImportKey));
  EXPECT_EQ(testing_support::ReadFile(file + "/inside"), "kept");
  ::unlink((file + "/inside").c_str());
  ::rmdir(file.c_str());
}

// A root file this user cannot read is never written over; the same file
// readable is written. Root reads every file, so when the tests run as root
// (as CI does) both cases run as an unprivileged user (nobody), in a child.
TEST_F(RegistryTest, AFileWithoutReadPermissionIsNeverWrittenOver) {
  const std::string folder = tmp / "registry", file = folder + "/HKEY_LOCAL_MACHINE.reg";
  // The key already exists, so the child's SetString can fail only because of the file, not for
  // want of a key.
  const std::string before = "[Software]\n\"v\"=\"1\"\n";
  ::mkdir(folder.c_str(), 0700);
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* what;
    // Mode 0200 still allows writing, so the refusal has to come from the failed read.
    mode_t mode;
    bool written;
  } cases[] = {
      {"readable", 0600, true},
      {"without read permission", 0200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::WriteFile(file, before);
    ::chmod(file.c_str(), c.mode);
    if (root) {
      ::chmod(tmp.path().c_str(), 0711);  // the way to the folder
      // The folder changes owner too, so that the child may create files in it.
      ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
      ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
    // Giving up root cannot be undone, so it happens in a child and the test process keeps its
    // rights for the next case.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group has to go first, because after setuid the process may no longer change it. Exit
      // code 100 lies outside the results 0 to 3.
      if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
      Registry store(folder);
      // The two results travel as bits of the exit code: 1 for the key created, 2 for the value
      // set, so 3 means both. The child leaves with _exit, which skips the destructors and the
      // rest of the test run.
      const bool created = store.CreateKey(platform::LocalMachine, kImportKey);
      const bool set = store.SetString(platform::LocalMachine, "Software", "w", "2");
      ::_exit((created ? 1 : 0) | (set ? 2 : 0));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 100) << "could not become nobody";
    EXPECT_EQ(WEXITSTATUS(status), c.written ? 3 : 0);
    ::chmod(file.c_str(), 0600);
    // Read only after the mode is back to 0600, so that the check also works without root.
    const std::string after = testing_support::ReadFile(file);
    if (c.written) EXPECT_NE(after, before);
    else EXPECT_EQ(after, before) << "the file is left as it was";
    ::unlink(file.c_str());
  }
}

// Writers in two processes at once: each read-modify-write is locked, so
// no value is lost.
TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
  ASSERT_TRUE(reg.CreateKey(platform::LocalMachine, kImportKey));
  constexpr int kEach = 40;
  pid_t children[2];
  for (int p = 0; p < 2; ++p) {
    children[p] = ::fork();
    if (children[p] == 0) {
      // Each child opens its own store, so the two share nothing but the files.
      Registry mine{tmp / "registry"};
      bool ok = true;
      // The call stands before "&& ok", so one failure does not skip the remaining writes.
      for (int i = 0; i < kEach; ++i)
        ok = mine.SetString(platform::LocalMachine, kImportKey,
                            "p" + std::to_string(p) + "-" + std::to_string(i), "x") &&
             ok;
      ::_exit(ok ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto values = reg.Values(platform::LocalMachine, kImportKey);
  ASSERT_TRUE(values);
  // The names p0-0 to p1-39 are all different, so 2 * 40 = 80 values must remain; one overwritten
  // update would leave fewer.
  EXPECT_EQ(values->size(), 2u * kEach);
}

}  // namespace

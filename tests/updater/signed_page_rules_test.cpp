// The update page of a signing build, confined: each refused call differs
// from an accepted one only in the path it names (outside the updater's
// Downloads folder for what writes, outside the program folder for what
// reads), and leaves every file as it was.
#include "updater/signed_page_rules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/dialog_host_fake.h"
#include "updater/release_guard.h"
#include "updater/update_table.h"
#include "webhost/window/message_box.h"

namespace updater {
namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFile;
using webhost::MethodResult;
using SV = webhost::ScriptValue;

// Drives the real update table, wrapped by the guard, through Invoke by method name as the page
// would, then reads the disk. An answer alone would not do: a refused call could answer 0 and
// still have written, so the files and folders outside Downloads are checked again after the last
// call.
TEST(SignedPageRules, FilesChangeOnlyInDownloadsAndNothingUnverifiedRuns) {
  TempDir root;
  const std::string folder = root / "Velto/", home = root / "home/";
  std::filesystem::create_directories(folder + "Downloads");
  std::filesystem::create_directories(home + "autostart");
  WriteFile(folder + "Velto", "launcher");
  WriteFile(folder + "config.ini", "[veltover]\nversion=V1.0.5\n");
  WriteFile(home + "home.ini", "[veltover]\nversion=V1.0.5\n");
  WriteFile(home + "keep.txt", "mine");
  // Points the configuration folder into the temporary home, so that anything the registry store
  // wrote would show up as home/config, whose absence is checked after SetRegString.
  ScopedEnv config("XDG_CONFIG_HOME", home + "config");
  testing_support::FakeDialogHost host;
  std::vector<std::string> boxes;
  // Answers each box at once and keeps its text, so no display or key press is needed and the
  // boxes can be counted at the end.
  auto previous = webhost::SetMessageBoxHandler([&boxes](const webhost::MessageBoxRequest& r) {
    boxes.push_back(r.text);
    return webhost::IDOK;
  });
  webhost::MethodTable table(*BuildUpdateTable());
  // The table is wrapped in place: the calls below go to this same object and so pass the guard
  // first.
  GuardUpdaterTable(table, {folder, common::PublicKey{}, &host});

  const std::string evil = folder + "Downloads/evil.sh";
  struct Case {
    const char* why;
    const char* method;
    std::vector<SV> args;
    // The type counts as well as the value: the file calls answer int32_t 1 or 0, GetConfigString
    // a string and RunExe a bool.
    MethodResult expected;
  };
  auto S = [](const std::string& s) { return SV::String(s); };
  // The order of the rows matters. The first copy makes copy.sh, the move turns it into m and the
  // delete removes m; reordering them would make the accepted rows fail for want of a file.
  const Case cases[] = {
      {"a copy within Downloads", "CopyFile", {S(evil), S(folder + "Downloads/copy.sh")}, int32_t{1}},
      {"a copy into the autostart folder",
       "CopyFile",
       {S(evil), S(home + "autostart/evil.desktop")},
       int32_t{0}},
      {"a copy over the launcher", "CopyFile", {S(evil), S(folder + "Velto")}, int32_t{0}},
      {"a copy of a file of the home folder",
       "CopyFile",
       {S(home + "keep.txt"), S(folder + "Downloads/k")},
       int32_t{0}},
      {"a move within Downloads",
       "MoveFile",
       {S(folder + "Downloads/copy.sh"), S(folder + "Downloads/m")},
       int32_t{1}},
      {"a move over the launcher", "MoveFile", {S(evil), S(folder + "Velto")}, int32_t{0}},
      {"a delete in Downloads", "DeleteFile", {S(folder + "Downloads/m")}, int32_t{1}},
      {"a delete in the home folder", "DeleteFile", {S(home + "keep.txt")}, int32_t{0}},
      {"a delete of the launcher", "DeleteFile", {S(folder + "Velto")}, int32_t{0}},
      {"an INI value in Downloads",
       "SetConfigString",
       {S("s"), S("k"), S("v"), S(folder + "Downloads/a.ini")},
       int32_t{1}},
      {"an INI value in the home folder",
       "SetConfigString",
       {S("s"), S("k"), S("v"), S(home + "home.ini")},
       int32_t{0}},
      {"the launcher's library",
       "SetConfigString",
       {S("GameData"), S("ids"), S("1"), S(folder + "GameData.ini")},
       int32_t{0}},
      {"an INI value by a relative name",
       "SetConfigString",
       {S("s"), S("k"), S("v"), S("a.ini")},
       int32_t{0}},
      {"a value of the program folder",
       "GetConfigString",
       {S("veltover"), S("version"), S(folder + "config.ini")},
       std::string("V1.0.5")},
      {"a value of the home folder",
       "GetConfigString",
       {S("veltover"), S("version"), S(home + "home.ini")},
       std::string()},
      {"a download run", "RunExe", {S(evil)}, false},
  };
  // Written before the loop because the first row copies it. Run as a script, it would create
  // home/ran, so that file's absence shows that RunExe started nothing.
  WriteFile(evil, "#!/bin/sh\ntouch " + home + "ran\n");
  webhost::CallContext context;
  for (const Case& c : cases) {
    const webhost::CallOutcome out = table.Invoke(c.method, c.args, context);
    // A refusal is an ordinary answer, not a failed call, so Ok() must hold for the refused rows
    // too.
    ASSERT_TRUE(out.Ok()) << c.why;
    EXPECT_EQ(out.result, c.expected) << c.why;
  }
  // The registry store (outside the program folder) gets nothing, and
  // SetRegString answers as it always does.
  const webhost::CallOutcome reg =
      table.Invoke("SetRegString", {SV::Number(2), S("Software"), S("x"), S("y")}, context);
  EXPECT_EQ(reg.result, MethodResult(true));
  EXPECT_FALSE(Exists(home + "config"));

  // One box for the whole run: the refused copies, moves, deletes and INI writes stay silent.
  EXPECT_EQ(boxes, std::vector<std::string>{"游戏不能运行，请检查游戏文件是否完整"});
  struct stat st {};
  // This also shows that the refused copies and moves left evil.sh where it was.
  ASSERT_EQ(::stat(evil.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u) << "no execute bit on a download";
  EXPECT_FALSE(Exists(home + "ran"));
  EXPECT_EQ(ReadFile(folder + "Velto"), "launcher");
  EXPECT_EQ(ReadFile(home + "keep.txt"), "mine");
  EXPECT_TRUE(std::filesystem::is_empty(home + "autostart"));
  EXPECT_FALSE(Exists(folder + "GameData.ini"));
  webhost::SetMessageBoxHandler(previous);
}

}  // namespace
}  // namespace updater

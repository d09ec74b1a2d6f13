// Start rules of RunExe, checked by what the started programs leave behind:
// fake programs, a fake "wine" on PATH and a fake default application that
// write where they ran and what they were given.
#include "webhost/services/program_runner.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/services/recording_box.h"
#include "tests/support/temp_dir.h"
#include "webhost/services/clipboard.h"

namespace services {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

void WriteScript(const std::string& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
}

// What a started program wrote; waits for it (a guard against hangs only).
std::string WaitForFile(const std::string& path) {
  for (int i = 0; i < 600 && !testing_support::Exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::string text;
  for (int i = 0; i < 100 && (text = ReadFile(path)).find('\n') == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return text;
}

// A desktop of our own for the whole process, set up before GIO reads it:
// "wine" on PATH and a default application for documents, folders and https
// links, each recording "<working folder>|<argument>".
class FakeDesktop : public ::testing::Environment {
 public:
  static FakeDesktop* instance;
  std::unique_ptr<TempDir> root;
  std::string Marker(const std::string& name) const { return *root / ("marks/" + name); }

  void SetUp() override {
    instance = this;
    root = std::make_unique<TempDir>();
    const std::string r = root->path();
    for (const char* dir : {"/bin", "/marks", "/data", "/data/applications", "/config"})
      ::mkdir((r + dir).c_str(), 0755);
    WriteScript(r + "/bin/wine", "echo \"$PWD|$1\" > " + r + "/marks/wine");
    WriteScript(r + "/bin/viewer", "echo \"$PWD|$1\" > " + r + "/marks/viewer");
    WriteFile(r + "/data/applications/fake-viewer.desktop",
              "[Desktop Entry]\nType=Application\nName=Fake viewer\nExec=" + r +
                  "/bin/viewer %u\nMimeType=text/plain;inode/directory;x-scheme-handler/https;\n");
    WriteFile(r + "/config/mimeapps.list",
              "[Default Applications]\ntext/plain=fake-viewer.desktop\n"
              "inode/directory=fake-viewer.desktop\nx-scheme-handler/https=fake-viewer.desktop\n");
    ::setenv("PATH", (r + "/bin:" + ::getenv("PATH")).c_str(), 1);
    ::setenv("XDG_DATA_HOME", (r + "/data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", "/usr/share", 1);
    ::setenv("XDG_CONFIG_HOME", (r + "/config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (r + "/config").c_str(), 1);
    ::setenv("XDG_CURRENT_DESKTOP", "", 1);
  }
  void TearDown() override { root.reset(); }
};
FakeDesktop* FakeDesktop::instance = nullptr;
const auto* const kFakeDesktop = ::testing::AddGlobalTestEnvironment(new FakeDesktop);

class ProgramRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* mark : {"direct", "wine", "entry", "viewer"}) ::unlink(Marker(mark).c_str());
    ::mkdir((dir_ / "game").c_str(), 0755);
    ::mkdir((dir_ / "elsewhere").c_str(), 0755);
  }
  std::string Marker(const std::string& name) { return FakeDesktop::instance->Marker(name); }
  TempDir dir_;
};

TEST_F(ProgramRunnerTest, ClassifiesLikeTheShell) {
  const std::string game = dir_ / "game";
  WriteScript(game + "/run.sh", "true");
  WriteFile(game + "/Setup.EXE", "MZ");
  WriteScript(game + "/Tool.Exe", "true");  // executable, still a Windows program
  WriteFile(game + "/notes.txt", "text");
  WriteFile(game + "/app.desktop", "[Desktop Entry]\nType=Application\nName=a\nExec=true\n");
  struct Case {
    std::string path;
    StartKind kind;
  };
  for (const Case& c : std::vector<Case>{{game + "/run.sh", StartKind::kExecutable},
                                         {game + "/Setup.EXE", StartKind::kWine},
                                         {game + "/Tool.Exe", StartKind::kWine},
                                         {game + "/app.desktop", StartKind::kDesktopEntry},
                                         {game + "/notes.txt", StartKind::kDefaultApp},
                                         {game, StartKind::kDefaultApp},
                                         {"https://example.com/a?b", StartKind::kDefaultApp},
                                         {game + "/missing.exe", StartKind::kMissing},
                                         {"", StartKind::kMissing}}) {
    EXPECT_EQ(ClassifyStart(c.path), c.kind) << c.path;
  }
  // Without wine a ".exe" is whatever its permissions make it.
  testing_support::ScopedEnv noWine("PATH", "/usr/bin:/bin");
  EXPECT_EQ(ClassifyStart(game + "/Setup.EXE"), StartKind::kDefaultApp);
  EXPECT_EQ(ClassifyStart(game + "/Tool.Exe"), StartKind::kExecutable);
}

TEST_F(ProgramRunnerTest, ProgramsStartInTheWorkingFolder) {
  const std::string program = dir_ / "game/run.sh";
  WriteScript(program, "echo \"$PWD\" > " + Marker("direct"));
  EXPECT_TRUE(OpenWithShell(program, dir_ / "elsewhere"));
  EXPECT_EQ(WaitForFile(Marker("direct")), dir_ / "elsewhere\n");

  ::unlink(Marker("direct").c_str());
  EXPECT_TRUE(RunExeInOwnFolder(program));
  EXPECT_EQ(WaitForFile(Marker("direct")), dir_ / "game\n");

  // A relative path names the file beside the caller, not in the working folder.
  ::unlink(Marker("direct").c_str());
  g_autofree gchar* cwd = g_get_current_dir();
  ASSERT_EQ(::chdir((dir_ / "game").c_str()), 0);
  const bool relativeStarted = OpenWithShell("run.sh", dir_ / "elsewhere");
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_TRUE(relativeStarted);
  EXPECT_EQ(WaitForFile(Marker("direct")), dir_ / "elsewhere\n");

  // A working folder that does not exist fails the start, as on Windows.
  EXPECT_FALSE(OpenWithShell(program, dir_ / "nowhere"));
}

TEST_F(ProgramRunnerTest, WindowsProgramsGoThroughWine) {
  const std::string program = dir_ / "game/Game.EXE";
  WriteFile(program, "MZ");
  EXPECT_TRUE(RunExeInOwnFolder(program));
  EXPECT_EQ(WaitForFile(Marker("wine")), dir_ / "game|" + program + "\n");
}

TEST_F(ProgramRunnerTest, DesktopEntriesRunTheirExecLine) {
  const std::string entry = dir_ / "game/start.desktop";
  WriteFile(entry, "[Desktop Entry]\nType=Application\nName=Start\nPath=" + dir_ / "elsewhere" +
                       "\nExec=sh -c 'echo \"$PWD|entry\" > " + Marker("entry") + "'\n");
  EXPECT_TRUE(OpenWithShell(entry, ""));
  EXPECT_EQ(WaitForFile(Marker("entry")), dir_ / "elsewhere|entry\n");
}

TEST_F(ProgramRunnerTest, EverythingElseOpensWithTheDefaultApplication) {
  const std::string document = dir_ / "game/readme.txt";
  WriteFile(document, "hello");
  for (const std::string& target : {document, dir_ / "game", std::string("https://example.com/x")}) {
    SCOPED_TRACE(target);
    ::unlink(Marker("viewer").c_str());
    EXPECT_TRUE(OpenWithShell(target, ""));
    const std::string seen = WaitForFile(Marker("viewer"));
    EXPECT_NE(seen.find(target), std::string::npos) << seen;  // as a path or a file URI
  }
}

TEST_F(ProgramRunnerTest, FailuresAreToldInTheDeliverablesWords) {
  RecordingBox box;
  EXPECT_FALSE(RunExeWithMessage(dir_ / "game/missing.exe", dir_ / "game", kRunFailedText, box));
  EXPECT_FALSE(RunExeWithMessage(dir_ / "game/missing.exe", "", kGameCannotRunText, box));
  EXPECT_EQ(box.shown, (std::vector<std::string>{"运行失败", "游戏不能运行，请检查游戏文件是否完整"}));
  EXPECT_FALSE(RunExeInOwnFolder(dir_ / "game/missing.exe")) << "the main window shows nothing";
  EXPECT_THROW(RunExeInOwnFolder("game.exe"), std::invalid_argument);

  EXPECT_TRUE(RunExeWithMessage("/bin/true", "", kRunFailedText, box));
  EXPECT_EQ(box.shown.size(), 2u);
}

TEST(HostRequests, RunAfterTheCallHasReturned) {
  std::vector<std::string> order;
  PostToHostAfterCall([&] { order.push_back("close"); });
  PostToHostAfterCall([&] { throw std::runtime_error("host failed"); });
  PostToHostAfterCall([&] { order.push_back("command"); });
  order.push_back("returned");
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(order, (std::vector<std::string>{"returned", "close", "command"}));
}

// CopyStr's messages, with a clipboard that can be made to fail.
class FakeClipboard : public TextClipboard {
 public:
  bool Open() override { return canOpen; }
  bool Replace(const std::string& utf8) override {
    if (canReplace) text = utf8;
    return canReplace;
  }
  bool canOpen = true, canReplace = true;
  std::string text = "old";
};

TEST(CopyStr, TellsWhichStepFailed) {
  struct Case {
    bool canOpen, canReplace, result;
    std::vector<std::string> shown;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{{true, true, true, {}, "中文 ✓"},
                                         {false, true, false, {"打开剪切板失败"}, "old"},
                                         {true, false, false, {"清空剪切板失败"}, "old"}}) {
    FakeClipboard clipboard;
    clipboard.canOpen = c.canOpen;
    clipboard.canReplace = c.canReplace;
    RecordingBox box;
    EXPECT_EQ(CopyStr("中文 ✓", clipboard, box), c.result);
    EXPECT_EQ(box.shown, c.shown);
    EXPECT_EQ(clipboard.text, c.text);
  }
}

}  // namespace
}  // namespace services

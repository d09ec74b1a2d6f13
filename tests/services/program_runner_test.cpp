// Start rules of RunExe, checked by what the started programs leave behind:
// fake programs, a fake "wine" and a fake default application that write
// where they ran and what they were given. The tests set PATH themselves,
// so a Wine installed on the machine never changes an answer.
#include "webhost/services/program_runner.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/log.h"
#include "product/start_failure_text.h"
#include "product/ui_text.h"
#include "tests/services/recording_box.h"
#include "tests/support/temp_dir.h"
#include "webhost/services/clipboard.h"

namespace services {
namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFile;

void WriteScript(const std::string& path, const std::string& body, mode_t mode = 0755) {
  WriteFile(path, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), mode);
}

// A Windows program as far as its headers go: "MZ", the PE offset at 0x3C,
// "PE\0\0" there. Its first line is also a shell command that leaves
// `nativeMark`, so a start that handed it to a shell would show.
std::string PeImage(const std::string& nativeMark = "/dev/null") {
  std::string image = "MZ=1; echo native > " + nativeMark + "\n";
  image.resize(std::max<size_t>(image.size(), 0x3c), '#');
  const uint32_t offset = static_cast<uint32_t>(image.size()) + 4;
  for (int i = 0; i < 4; ++i) image += static_cast<char>(offset >> (8 * i) & 0xff);
  image += std::string("PE\0\0", 4) + std::string(64, '\0');
  return image;
}

std::string Mode(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return std::to_string(st.st_mode & 0777);
}

// What a started program wrote; waits for it (a guard against hangs only).
std::string WaitForFile(const std::string& path) {
  for (int i = 0; i < 600 && !Exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::string text;
  for (int i = 0; i < 100 && (text = ReadFile(path)).find('\n') == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return text;
}

// A desktop of our own for the whole process, set up before GIO reads it:
// "wine" and "wine64" in folders of their own, "sh" in a tools folder (PATH
// is made of these alone), and a default application for documents, folders
// and https links. Each records "<working folder>|<arguments>".
class FakeDesktop : public ::testing::Environment {
 public:
  static FakeDesktop* instance;
  std::unique_ptr<TempDir> root;
  std::string Marker(const std::string& name) const { return *root / ("marks/" + name); }
  std::string Bin(const std::string& folder) const { return *root / folder; }
  // PATH with only the tools, with "wine" too, or with only "wine64".
  std::string NoWinePath() const { return Bin("tools"); }
  std::string WinePath() const { return Bin("wine") + ":" + Bin("tools"); }
  std::string Wine64Path() const { return Bin("wine64") + ":" + Bin("tools"); }

  void SetUp() override {
    instance = this;
    root = std::make_unique<TempDir>();
    const std::string r = root->path();
    for (const char* dir :
         {"/tools", "/wine", "/wine64", "/marks", "/data", "/data/applications", "/config", "/shared"})
      ::mkdir((r + dir).c_str(), 0755);
    ::symlink("/bin/sh", (r + "/tools/sh").c_str());
    // The system's MIME database, none of its applications.
    ::symlink("/usr/share/mime", (r + "/shared/mime").c_str());
    WriteScript(r + "/wine/wine", "echo \"$PWD|$*\" > " + r + "/marks/wine");
    WriteScript(r + "/wine64/wine64", "echo \"$PWD|$*\" > " + r + "/marks/wine64");
    WriteScript(r + "/tools/viewer", "echo \"$PWD|$1\" > " + r + "/marks/viewer");
    WriteFile(r + "/data/applications/fake-viewer.desktop",
              "[Desktop Entry]\nType=Application\nName=Fake viewer\nExec=" + r +
                  "/tools/viewer %u\nMimeType=text/plain;inode/directory;x-scheme-handler/https;\n");
    WriteFile(r + "/config/mimeapps.list",
              "[Default Applications]\ntext/plain=fake-viewer.desktop\n"
              "inode/directory=fake-viewer.desktop\nx-scheme-handler/https=fake-viewer.desktop\n");
    ::setenv("PATH", WinePath().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (r + "/data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (r + "/shared").c_str(), 1);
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
    for (const char* mark : {"direct", "wine", "wine64", "entry", "viewer", "native", "sentinel"})
      ::unlink(Marker(mark).c_str());
    ::mkdir((dir_ / "game").c_str(), 0755);
    ::mkdir((dir_ / "elsewhere").c_str(), 0755);
    ::mkdir((dir_ / "Downloads").c_str(), 0755);
  }
  std::string Marker(const std::string& name) { return FakeDesktop::instance->Marker(name); }
  FakeDesktop& desktop() { return *FakeDesktop::instance; }
  // Starts a script that leaves "sentinel" and waits for it: whatever an
  // earlier start would have left by a shell has been left by then.
  void Settle() {
    const std::string sentinel = dir_ / "sentinel.sh";
    WriteScript(sentinel, "echo done > " + Marker("sentinel"));
    ASSERT_TRUE(OpenWithShell(sentinel, ""));
    ASSERT_EQ(WaitForFile(Marker("sentinel")), "done\n");
  }
  TempDir dir_;
};

// What a file is decides, not its name or mode, and never whether Wine is
// installed.
TEST_F(ProgramRunnerTest, ClassifiesLikeTheShell) {
  const std::string game = dir_ / "game";
  WriteScript(game + "/run.sh", "true");
  WriteScript(game + "/noexec.sh", "true", 0644);
  WriteScript(game + "/Tool.Exe", "true");  // a script, whatever its name says
  std::filesystem::copy_file("/bin/true", game + "/tool");
  ::chmod((game + "/tool").c_str(), 0644);
  WriteFile(game + "/Setup.EXE", PeImage());
  WriteFile(game + "/game.bin", PeImage());
  ::chmod((game + "/game.bin").c_str(), 0755);
  WriteFile(game + "/dos.exe", "MZ just a DOS stub");
  std::string farOffset = PeImage();
  farOffset[0x3c] = '\x7f';
  farOffset[0x3d] = '\x7f';
  WriteFile(game + "/broken.exe", farOffset);
  const std::string compound("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1 package", 16);
  WriteFile(game + "/Setup.MSI", compound);
  WriteFile(game + "/letter.doc", compound);
  WriteFile(game + "/notes.txt", "text");
  WriteFile(game + "/app.desktop", "[Desktop Entry]\nType=Application\nName=a\nExec=true\n");
  struct Case {
    std::string path;
    StartKind kind;
  };
  const std::vector<Case> cases{{game + "/run.sh", StartKind::Native},
                                {game + "/noexec.sh", StartKind::Native},
                                {game + "/Tool.Exe", StartKind::Native},
                                {game + "/tool", StartKind::Native},
                                {game + "/Setup.EXE", StartKind::WindowsProgram},
                                {game + "/game.bin", StartKind::WindowsProgram},
                                {game + "/dos.exe", StartKind::DefaultApp},
                                {game + "/broken.exe", StartKind::DefaultApp},
                                {game + "/Setup.MSI", StartKind::WindowsInstaller},
                                {game + "/letter.doc", StartKind::DefaultApp},
                                {game + "/app.desktop", StartKind::DesktopEntry},
                                {game + "/notes.txt", StartKind::DefaultApp},
                                {game, StartKind::DefaultApp},
                                {"https://example.com/a?b", StartKind::DefaultApp},
                                {game + "/missing.exe", StartKind::Missing},
                                {"", StartKind::Missing}};
  for (const std::string& path : {desktop().WinePath(), desktop().NoWinePath()}) {
    ScopedEnv env("PATH", path);
    for (const Case& c : cases) EXPECT_EQ(ClassifyStart(c.path), c.kind) << c.path << " with PATH=" << path;
  }
}

TEST_F(ProgramRunnerTest, ProgramsStartInTheWorkingFolder) {
  const std::string program = dir_ / "game/run.sh";
  WriteScript(program, "echo \"$PWD\" > " + Marker("direct"));
  EXPECT_TRUE(OpenWithShell(program, dir_ / "elsewhere"));
  EXPECT_EQ(WaitForFile(Marker("direct")), dir_ / "elsewhere\n");

  ::unlink(Marker("direct").c_str());
  EXPECT_TRUE(RunExeInOwnFolder(program).Ok());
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
  EXPECT_EQ(StartProgram(program, {dir_ / "nowhere", ""}).error, StartError::CannotStart);
}

// Windows programs and installers go to the Wine found on PATH ("wine", else
// "wine64"), with exactly these arguments, whatever their mode and name.
TEST_F(ProgramRunnerTest, WindowsProgramsGoThroughWine) {
  const std::string game = dir_ / "game";
  WriteFile(game + "/Game.EXE", PeImage());
  WriteFile(game + "/launcher", PeImage());
  ::chmod((game + "/launcher").c_str(), 0755);
  WriteFile(game + "/setup.msi", std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8));
  struct Case {
    std::string path, wine, mark, expected;
  };
  for (const Case& c : std::vector<Case>{
           {game + "/Game.EXE", desktop().WinePath(), "wine", game + "|" + game + "/Game.EXE"},
           {game + "/launcher", desktop().WinePath(), "wine", game + "|" + game + "/launcher"},
           {game + "/setup.msi", desktop().WinePath(), "wine", game + "|msiexec /i " + game + "/setup.msi"},
           {game + "/Game.EXE", desktop().Wine64Path(), "wine64", game + "|" + game + "/Game.EXE"}}) {
    SCOPED_TRACE(c.path + " with PATH=" + c.wine);
    ScopedEnv env("PATH", c.wine);
    ::unlink(Marker(c.mark).c_str());
    EXPECT_TRUE(RunExeInOwnFolder(c.path).Ok());
    EXPECT_EQ(WaitForFile(Marker(c.mark)), c.expected + "\n");
  }
}

// A game's own launch settings: arguments exactly as given (never read by a
// shell), variables over the launcher's environment, and for Windows
// programs the Wine program and prefix. Each start leads a session of its
// own, which is how its play time is followed.
TEST_F(ProgramRunnerTest, LaunchSettingsReachTheProgram) {
  const std::string native = dir_ / "game/run.sh";
  WriteScript(native, "echo \"$PWD|$GAME_MODE|$LANG|$#|$1|$2\" > " + Marker("direct"));
  const std::string windows = dir_ / "game/Game.exe";
  WriteFile(windows, PeImage());
  const std::string otherWine = dir_ / "elsewhere/my-wine";
  WriteScript(otherWine, "echo \"$WINEPREFIX|$GAME_MODE|$*\" > " + Marker("wine64"));
  struct Case {
    std::string path;
    StartOptions options;
    std::string mark, expected;
  };
  StartOptions plain;
  plain.workingFolder = dir_ / "elsewhere";
  plain.arguments = {"two words", "$HOME;`id`"};
  plain.environment = {"GAME_MODE=fast=1", "LANG=C"};
  StartOptions throughWine = plain;
  throughWine.winePrefix = dir_ / "prefix";
  StartOptions ownWine = throughWine;
  ownWine.wineProgram = otherWine;
  for (const Case& c : std::vector<Case>{
           {native, plain, "direct", dir_ / "elsewhere|fast=1|C|2|two words|$HOME;`id`"},
           {windows, throughWine, "wine", dir_ / "elsewhere|" + windows + " two words $HOME;`id`"},
           {windows, ownWine, "wine64", dir_ / "prefix|fast=1|" + windows + " two words $HOME;`id`"}}) {
    SCOPED_TRACE(c.mark);
    ::unlink(Marker(c.mark).c_str());
    const StartResult started = StartProgram(c.path, c.options);
    ASSERT_TRUE(started.Ok()) << started.reason;
    EXPECT_GT(started.session, 0);
    EXPECT_EQ(WaitForFile(Marker(c.mark)), c.expected + "\n");
  }
  // A desktop entry takes the variables (its Exec line has the arguments).
  const std::string entry = dir_ / "game/start.desktop";
  WriteFile(entry, "[Desktop Entry]\nType=Application\nName=Start\nExec=sh -c 'echo \"$GAME_MODE\" > " +
                       Marker("entry") + "'\n");
  const StartResult started = StartProgram(entry, plain);
  ASSERT_TRUE(started.Ok()) << started.reason;
  EXPECT_GT(started.session, 0) << "a desktop entry is followed too";
  EXPECT_EQ(WaitForFile(Marker("entry")), "fast=1\n");
}

// Without Wine a Windows program is not started at all: never natively, never
// by a shell; the cause is named.
TEST_F(ProgramRunnerTest, WithoutWineAWindowsProgramIsNeverRun) {
  const std::string program = dir_ / "game/star.exe";
  WriteFile(program, PeImage(Marker("native")));
  ScopedEnv env("PATH", desktop().NoWinePath());
  for (const mode_t mode : {0644, 0755}) {
    SCOPED_TRACE(mode);
    ::chmod(program.c_str(), mode);
    const StartResult result = RunExeInOwnFolder(program);
    EXPECT_EQ(result.error, StartError::NoWine);
    EXPECT_NE(common::StartFailureMessage(result.error).find("Wine"), std::string::npos);
    RecordingBox box;
    EXPECT_FALSE(RunExeWithMessage(program, "", common::UiText(common::TextId::RunFailed),
                                   common::StartFailureMessage, box));
    EXPECT_EQ(box.shown, std::vector<std::string>{std::string(common::UiText(common::TextId::RunFailed)) +
                                                  "\n" + common::StartFailureMessage(StartError::NoWine)});
  }
  Settle();
  EXPECT_FALSE(Exists(Marker("native")));
}

// A 32-bit Windows program (PE machine i386) is refused before it starts
// when the Wine to use is known to lack its 32-bit part, naming the apt
// commands; a 64-bit one, or a Wine with the part, starts. The Wines are
// fakes in the layouts of Debian (bin/wine, lib/wine/wine64 and the 32-bit
// lib/wine/wine) and of an upstream build (lib/wine/<arch>-unix).
TEST_F(ProgramRunnerTest, A32BitWindowsProgramNeeds32BitWine) {
  auto pe = [&](uint16_t machine) {
    std::string image = PeImage();
    const size_t at = image.find(std::string("PE\0\0", 4)) + 4;
    image[at] = static_cast<char>(machine & 0xff);
    image[at + 1] = static_cast<char>(machine >> 8);
    return image;
  };
  WriteFile(dir_ / "game/old.exe", pe(0x14c));
  WriteFile(dir_ / "game/new.exe", pe(0x8664));
  // A fake Wine: "<root>/bin/wine" records the program it was given.
  auto wine = [&](const std::string& name, const std::vector<std::string>& libFiles) {
    const std::string root = dir_ / ("wines/" + name);
    ::mkdir((dir_ / "wines").c_str(), 0755);
    for (const char* sub : {"", "/bin", "/lib", "/lib/wine"}) ::mkdir((root + sub).c_str(), 0755);
    WriteFile(root + "/bin/wine", "#!/bin/sh\necho \"$1\" > " + Marker(name) + "\n");
    ::chmod((root + "/bin/wine").c_str(), 0755);
    for (const std::string& file : libFiles) {
      ::mkdir((root + "/lib/wine/" + file).substr(0, (root + "/lib/wine/" + file).rfind('/')).c_str(), 0755);
      WriteFile(root + "/lib/wine/" + file, file == "wine" ? std::string("\x7f"
                                                                         "ELF\x01",
                                                                         5)
                                                           : "x");
    }
    return root + "/bin/wine";
  };
  struct Case {
    const char* what;
    std::string program, wine;
    bool refused;
  };
  const std::string refused = common::UiText(common::TextId::StartNeeds32BitWine);
  for (const Case& c : std::vector<Case>{
           {"Debian, wine64 only", "old.exe", wine("debian64", {"wine64"}), true},
           {"Debian with wine32", "old.exe", wine("debian32", {"wine64", "wine"}), false},
           {"a 64-bit program on wine64 only", "new.exe", wine("debian64b", {"wine64"}), false},
           {"upstream, 64-bit only", "old.exe", wine("up64", {"x86_64-unix/ntdll.so"}), true},
           {"upstream with i386", "old.exe", wine("up32", {"x86_64-unix/ntdll.so", "i386-unix/ntdll.so"}),
            false},
           {"upstream new WoW64", "old.exe",
            wine("wow64", {"x86_64-unix/ntdll.so", "x86_64-windows/wow64.dll"}), false},
           {"a layout not known", "old.exe", wine("plain", {}), false},
       }) {
    SCOPED_TRACE(c.what);
    StartOptions options;
    options.wineProgram = c.wine;
    const std::string name =
        c.wine.substr(c.wine.find("wines/") + 6, c.wine.find("/bin") - c.wine.find("wines/") - 6);
    const StartResult result = StartProgram(dir_ / ("game/" + c.program), options);
    if (c.refused) {
      EXPECT_EQ(result.error, StartError::NoWine32);
      EXPECT_EQ(common::StartFailureMessage(result.error), refused);
      EXPECT_NE(refused.find("sudo dpkg --add-architecture i386 && sudo apt-get update && "
                             "sudo apt-get install wine32:i386"),
                std::string::npos);
      Settle();
      EXPECT_FALSE(Exists(Marker(name))) << "Wine never ran";
    } else {
      ASSERT_TRUE(result.Ok()) << result.reason;
      EXPECT_EQ(WaitForFile(Marker(name)), dir_ / ("game/" + c.program) + "\n");
    }
  }
}

// Exactly what was decided is executed: a file the kernel refuses is not
// retried through a shell, and a text without "#!" is a document.
TEST_F(ProgramRunnerTest, NoShellEverStandsIn) {
  const std::string game = dir_ / "game";
  WriteFile(game + "/fake-elf",
            "\x7f"
            "ELF; echo native > " +
                Marker("native") + "\n");
  ::chmod((game + "/fake-elf").c_str(), 0755);
  WriteFile(game + "/plain.txt", "echo native > " + Marker("native") + "\n");
  ::chmod((game + "/plain.txt").c_str(), 0755);
  WriteFile(game + "/lost.sh", "#!/no/such/interpreter\necho native > " + Marker("native") + "\n");
  ::chmod((game + "/lost.sh").c_str(), 0755);

  EXPECT_EQ(RunExeInOwnFolder(game + "/fake-elf").error, StartError::CannotStart);
  EXPECT_EQ(RunExeInOwnFolder(game + "/lost.sh").error, StartError::CannotStart);
  EXPECT_TRUE(RunExeInOwnFolder(game + "/plain.txt").Ok());
  const std::string seen = WaitForFile(Marker("viewer"));
  EXPECT_NE(seen.find(game + "/plain.txt"), std::string::npos) << seen;
  Settle();
  EXPECT_FALSE(Exists(Marker("native")));
}

// A native program without its execute bit is refused, and keeps its mode;
// in the program's own download folder the user asked to run what was
// downloaded, so it gets the owner's execute bit first.
TEST_F(ProgramRunnerTest, DownloadedProgramsBecomeExecutableOnlyInDownloads) {
  const std::string downloads = dir_ / "Downloads";
  const std::string outside = dir_ / "game/setup.sh";
  WriteScript(outside, "echo \"$PWD\" > " + Marker("direct"), 0644);
  EXPECT_EQ(StartProgram(outside, {"", downloads}).error, StartError::NotExecutable);
  EXPECT_EQ(Mode(outside), std::to_string(0644));
  // A link in Downloads to a file elsewhere does not count as downloaded.
  ::symlink(outside.c_str(), (downloads + "/link.sh").c_str());
  EXPECT_EQ(StartProgram(downloads + "/link.sh", {"", downloads}).error, StartError::NotExecutable);
  EXPECT_EQ(Mode(outside), std::to_string(0644));

  ::mkdir((downloads + "/Soft").c_str(), 0755);
  const std::string script = downloads + "/Soft/setup.sh";
  WriteScript(script, "echo \"$PWD\" > " + Marker("direct"), 0640);
  EXPECT_EQ(StartProgram(script, {dir_ / "elsewhere", ""}).error, StartError::NotExecutable)
      << "no download folder given";
  EXPECT_TRUE(StartProgram(script, {dir_ / "elsewhere", downloads}).Ok());
  EXPECT_EQ(WaitForFile(Marker("direct")), dir_ / "elsewhere\n");
  EXPECT_EQ(Mode(script), std::to_string(0740));

  const std::string appImage = downloads + "/Soft/Tool.AppImage";
  std::filesystem::copy_file("/bin/true", appImage);
  ::chmod(appImage.c_str(), 0644);
  EXPECT_TRUE(StartProgram(appImage, {"", downloads}).Ok());
  EXPECT_EQ(Mode(appImage), std::to_string(0744));
}

TEST_F(ProgramRunnerTest, DesktopEntriesRunTheirExecLine) {
  const std::string entry = dir_ / "game/start.desktop";
  WriteFile(entry, "[Desktop Entry]\nType=Application\nName=Start\nPath=" + dir_ / "elsewhere" +
                       "\nExec=sh -c 'echo \"$PWD|entry\" > " + Marker("entry") + "'\n");
  EXPECT_TRUE(OpenWithShell(entry, ""));
  EXPECT_EQ(WaitForFile(Marker("entry")), dir_ / "elsewhere|entry\n");
  WriteFile(dir_ / "game/broken.desktop", "not an entry");
  EXPECT_EQ(StartProgram(dir_ / "game/broken.desktop", {}).error, StartError::CannotStart);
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
  // A kind of file that nothing opens.
  WriteFile(dir_ / "game/data.zz-none", std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(StartProgram(dir_ / "game/data.zz-none", {}).error, StartError::NoHandler);
}

TEST_F(ProgramRunnerTest, FailuresAreToldInTheDeliverablesWords) {
  RecordingBox box;
  EXPECT_FALSE(RunExeWithMessage(dir_ / "game/missing.exe", dir_ / "game",
                                 common::UiText(common::TextId::RunFailed), common::StartFailureMessage,
                                 box));
  EXPECT_FALSE(RunExeWithMessage(dir_ / "game/missing.exe", "", common::UiText(common::TextId::GameCannotRun),
                                 common::StartFailureMessage, box));
  EXPECT_EQ(box.shown, (std::vector<std::string>{"运行失败", "游戏不能运行，请检查游戏文件是否完整"}));
  EXPECT_EQ(RunExeInOwnFolder(dir_ / "game/missing.exe").error, StartError::Missing)
      << "the main window's caller tells the user";
  EXPECT_EQ(common::StartFailureMessage(StartError::Missing), "文件或目录不存在，请重新设置！");
  const StartResult noFolder = RunExeInOwnFolder("game.exe");
  EXPECT_EQ(noFolder.error, StartError::Missing);
  EXPECT_EQ(noFolder.reason, "path has no folder: game.exe");

  EXPECT_TRUE(RunExeWithMessage("/bin/true", "", common::UiText(common::TextId::RunFailed),
                                common::StartFailureMessage, box));
  EXPECT_EQ(box.shown.size(), 2u);
}

// Each start that does not happen leaves one warning with its cause for the
// developer; a start that happens leaves the command in the debug lines.
TEST_F(ProgramRunnerTest, FailedStartsAreLoggedOnceWithTheirReason) {
  const std::string game = dir_ / "game";
  WriteFile(game + "/lost.sh", "#!/no/such/interpreter\n");
  ::chmod((game + "/lost.sh").c_str(), 0755);
  WriteScript(game + "/locked.sh", "true", 0644);
  const struct {
    std::string path, reason;
  } cases[] = {
      {game + "/missing.exe", "no such file or folder"},
      {game + "/lost.sh", "cannot execute " + game + "/lost.sh in " + game + "/: " + g_strerror(ENOENT)},
      {game + "/locked.sh", "has no execute permission"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    platform::LogCapture log;
    EXPECT_FALSE(RunExeInOwnFolder(c.path).Ok());
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, G_LOG_LEVEL_WARNING);
    EXPECT_EQ(lines[0].domain, "Velto-Runner");
    EXPECT_NE(lines[0].message.find("cannot start " + c.path), std::string::npos) << lines[0].message;
    EXPECT_NE(lines[0].message.find(c.reason), std::string::npos) << lines[0].message;
  }
  platform::LogCapture log;
  EXPECT_TRUE(OpenWithShell("/bin/true", dir_ / "elsewhere"));
  EXPECT_TRUE(log.Has(G_LOG_LEVEL_DEBUG, "Velto-Runner", "/bin/true in " + dir_ / "elsewhere"));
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
    EXPECT_EQ(CopyStr("中文 ✓", clipboard, box, common::ClipboardFailureTexts()), c.result);
    EXPECT_EQ(box.shown, c.shown);
    EXPECT_EQ(clipboard.text, c.text);
  }
}

}  // namespace
}  // namespace services

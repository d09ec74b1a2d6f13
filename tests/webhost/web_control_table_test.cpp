// The web control's bridge tables of the three programs, without a display:
// their order and variants, and what the program-specific methods do.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "companion/softpick_table.h"
#include "launcher/plugin_table.h"
#include "platform/paths.h"
#include "tests/services/http_test_server.h"
#include "tests/support/temp_dir.h"
#include "updater/update_table.h"
#include "webhost/services/clipboard.h"
#include "webhost/services/downloader.h"
#include "webhost/window/message_box.h"
#include "webhost/window/window_table.h"

namespace webhost {
namespace {

using SV = ScriptValue;
using testing_support::TempDir;

// The programs whose tables are checked side by side.
enum class Program { Launcher, Companion, Updater };

// One row of a program's table. The row's index plus one is the dispatch id, so moving a row
// changes the id a page would get.
struct Expected {
  const char* name;
  size_t params;
};

// The tables as pages see them: position (dispatch id) and argument count.
const std::vector<Expected> kLauncher = {
    {"GetVersion", 0},    {"MoveWindow", 0},        {"CloseWindow", 0},     {"ShowParentWindow", 0},
    {"GetMainWindow", 0}, {"SendMessage", 4},       {"ShowPageWindow", 0},  {"GetParentWindow", 0},
    {"ShowWindow", 2},    {"MaxOrNormalWindow", 0}, {"DownloadFile", 5},    {"PauseDownload", 2},
    {"SetCallBack", 1},   {"GetAppPath", 0},        {"GetAppName", 0},      {"RunExe", 2},
    {"StopRun", 1},       {"GetConfigString", 3},   {"SetConfigString", 4}, {"UnzipFile", 2},
    {"DeleteFile", 1},    {"CopyFile", 2},          {"MoveFile", 2},        {"DeleteDirectory", 1},
    {"GetRegString", 3},  {"SetRegString", 4},      {"GetFilePath", 1},     {"CopyStr", 1},
    {"TestCall", 0}};
// Compared with the launcher, this table leaves out CloseWindow, ShowParentWindow, DeleteDirectory
// and TestCall, and RunExe takes one argument instead of two. The ids after a gap move up:
// SendMessage is 6 there and 4 here.
const std::vector<Expected> kCompanion = {
    {"GetVersion", 0},      {"MoveWindow", 0},      {"GetMainWindow", 0}, {"SendMessage", 4},
    {"ShowPageWindow", 0},  {"GetParentWindow", 0}, {"ShowWindow", 2},    {"MaxOrNormalWindow", 0},
    {"DownloadFile", 5},    {"PauseDownload", 2},   {"SetCallBack", 1},   {"GetAppPath", 0},
    {"GetAppName", 0},      {"RunExe", 1},          {"StopRun", 1},       {"GetConfigString", 3},
    {"SetConfigString", 4}, {"UnzipFile", 2},       {"DeleteFile", 1},    {"CopyFile", 2},
    {"MoveFile", 2},        {"GetRegString", 3},    {"SetRegString", 4},  {"GetFilePath", 1},
    {"CopyStr", 1}};
// Differs from the companion's table in four places: DownloadFile has no folder argument,
// GetAppName is absent, RunTool is added and StopRun takes nothing. An id therefore means
// something only together with its program: 13 is GetAppName there and RunExe here.
const std::vector<Expected> kUpdater = {
    {"GetVersion", 0},      {"MoveWindow", 0},      {"GetMainWindow", 0}, {"SendMessage", 4},
    {"ShowPageWindow", 0},  {"GetParentWindow", 0}, {"ShowWindow", 2},    {"MaxOrNormalWindow", 0},
    {"DownloadFile", 4},    {"PauseDownload", 2},   {"SetCallBack", 1},   {"GetAppPath", 0},
    {"RunExe", 1},          {"RunTool", 0},         {"StopRun", 0},       {"GetConfigString", 3},
    {"SetConfigString", 4}, {"UnzipFile", 2},       {"DeleteFile", 1},    {"CopyFile", 2},
    {"MoveFile", 2},        {"GetRegString", 3},    {"SetRegString", 4},  {"GetFilePath", 1},
    {"CopyStr", 1}};

// A clipboard that cannot be opened.
class NoClipboard : public services::TextClipboard {
 public:
  // Failing at Open sends CopyStr down its failure path, and the tests need no display or real
  // clipboard.
  bool Open() override { return false; }
  bool Replace(const std::string&) override { return false; }
};

// Keeps the message numbers in order of arrival and drops both parameters, so tests can tell which
// message came but not what it carried.
class RecordingWindow : public TableWindow {
 public:
  intptr_t HandleMessage(uint32_t msg, intptr_t, intptr_t) override {
    messages.push_back(msg);
    return 0;
  }
  bool Show(int32_t) override { return true; }
  bool IsZoomed() const override { return false; }
  std::vector<uint32_t> messages;
};

// Gives the tests two separate windows, a parent and a main one, so that a message or box sent to
// the wrong one is noticed. The main window, the post dispatcher and the message box handler are
// set through free functions and reach beyond this object, so the destructor has to undo them.
struct Bridge : ::testing::Test {
  Bridge() {
    parent = RegisterWindow(&parentWindow);
    main = RegisterWindow(&mainWindow);
    SetMainWindow(main);
    context.parentWindow = parent;
    context.mainWindow = main;
    // Posted messages wait here until the test runs them, as they wait for
    // the script call to return in the programs.
    SetPostDispatcher([this](std::function<void()> work) { posted.push_back(std::move(work)); });
    // Answers at once with IDOK, so a call that shows a box returns without a user, and the
    // request is kept for the test to look at.
    previousBox = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
      boxes.push_back(r);
      return IDOK;
    });
  }
  // The dispatcher and the box handler both capture this. Left in place, they would be called on a
  // destroyed fixture by whatever test runs next. The windows are unregistered here too, while the
  // member objects behind their handles still exist.
  ~Bridge() override {
    SetMessageBoxHandler(previousBox);
    SetPostDispatcher(nullptr);
    SetMainWindow(0);
    UnregisterWindow(parent);
    UnregisterWindow(main);
  }
  // Builds a new table at each call, around this fixture's downloader and clipboard. The switch
  // has no default, so a compiler can warn when a Program is added without a case; the null after
  // it is for a value outside the enum.
  std::shared_ptr<const MethodTable> Table(Program p) {
    const WebControlServices with{&downloader, &clipboard, nullptr};
    switch (p) {
      case Program::Launcher: return launcher::BuildPluginTable(with);
      case Program::Companion: return companion::BuildSoftpickTable(with);
      case Program::Updater: return updater::BuildUpdateTable(with);
    }
    return nullptr;
  }
  // Each piece of work is moved out and removed from the queue before it runs, because running it
  // may post more and change the deque. Work posted in that way runs in the same loop, after what
  // was already waiting.
  void RunPosted() {
    while (!posted.empty()) {
      auto work = std::move(posted.front());
      posted.pop_front();
      work();
    }
  }

  TempDir programFolder;
  // Guards events, which the downloader's callback appends to while the test waits for them. The
  // callback takes the lock itself, so a test must not hold it longer than it needs to look.
  std::mutex eventsMutex;
  std::condition_variable eventsChanged;
  std::vector<services::PageEvent> events;
  // Declared after the folder, the mutex, the condition variable and the event list, because
  // members are destroyed in reverse order: the downloader goes first, and what its callback uses
  // is still there until then.
  services::Downloader downloader{{services::StopPolicy::KeepFile,
                                   [this](int32_t e, int32_t h, int32_t l, int32_t p) {
                                     std::lock_guard lock(eventsMutex);
                                     events.push_back({e, h, l, p});
                                     eventsChanged.notify_all();
                                   },
                                   programFolder.path() + "/"}};
  NoClipboard clipboard;
  RecordingWindow parentWindow, mainWindow;
  int32_t parent = 0, main = 0;
  CallContext context;
  std::deque<std::function<void()>> posted;
  std::vector<MessageBoxRequest> boxes;
  // The handler that was set before this fixture, put back by the destructor.
  MessageBoxHandler previousBox;
};

TEST_F(Bridge, EachProgramHasItsTableInOrder) {
  const std::pair<Program, const std::vector<Expected>*> cases[] = {
      {Program::Launcher, &kLauncher}, {Program::Companion, &kCompanion}, {Program::Updater, &kUpdater}};
  for (auto [program, expected] : cases) {
    auto table = Table(program);
    // An ASSERT, since the loop below indexes the entries by the expected count and would run past
    // the end of a shorter table.
    ASSERT_EQ(table->Size(), expected->size());
    for (size_t i = 0; i < expected->size(); ++i) {
      const MethodEntry& e = table->Entries()[i];
      EXPECT_EQ(e.name, (*expected)[i].name) << "position " << i + 1;
      EXPECT_EQ(e.params.size(), (*expected)[i].params) << e.name;
      // Looks the name up as a page would and expects the id to agree with the position, counted
      // from 1: the entry at index 0 has id 1.
      EXPECT_EQ(table->DispatchId((*expected)[i].name), static_cast<int>(i + 1));
    }
  }
}

TEST_F(Bridge, VariantsFailWithTheCallingRules) {
  auto updater = Table(Program::Updater);
  auto launcher = Table(Program::Launcher);
  // The values need not make sense. These calls fail on the number of arguments, before a handler
  // could start a download.
  const std::vector<SV> five = {SV::String("u"), SV::String("f"), SV::String("d"), SV::Number(0),
                                SV::Number(1)};
  const std::vector<SV> four = {SV::String("u"), SV::String("f"), SV::Number(0), SV::Number(1)};
  // The same method fails in opposite ways: five arguments are one too many for the updater, and
  // four are one too few for the launcher.
  EXPECT_EQ(updater->Invoke("DownloadFile", five, context).error, CallError::BadParamCount);
  EXPECT_EQ(launcher->Invoke("DownloadFile", four, context).error, CallError::ParamNotOptional);
  EXPECT_EQ(updater->Invoke("GetAppName", {}, context).error, CallError::UnknownName);
  // The lower-case spelling finds the method in the companion's table, while the updater's table
  // has no such method in any spelling.
  EXPECT_TRUE(Table(Program::Companion)->Invoke("getappname", {}, context).Ok());
  // An empty string still counts as an argument, so the updater's StopRun, which takes none,
  // refuses it.
  EXPECT_EQ(updater->Invoke("StopRun", {SV::String("")}, context).error, CallError::BadParamCount);
}

// UnzipFile's failures reach the page as 0, and a one-character destination
// as the script's error, as they always did.
TEST_F(Bridge, UnzipFileAnswersZeroOrTheScriptsError) {
  auto table = Table(Program::Companion);
  const std::string archive = programFolder.path() + "/a.zip";
  // The file exists but is not a zip archive. It serves the second call, where the answer must be
  // about the destination.
  testing_support::WriteFile(archive, "no archive");
  const CallOutcome missing = table->Invoke(
      "UnzipFile",
      {SV::String(programFolder.path() + "/none.zip"), SV::String(programFolder.path() + "/out")}, context);
  // The failure is an ordinary result here: the call itself succeeds and the page reads 0.
  ASSERT_TRUE(missing.Ok()) << missing.message;
  EXPECT_EQ(missing.result, MethodResult{int32_t{0}});
  // The message names the destination although the archive is unusable too, so the complaint about
  // the one-character "d" is the one the script gets to see.
  const CallOutcome tooShort = table->Invoke("UnzipFile", {SV::String(archive), SV::String("d")}, context);
  EXPECT_EQ(tooShort.error, CallError::Exception);
  EXPECT_EQ(tooShort.message, "UnzipFile: destination too short: d");
}

TEST_F(Bridge, HostRequestsArePostedToTheParentAndActedOnAfterTheCall) {
  struct Case {
    Program program;
    const char* method;
    std::vector<SV> args;
    uint32_t message;
  };
  // Where StopRun takes an argument, an empty one asks the parent to close, and other text, here
  // "x" or "close", is sent on as a host command. The updater splits these between two methods
  // without arguments: StopRun closes and RunTool sends the command.
  const Case cases[] = {
      {Program::Launcher, "StopRun", {SV::String("")}, WM_CLOSE},
      {Program::Launcher, "StopRun", {SV::String("x")}, WM_HOST_COMMAND},
      {Program::Companion, "StopRun", {SV::String("")}, WM_CLOSE},
      {Program::Companion, "StopRun", {SV::String("close")}, WM_HOST_COMMAND},
      {Program::Updater, "StopRun", {}, WM_CLOSE},
      {Program::Updater, "RunTool", {}, WM_HOST_COMMAND},
  };
  for (const Case& c : cases) {
    parentWindow.messages.clear();
    CallOutcome out = Table(c.program)->Invoke(c.method, c.args, context);
    ASSERT_TRUE(out.Ok()) << c.method;
    EXPECT_TRUE(std::get<bool>(out.result));
    // Looked at before RunPosted, while the request is still in the queue. A window that acted at
    // once could be closed under the script call that is still running.
    EXPECT_TRUE(parentWindow.messages.empty()) << "acted on during the call";
    RunPosted();
    EXPECT_EQ(parentWindow.messages, std::vector<uint32_t>{c.message}) << c.method;
    // The main window's list is not cleared between cases, so a stray message from an earlier case
    // would still show here.
    EXPECT_TRUE(mainWindow.messages.empty());
  }
}

TEST_F(Bridge, FailuresShowTheProgramsTextInAWarningBoxOfTheMainWindow) {
  SetApplicationName("Tavoro");
  // A path inside the fresh temporary folder where nothing has been created, so starting it has to
  // fail.
  const std::string missing = programFolder / "no-such-program";
  struct Case {
    Program program;
    const char* method;
    std::vector<SV> args;
    const char* text;
  };
  // The launcher and the companion share one text for a failed start, and the updater has its own.
  // The last case fails through NoClipboard instead of a missing program.
  const Case cases[] = {
      {Program::Launcher, "RunExe", {SV::String(missing), SV::String("/")}, "运行失败"},
      {Program::Companion, "RunExe", {SV::String(missing)}, "运行失败"},
      {Program::Updater, "RunExe", {SV::String(missing)}, "游戏不能运行，请检查游戏文件是否完整"},
      {Program::Updater, "CopyStr", {SV::String("text")}, "打开剪切板失败"},
  };
  for (const Case& c : cases) {
    boxes.clear();
    CallOutcome out = Table(c.program)->Invoke(c.method, c.args, context);
    ASSERT_TRUE(out.Ok()) << c.method;
    // The call succeeds and returns false: the page learns of the failure from the result, the
    // user from the box.
    EXPECT_FALSE(std::get<bool>(out.result));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, "Tavoro");
    // The context names a parent window as well, so this shows that the box belongs to the main
    // window and not to the parent.
    EXPECT_EQ(boxes[0].owner, main);
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONWARNING);
  }
}

TEST_F(Bridge, DownloadsGoIntoThePagesFolderOrTheUpdatersDownloads) {
  // Declared before the server, whose handler holds it by reference, so that it is still there
  // until the server is gone.
  const std::string content(5000, 'z');
  testing_support::HttpTestServer server(
      [&](const testing_support::HttpRequest& r, testing_support::HttpConnection& c) {
        testing_support::ServeContent(r, c, content);
      });
  const std::string url = server.Url("/file.bin");
  // The updater's method has no folder argument, yet the file ends up in Downloads under the
  // program folder.
  auto out = Table(Program::Updater)
                 ->Invoke("DownloadFile",
                          {SV::String(url), SV::String("a.bin"), SV::Number(0), SV::Number(1)}, context);
  EXPECT_EQ(std::get<int32_t>(out.result), 1);
  // The page writes the folder with a backslash, and the file is found in Downloads/Soft below:
  // the separator is translated and the missing folders are created.
  out = Table(Program::Companion)
            ->Invoke("DownloadFile",
                     {SV::String(url), SV::String("b.bin"), SV::String("Downloads\\Soft"), SV::Number(0),
                      SV::Number(2)},
                     context);
  EXPECT_EQ(std::get<int32_t>(out.result), 1);
  {
    // Waits until event number 2 has come twice, once for each download, and only then reads the
    // files; the 1 returned by the calls does not mean that the content is there. The predicate
    // runs with the lock held, and the block ends to release it before the files are read.
    std::unique_lock lock(eventsMutex);
    ASSERT_TRUE(eventsChanged.wait_for(lock, std::chrono::seconds(60), [&] {
      return std::count_if(events.begin(), events.end(), [](auto& e) { return e.event == 2; }) == 2;
    }));
  }
  EXPECT_EQ(testing_support::ReadFile(programFolder / "Downloads/a.bin"), content);
  EXPECT_EQ(testing_support::ReadFile(programFolder / "Downloads/Soft/b.bin"), content);
}

// The kit takes the folder of the program's files from the program: GetAppPath
// gives it and relative INI names resolve in it; a program that names none
// keeps its files in its program folder.
TEST_F(Bridge, TheProgramNamesTheFolderOfItsFiles) {
  TempDir own;
  const std::string ownFolder = own.path() + "/";
  // Makes the program file appear to lie in programFolder, which is where the case without a named
  // folder must end up. The named folder is a different one, so the two cases cannot pass for each
  // other.
  common::OverrideModulePathForTesting(programFolder.path() + "/Program");
  struct Case {
    const char* value;
    std::function<std::string()> appFolder;
    std::string folder;
  };
  // The first case returns ownFolder by reference capture, and the string outlives the loop. The
  // null in the second leaves the std::function empty, which is how a program names no folder.
  const Case cases[] = {
      {"named", [&] { return ownFolder; }, ownFolder},
      {"unnamed", nullptr, programFolder.path() + "/"},
  };
  for (const Case& c : cases) {
    WebControlServices with{&downloader, &clipboard, nullptr};
    with.appFolder = c.appFolder;
    auto table = BuildWebControlTable(
        {WebMethod::GetAppPath, WebMethod::GetConfigString, WebMethod::SetConfigString}, with);
    EXPECT_EQ(std::get<std::string>(table->Invoke("GetAppPath", {}, context).result), c.folder) << c.value;
    // The case's label is also the value written, so text left behind by the other case could not
    // satisfy the checks.
    const std::vector<SV> write = {SV::String("s"), SV::String("k"), SV::String(c.value),
                                   SV::String("page.ini")};
    ASSERT_EQ(std::get<int32_t>(table->Invoke("SetConfigString", write, context).result), 1) << c.value;
    // Reads the file directly from the expected folder. Going through GetConfigString alone would
    // also pass if writing and reading agreed on a wrong folder.
    EXPECT_NE(testing_support::ReadFile(c.folder + "page.ini").find(std::string("k=") + c.value),
              std::string::npos);
    const std::vector<SV> read = {SV::String("s"), SV::String("k"), SV::String("page.ini")};
    EXPECT_EQ(std::get<std::string>(table->Invoke("GetConfigString", read, context).result), c.value);
  }
  common::OverrideModulePathForTesting("");
}

// A failed RunExe says what the program gives it: its first line, and the
// cause in the program's words when it has some; the kit adds none of its
// own, and a program that has not named itself captions the box with its
// program file's name.
TEST_F(Bridge, AFailedRunShowsOnlyTheProgramsWords) {
  const std::string script = programFolder.path() + "/tool.sh";  // not executable
  testing_support::WriteFile(script, "#!/bin/sh\n");
  // Sets the mode explicitly, so the result does not depend on the umask. Without an execute bit
  // the start fails even for root, and it fails for a file that exists, which is a different cause
  // from a missing one.
  ASSERT_EQ(::chmod(script.c_str(), 0644), 0);
  SetApplicationName("");
  struct Case {
    services::StartFailureText cause;
    const char* text;
  };
  // The second case answers "may not run" for NotExecutable and "?" for other causes, so the
  // expected text also proves which StartError was passed. The cause goes on a line of its own
  // after runFailedText; with no function set, the text is "failed" with no line break after it.
  const Case cases[] = {
      {nullptr, "failed"},
      {[](services::StartError e) { return e == services::StartError::NotExecutable ? "may not run" : "?"; },
       "failed\nmay not run"},
  };
  for (const Case& c : cases) {
    boxes.clear();
    WebControlServices with{&downloader, &clipboard, nullptr};
    with.runFailedText = "failed";
    with.startFailureText = c.cause;
    // A table can be built from any list of methods; this one holds RunExe alone, in the form with
    // one argument.
    auto table = BuildWebControlTable({WebMethod::RunExe}, with);
    CallOutcome out = table->Invoke("RunExe", {SV::String(script)}, context);
    ASSERT_TRUE(out.Ok());
    EXPECT_FALSE(std::get<bool>(out.result));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, common::GetModuleName());
  }
}

}  // namespace
}  // namespace webhost

// The command line for players and scripts: its arguments, the ids it lets
// through, the tab-separated list, the answers of the running launcher and
// the request protocol on the single-instance socket. Hostile ids and names
// (quotes, line ends, "$()", leading dashes) stay data: they never start
// anything, and a name never breaks a line of the list.
#include "launcher/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "launcher/command_requests.h"
#include "launcher/game_sessions.h"
#include "platform/single_instance.h"
#include "product/start_failure_text.h"
#include "product/ui_text.h"
#include "tests/support/temp_dir.h"
#include "webhost/services/program_runner.h"

namespace launcher {
namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFile;

// Tests the command line from its words to its exit status: arguments are parsed into an action
// and an id, sent as one request line, answered by the running launcher and turned back into a
// status and text. The first tests check those conversions alone. CommandRequestsTest then feeds
// request lines to AnswerCommand over a real GameSessions and a library file, with a page that
// records its calls. The last test sends requests through a real socket to a thread that plays the
// running instance. Parse builds the argv that main would get, with the program name first.
CommandLine Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "velto");
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not change after this loop; the null
  // added below ends the array as in main.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(args.size()), argv.data());
}

TEST(CommandLine, ParsesTheActions) {
  struct Case {
    std::vector<std::string> args;
    CommandAction action;
    std::string id;
  } cases[] = {
      {{}, CommandAction::None, ""},
      {{"--verbose"}, CommandAction::None, ""},
      {{"--list"}, CommandAction::List, ""},
      {{"--verbose", "--run", "12"}, CommandAction::Run, "12"},
      {{"--run=12"}, CommandAction::Run, "12"},
      {{"--stop", "7"}, CommandAction::Stop, "7"},
      // The word after --run is the id, whatever it looks like: it is checked later.
      {{"--run", "--list"}, CommandAction::Run, "--list"},
      {{"--run"}, CommandAction::Invalid, ""},
      {{"--list", "--stop", "3"}, CommandAction::Invalid, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CommandLine line = Parse(c.args);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.id, c.id);
    EXPECT_EQ(line.action == CommandAction::Invalid, !line.error.empty());
  }
}

TEST(CommandLine, GameIdsArePlainText) {
  // Length is bounded at 32: 32 nines pass and 33 do not. Letters, digits and the underscore pass
  // here, while dashes, quotes, blanks, dots, slashes and non-ASCII text make an id unusable.
  const std::pair<std::string, bool> cases[] = {
      {"12", true},
      {"Game_3a", true},
      {std::string(32, '9'), true},
      {"", false},
      {std::string(33, '9'), false},
      {"-12", false},
      {"--list", false},
      {"1\"2", false},
      {"1'2", false},
      {"1\n2", false},
      {"$(touch x)", false},
      {"1 2", false},
      {"../1", false},
      {"星岚", false},
  };
  for (const auto& [id, ok] : cases) EXPECT_EQ(IsGameIdText(id), ok) << id;
}

TEST(CommandLine, RequestLinesRoundTrip) {
  for (const CommandLine& line :
       {CommandLine{CommandAction::List, "", ""}, CommandLine{CommandAction::Run, "12", ""},
        CommandLine{CommandAction::Stop, "7", ""}}) {
    const CommandLine back = ParseRequestLine(RequestLine(line));
    EXPECT_EQ(back.action, line.action);
    EXPECT_EQ(back.id, line.id);
  }
  EXPECT_EQ(ParseRequestLine("raise").action, CommandAction::Invalid);
}

TEST(CommandLine, ListIsOneLineOfFourFieldsPerGame) {
  // Of the six entries three are listed. Game-4 fails the id check, Other lacks the Game prefix
  // and Game5 is no object. In the raw string \t and \n are JSON escapes, so the name really holds
  // a tab and a line end, which the list turns into spaces. PlayTime is taken as text (75) or
  // number (30), and is 0 when absent.
  const std::string library = R"({"Game1":{"Name":"Star\tWars\nII","Path":"/g/a","PlayTime":"75"},)"
                              R"("Game2":{"Name":"$(rm -rf ~) \"q\"","Path":"/g/b","PlayTime":30},)"
                              R"("Game3":{"Name":"none"},)"
                              R"("Game-4":{"Name":"bad id"},"Other":{"Name":"not a game"},"Game5":"text"})";
  const std::vector<LibraryGame> games = LibraryGames(library);
  ASSERT_EQ(games.size(), 3u);
  EXPECT_EQ(GameListText(games, {"2"}),
            "1\tStar Wars II\tstopped\t75\n"
            "2\t$(rm -rf ~) \"q\"\trunning\t30\n"
            "3\tnone\tstopped\t0\n");
  EXPECT_TRUE(LibraryGames("not json").empty());
  EXPECT_EQ(FindLibraryGame(library, "2")->path, "/g/b");
  // The entry Game-4 is in the library, yet a lookup by -4 finds nothing, as the id rule applies
  // here too.
  EXPECT_FALSE(FindLibraryGame(library, "-4"));
}

TEST(CommandLine, AnswersReadBack) {
  const CommandAnswer answers[] = {{"ok", "1\tA\tstopped\t0\n"},
                                   {"unknown", ""},
                                   {"failed", "no such file"},
                                   {"not-running", ""},
                                   {"starting", ""}};
  for (const CommandAnswer& a : answers) {
    const CommandAnswer back = ParseAnswer(FormatAnswer(a));
    EXPECT_EQ(back.status, a.status);
    EXPECT_EQ(back.text, a.text);
  }
  // The text of a failure is flattened to one line, whereas the list in the first answer above
  // keeps its line end.
  EXPECT_EQ(ParseAnswer(FormatAnswer({"failed", "two\nlines"})).text, "two lines");
}

TEST(CommandLine, ExitStatusOfEachAnswer) {
  const CommandLine run{CommandAction::Run, "12", ""};
  EXPECT_EQ(ReportAnswer(run, {"ok", ""}), 0);
  // `running` counts as success for --run, as the game is up; `not-running` is a failure for
  // --stop.
  EXPECT_EQ(ReportAnswer(run, {"running", ""}), 0);
  EXPECT_EQ(ReportAnswer(run, {"unknown", ""}), kUnknownGameStatus);
  EXPECT_EQ(ReportAnswer(run, {"failed", "x"}), 1);
  EXPECT_EQ(ReportAnswer({CommandAction::Stop, "12", ""}, {"not-running", ""}), 1);
}

// The running launcher's side, over a real session store and page.
class CommandRequestsTest : public ::testing::Test {
 protected:
  CommandRequestsTest() {
    ::mkdir((dir_ / "game").c_str(), 0755);
    WriteFile(game_, "#!/bin/sh\nexec /bin/sleep 30\n");
    ::chmod(game_.c_str(), 0755);
    // An ini value ends with its line, so the whole library is one line. Game 5 points to a file
    // that is not created.
    WriteFile(ini_, "[GameData]\nData={\"Game4\":{\"Name\":\"G\",\"Path\":\"" + game_ +
                        "\",\"PlayTime\":\"10\"},\"Game5\":{\"Name\":\"Gone\",\"Path\":\"" +
                        dir_ / "game/gone.sh" + "\"}}\n");
    slot_.Register(page_);
  }
  struct Page : common::PageCaller {
    bool CallPageFunction(const std::string& name, const std::vector<common::PageArg>& args) override {
      // std::get throws when the first argument holds another type, so this page can take only
      // calls whose first argument, if there is one, is text.
      calls.push_back(name + (args.empty() ? "" : "|" + std::get<std::string>(args[0])));
      return true;
    }
    std::vector<std::string> calls;
  };
  TempDir dir_;
  std::string game_ = dir_ / "game/run.sh";
  std::string ini_ = dir_ / "GameData.ini";
  std::shared_ptr<Page> page_ = std::make_shared<Page>();
  PageSlot slot_;
  // Declared last: its initializer uses slot_, ini_ and dir_, and it is destroyed before them, so
  // the slot pointer it was given stays valid for its whole life.
  GameSessions sessions_{
      &slot_, ini_, {"/proc", dir_ / "logs", std::string(VELTO_PROGRAM_DIR) + "/velto-session"}};
};

TEST_F(CommandRequestsTest, RunsListsAndStopsAsTheMenuDoes) {
  auto ask = [this](const std::string& request) {
    return ParseAnswer(AnswerCommand(request, ini_, sessions_, &slot_));
  };
  EXPECT_EQ(ask("stop 4").status, "not-running");
  EXPECT_EQ(ask("run 4").status, "ok");
  EXPECT_TRUE(sessions_.IsRunning("4"));
  EXPECT_EQ(std::count(page_->calls.begin(), page_->calls.end(), "AddIni|LastRunId"), 1) << "the recent row";
  EXPECT_EQ(std::count(page_->calls.begin(), page_->calls.end(), "keepRecentUntilStarted|4"), 1)
      << "put back should the start fail";
  EXPECT_EQ(ask("run 4").status, "running") << "no second copy";
  EXPECT_EQ(ask("list").text, "4\tG\trunning\t10\n5\tGone\tstopped\t0\n");
  EXPECT_EQ(ask("stop 4").status, "ok");
}

TEST_F(CommandRequestsTest, UnknownAndHostileIdsStartNothing) {
  // One of these ids is 4, a line end and `run 4`, which begins with the id of a real game: the
  // request must be refused as a whole, not cut at the line end.
  for (const std::string& id :
       std::vector<std::string>{"9", "-4", "4'", "$(touch " + dir_ / "ran" + ")", "4\nrun 4", ""}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(ParseAnswer(AnswerCommand("run " + id, ini_, sessions_, &slot_)).status, "unknown");
    EXPECT_EQ(ParseAnswer(AnswerCommand("stop " + id, ini_, sessions_, &slot_)).status, "unknown");
  }
  EXPECT_EQ(sessions_.Running(), 0u);
  EXPECT_FALSE(testing_support::Exists(dir_ / "ran"));
}

TEST_F(CommandRequestsTest, AStartThatDidNotHappenIsToldAsAfterAClick) {
  const std::string plain = dir_ / "game/plain.sh";
  // With mode 0644 the file exists but cannot be executed, which sets this case apart from the
  // missing file of game 5.
  WriteFile(plain, "#!/bin/sh\n");
  ::chmod(plain.c_str(), 0644);
  WriteFile(ini_, "[GameData]\nData={\"Game5\":{\"Path\":\"" + dir_ / "game/gone.sh" +
                      "\"},\"Game6\":{\"Path\":\"" + plain + "\"}}\n");
  const std::pair<std::string, services::StartError> cases[] = {{"5", services::StartError::Missing},
                                                                {"6", services::StartError::NotExecutable}};
  for (const auto& [id, error] : cases) {
    SCOPED_TRACE(id);
    const CommandAnswer answer = ParseAnswer(AnswerCommand("run " + id, ini_, sessions_, &slot_));
    EXPECT_EQ(answer.status, "failed");
    EXPECT_EQ(answer.text, common::StartFailureMessage(error));
    // The count is 1 in both rounds because the two errors have different messages.
    EXPECT_EQ(std::count(page_->calls.begin(), page_->calls.end(), "AlertBox|" + answer.text), 1)
        << "the launcher's window tells it as after a click";
  }
}

// The request travels over the single-instance socket and its answer back.
TEST(CommandProtocol, AskGetsTheRunningInstancesAnswer) {
  TempDir runtime;
  ::chmod(runtime.path().c_str(), 0700);
  ScopedEnv r("XDG_RUNTIME_DIR", runtime.path());
  EXPECT_FALSE(platform::SingleInstance::Ask("CommandTest", "list")) << "nobody runs";
  auto first = platform::SingleInstance::Acquire("CommandTest");
  ASSERT_TRUE(first && first->ListenFd() >= 0);
  std::thread server([&first] {
    // Serves exactly two clients, one for each Ask below, then ends so that join can return. A
    // poll that finds no client does not count.
    for (int served = 0; served < 2;) {
      const int fd = first->AcceptClient();
      if (fd < 0) {
        ::usleep(10000);
        continue;
      }
      std::string got, command;
      platform::SingleInstance::ClientRequest request;
      // `got` lives outside the loop because a request may come in pieces: each call gets the same
      // buffer until the request is whole.
      while ((request = platform::SingleInstance::ReadClient(fd, got, nullptr, &command)) ==
             platform::SingleInstance::ClientRequest::Incomplete)
        ::usleep(1000);
      // The angle brackets show in the answer which command the server read, so `stop 12` must
      // come back as `<stop 12>`.
      const std::string answer = request == platform::SingleInstance::ClientRequest::Command
                                     ? FormatAnswer({"ok", "<" + command + ">"})
                                     : "";
      if (!answer.empty()) (void)!::write(fd, answer.data(), answer.size());
      ::close(fd);
      ++served;
    }
  });
  auto listed = platform::SingleInstance::Ask("CommandTest", "list");
  ASSERT_TRUE(listed) << listed.reason();
  EXPECT_EQ(ParseAnswer(listed.value()).text, "<list>");
  auto stopped = platform::SingleInstance::Ask("CommandTest", "stop 12");
  ASSERT_TRUE(stopped) << stopped.reason();
  EXPECT_EQ(ParseAnswer(stopped.value()).text, "<stop 12>");
  server.join();
  // The text holds two lines where the protocol takes one. The server thread has ended by now, so
  // no answer could come from it.
  EXPECT_FALSE(platform::SingleInstance::Ask("CommandTest", "run 1\nraise")) << "one line only";
}

}  // namespace
}  // namespace launcher

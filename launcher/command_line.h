#pragma once
// The launcher's command line for players and scripts:
//   velto --list       one line per game: id, name, "running"/"stopped", play
//                      time in seconds, separated by tabs
//   velto --run ID     starts the game through the running launcher (a click's
//                      play time, running mark and log), or becomes the
//                      launcher, hidden in the tray, and starts it
//   velto --stop ID    "停止游戏"
// The running launcher hears these as command lines on its single-instance
// socket ("list", "run ID", "stop ID") and answers with one status line and,
// for "list", the list (CommandAnswer). Ids are checked on both sides; an id
// is only ever a key of the library, never a word of a command.
//
//   CommandLine line = ParseCommandLine(argc, argv);
//   if (line.action == CommandAction::Stop)
//     answer = AnswerCommand(RequestLine(line), library, sessions);
#include <optional>
#include <string>
#include <vector>

namespace launcher {

enum class CommandAction { None, List, Run, Stop, Invalid };

struct CommandLine {
  CommandAction action = CommandAction::None;
  std::string id;     // Run, Stop
  std::string error;  // Invalid: what to tell
};

// Finds --list, --run ID, --stop ID (also --run=ID) among the arguments;
// None when there is none of them (the launcher starts as usual). Options of
// the launcher itself (--verbose) may stand beside them.
CommandLine ParseCommandLine(int argc, char** argv);

// The request line for the running launcher: "list", "run ID", "stop ID".
std::string RequestLine(const CommandLine& line);
// The request line read back; action Invalid for anything else.
CommandLine ParseRequestLine(const std::string& request);

// Ids are the keys of the library's records ("Game<id>"): ASCII letters,
// digits and "_", at most 32.
bool IsGameIdText(const std::string& id);

struct LibraryGame {
  std::string id, name, path, launchJson;
  std::string picture;  // "Img": relative to the state folder, "" for none
  long long playSeconds = 0;
};
// The games of the library's JSON text (GameData.ini's GameData/Data), in
// its order; none when it cannot be read.
std::vector<LibraryGame> LibraryGames(const std::string& libraryJson);
std::optional<LibraryGame> FindLibraryGame(const std::string& libraryJson, const std::string& id);

// "id\tname\trunning|stopped\tseconds\n" per game; tabs and line ends of
// names become spaces so that each game stays one line of four fields.
std::string GameListText(const std::vector<LibraryGame>& games, const std::vector<std::string>& runningIds);

// The answer's status line, then the rest: "ok", "unknown", "failed\tmessage",
// "running" (run: it runs already, nothing started), "not-running" (stop),
// "starting" (the launcher's page is not up yet: ask again).
struct CommandAnswer {
  std::string status;
  std::string text;  // "list": the list; "failed": the message
};
std::string FormatAnswer(const CommandAnswer& answer);
CommandAnswer ParseAnswer(const std::string& answer);

// What the command-line process prints and returns for an answer: 0 done,
// 1 failed (the message on stderr), 2 unknown game or bad arguments.
int ReportAnswer(const CommandLine& line, const CommandAnswer& answer);

constexpr int kUnknownGameStatus = 2;

}  // namespace launcher

namespace launcher {

// The command-line process: asks the running launcher (the single-instance
// lock `lockName` in `lockFolders`); without one, lists the library of
// `gameDataIni` itself, and for --run starts `program` --hidden and asks it
// once it is up. Ids that are not id text never leave this process. The
// process exit status (ReportAnswer).
int RunCommandLine(const CommandLine& line, const std::string& lockName,
                   const std::vector<std::string>& lockFolders, const std::string& program,
                   const std::string& gameDataIni);

// The launcher's own option: start in the tray (removed from the arguments).
bool TakeHiddenOption(int& argc, char** argv);

}  // namespace launcher

// Carries a --list, --run or --stop from the arguments to a running launcher and turns the answer
// into output and an exit status. ParseCommandLine fills a CommandLine, RunCommandLine sends it as
// a line of text and ReportAnswer prints what came back. ParseRequestLine and FormatAnswer are the
// opposite halves of that exchange, so each format must change on both sides together. When no
// launcher answers, the stored library decides, and only a --run of a known game starts one.
#define G_LOG_DOMAIN "Velto"
#include "launcher/command_line.h"

#include <json-glib/json-glib.h>

#include <cstdio>
#include <cstring>

#include "platform/ini_file.h"
#include "platform/single_instance.h"

namespace launcher {

namespace {

bool HasAction(const CommandLine& line) { return line.action != CommandAction::None; }

// Escapes control characters, quotes, backslashes and non-ASCII bytes, so that an id which failed
// the check cannot upset the terminal when it is quoted back.
std::string Printable(const std::string& text) {
  g_autofree gchar* escaped = g_strescape(text.c_str(), nullptr);
  return escaped;
}

}  // namespace

// Accepts 1 to 32 ASCII letters, digits and underscores, whatever the locale. That keeps out
// spaces, tabs and line ends, which separate the fields of requests and lists.
bool IsGameIdText(const std::string& id) {
  if (id.empty() || id.size() > 32) return false;
  for (const char c : id)
    if (!g_ascii_isalnum(c) && c != '_') return false;
  return true;
}

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  // A second action replaces the whole line with Invalid, even when it repeats the first, and that
  // ends the loop below.
  auto set = [&line](CommandAction action, std::string id) {
    if (HasAction(line)) {
      line = {CommandAction::Invalid, {}, "only one of --list, --run and --stop at a time"};
      return;
    }
    line.action = action;
    line.id = std::move(id);
  };
  // Arguments that match none of the options are passed over without an error.
  for (int i = 1; i < argc && line.action != CommandAction::Invalid; ++i) {
    const std::string arg = argv[i];
    if (arg == "--list") {
      set(CommandAction::List, {});
    } else if (arg == "--run" || arg == "--stop") {
      const CommandAction action = arg == "--run" ? CommandAction::Run : CommandAction::Stop;
      // The next argument is taken as the id whatever it looks like: "--run --list" asks for a
      // game called "--list", which IsGameIdText later refuses.
      if (i + 1 >= argc) line = {CommandAction::Invalid, {}, arg + " needs a game id (see velto --list)"};
      else set(action, argv[++i]);
    } else if (arg.starts_with("--run=")) {
      set(CommandAction::Run, arg.substr(6));
    } else if (arg.starts_with("--stop=")) {
      set(CommandAction::Stop, arg.substr(7));
    }
  }
  return line;
}

std::string RequestLine(const CommandLine& line) {
  switch (line.action) {
    case CommandAction::List: return "list";
    case CommandAction::Run: return "run " + line.id;
    case CommandAction::Stop: return "stop " + line.id;
    default: return {};
  }
}

// Undoes RequestLine: "run 12" gives Run with id "12". The id is not checked here, so a caller
// must do that; FindLibraryGame does.
CommandLine ParseRequestLine(const std::string& request) {
  if (request == "list") return {CommandAction::List, {}, {}};
  for (const auto& [word, action] : {std::pair{"run ", CommandAction::Run}, {"stop ", CommandAction::Stop}})
    if (request.starts_with(word)) return {action, request.substr(std::strlen(word)), {}};
  return {CommandAction::Invalid, {}, "not a request"};
}

// Text that is not JSON, or whose root is not an object, gives an empty list. A single bad record
// is skipped and the others are kept.
std::vector<LibraryGame> LibraryGames(const std::string& libraryJson) {
  std::vector<LibraryGame> games;
  g_autoptr(JsonParser) parser = json_parser_new();
  if (!json_parser_load_from_data(parser, libraryJson.c_str(), static_cast<gssize>(libraryJson.size()),
                                  nullptr))
    return games;
  JsonNode* root = json_parser_get_root(parser);
  if (!root || !JSON_NODE_HOLDS_OBJECT(root)) return games;
  JsonObject* all = json_node_get_object(root);
  // Only the list is freed at the end; its strings belong to the object.
  g_autoptr(GList) keys = json_object_get_members(all);
  for (GList* k = keys; k; k = k->next) {
    const std::string key = static_cast<const char*>(k->data);
    JsonNode* node = json_object_get_member(all, key.c_str());
    // "Game12" yields id "12". A bare "Game" leaves an empty id and is skipped, as are other
    // settings stored beside the games.
    if (!key.starts_with("Game") || !IsGameIdText(key.substr(4)) || !JSON_NODE_HOLDS_OBJECT(node)) continue;
    JsonObject* fields = json_node_get_object(node);
    LibraryGame game;
    game.id = key.substr(4);
    auto text = [fields](const char* name) -> std::string {
      JsonNode* n = json_object_get_member(fields, name);
      // The type is checked first, so a number or null in a text field reads as empty.
      return n && JSON_NODE_HOLDS_VALUE(n) && json_node_get_value_type(n) == G_TYPE_STRING
                 ? json_node_get_string(n)
                 : "";
    };
    game.name = text("Name");
    game.path = text("Path");
    game.picture = text("Img");
    // As a click passes it: the record's "Launch" object as JSON, else nothing.
    if (JsonNode* launch = json_object_get_member(fields, "Launch");
        launch && JSON_NODE_HOLDS_OBJECT(launch)) {
      g_autofree gchar* launchText = json_to_string(launch, FALSE);
      game.launchJson = launchText;
    }
    if (JsonNode* played = json_object_get_member(fields, "PlayTime");
        played && JSON_NODE_HOLDS_VALUE(played)) {
      // The play time may be stored in three forms: 90, 90.7 and "90" all give 90 seconds.
      const GType type = json_node_get_value_type(played);
      if (type == G_TYPE_INT64) game.playSeconds = json_node_get_int(played);
      else if (type == G_TYPE_DOUBLE) game.playSeconds = static_cast<long long>(json_node_get_double(played));
      else if (type == G_TYPE_STRING)
        game.playSeconds = g_ascii_strtoll(json_node_get_string(played), nullptr, 10);
    }
    if (game.playSeconds < 0) game.playSeconds = 0;
    games.push_back(std::move(game));
  }
  return games;
}

std::optional<LibraryGame> FindLibraryGame(const std::string& libraryJson, const std::string& id) {
  if (!IsGameIdText(id)) return std::nullopt;
  // The temporary vector lives until the loop ends, so the match can be moved out of it.
  for (LibraryGame& game : LibraryGames(libraryJson))
    if (game.id == id) return std::move(game);
  return std::nullopt;
}

std::string GameListText(const std::vector<LibraryGame>& games, const std::vector<std::string>& runningIds) {
  std::string text;
  for (const LibraryGame& game : games) {
    std::string name = game.name;
    // Tabs and line ends in a name become spaces, so each game stays one line of four
    // tab-separated columns: id, name, state, seconds.
    for (char& c : name)
      if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    bool running = false;
    for (const std::string& id : runningIds) running = running || id == game.id;
    text += game.id + "\t" + name + "\t" + (running ? "running" : "stopped") + "\t" +
            std::to_string(game.playSeconds) + "\n";
  }
  return text;
}

std::string FormatAnswer(const CommandAnswer& answer) {
  if (answer.status == "failed") {
    std::string message = answer.text;
    // ParseAnswer takes a failure's message from the first line only, so a line end inside it
    // would cut it short.
    for (char& c : message)
      if (c == '\n') c = ' ';
    return "failed\t" + message + "\n";
  }
  return answer.status + "\n" + answer.text;
}

// Splits at the first line end: "ok", a line end and a list give status "ok" with the list as
// text. Without a line end the whole answer is the status. The 7 below is the length of "failed"
// and its tab.
CommandAnswer ParseAnswer(const std::string& answer) {
  const size_t end = answer.find('\n');
  std::string first = answer.substr(0, end);
  std::string rest = end == std::string::npos ? "" : answer.substr(end + 1);
  if (first.starts_with("failed\t")) return {"failed", first.substr(7)};
  return {first, rest};
}

// Only a list or other result goes to stdout; messages go to stderr, so scripts can read the
// output alone. Running a game that already runs counts as success, while stopping one that does
// not run gives 1.
int ReportAnswer(const CommandLine& line, const CommandAnswer& answer) {
  if (answer.status == "ok") {
    std::fputs(answer.text.c_str(), stdout);
    return 0;
  }
  if (answer.status == "unknown") {
    std::fprintf(stderr, "velto: no game with id \"%s\" (velto --list shows the ids)\n",
                 Printable(line.id).c_str());
    return kUnknownGameStatus;
  }
  if (answer.status == "running") {
    std::fprintf(stderr, "velto: game %s is already running\n", line.id.c_str());
    return 0;
  }
  if (answer.status == "not-running") {
    std::fprintf(stderr, "velto: game %s is not running\n", line.id.c_str());
    return 1;
  }
  std::fprintf(stderr, "velto: %s\n",
               answer.status == "failed" ? answer.text.c_str() : "no answer from the launcher");
  return 1;
}

namespace {

// How long a launcher started for --run may take until its page is up.
constexpr int kLauncherUpMs = 60000;
constexpr int kAskAgainMs = 250;

// The answer of the running launcher, asked again while its page comes up;
// nullopt when none runs (or it went away).
std::optional<CommandAnswer> AskLauncher(const std::string& request, const std::string& lockName,
                                         const std::vector<std::string>& lockFolders, bool waitForOne) {
  // The monotonic clock counts microseconds, hence the factor of 1000, and is not moved by changes
  // to the system time.
  const gint64 deadline = g_get_monotonic_time() + int64_t{kLauncherUpMs} * 1000;
  for (;;) {
    auto answer = platform::SingleInstance::Ask(lockName, request, lockFolders);
    if (answer) {
      CommandAnswer parsed = ParseAnswer(answer.value());
      // "starting" is retried even when waitForOne is false: that flag only decides whether to
      // wait for a launcher that does not answer at all.
      if (parsed.status != "starting") return parsed;
    } else if (!waitForOne) {
      g_debug("no running launcher to ask: %s", answer.reason().c_str());
      return std::nullopt;
    }
    // Checked after asking, so there is at least one attempt. A launcher still starting at the
    // deadline gives "failed"; none answering gives nullopt.
    if (g_get_monotonic_time() > deadline) {
      if (!answer) g_warning("the launcher did not come up: %s", answer.reason().c_str());
      return answer ? std::optional<CommandAnswer>(
                          CommandAnswer{"failed", "the launcher did not come up in time"})
                    : std::nullopt;
    }
    g_usleep(kAskAgainMs * 1000);
  }
}

}  // namespace

// The order matters: the id is checked before it goes into a request, a running launcher is asked
// before the stored library is read, and the library is searched before a launcher is started, so
// a mistyped id starts nothing.
int RunCommandLine(const CommandLine& line, const std::string& lockName,
                   const std::vector<std::string>& lockFolders, const std::string& program,
                   const std::string& gameDataIni) {
  if (line.action == CommandAction::Invalid) {
    std::fprintf(stderr, "velto: %s\n", line.error.c_str());
    return kUnknownGameStatus;
  }
  if (line.action != CommandAction::List && !IsGameIdText(line.id))
    return ReportAnswer(line, {"unknown", {}});
  const std::string request = RequestLine(line);
  if (auto answer = AskLauncher(request, lockName, lockFolders, false)) return ReportAnswer(line, *answer);

  // No launcher runs: nothing runs either.
  const std::string library = common::ReadIniString("GameData", "Data", gameDataIni);
  if (line.action == CommandAction::List)
    return ReportAnswer(line, {"ok", GameListText(LibraryGames(library), {})});
  if (!FindLibraryGame(library, line.id)) return ReportAnswer(line, {"unknown", {}});
  if (line.action == CommandAction::Stop) return ReportAnswer(line, {"not-running", {}});

  // The launcher comes up in the tray, on its own (this process ends first).
  const char* launcherArgs[] = {program.c_str(), "--hidden", nullptr};
  g_autoptr(GError) error = nullptr;
  // With its output sent to /dev/null, the launcher does not hold open a pipe that reads this
  // command's output. GLib also sees to reaping the child, as no flag asks to do that here.
  if (!g_spawn_async(nullptr, const_cast<char**>(launcherArgs), nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                     nullptr, nullptr, nullptr, &error)) {
    g_warning("the launcher could not be started: %s", error->message);
    return ReportAnswer(line,
                        {"failed", std::string("the launcher could not be started: ") + error->message});
  }
  // The same request is sent again, now waiting up to a minute for the new launcher to answer it.
  if (auto answer = AskLauncher(request, lockName, lockFolders, true)) return ReportAnswer(line, *answer);
  return ReportAnswer(line, {"failed", "the launcher did not come up in time"});
}

// Closes the gaps in argv in place: "velto --hidden --list" becomes "velto --list" with argc 2.
// The null after the last argument is restored for code that looks for it. argc must count the
// program name, which is never examined.
bool TakeHiddenOption(int& argc, char** argv) {
  bool hidden = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--hidden") == 0) hidden = true;
    else argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  return hidden;
}

}  // namespace launcher

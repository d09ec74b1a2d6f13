// Serves the page's calls about a game that go beyond starting it: whether it runs, stopping it,
// reading its log and copying its start command. AddGameMethods binds each name to a lambda.
// Running state, stopping and log paths come from the shared GameSessions, while the command line
// and the log's JSON are built by free functions that keep no state between calls. A command that
// cannot be built comes back as an empty string, which the copy method turns into false.
#define G_LOG_DOMAIN "Velto"

#include "launcher/game_methods.h"

#include <fcntl.h>
#include <json-glib/json-glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/game_launch/launch_settings.h"
#include "launcher/game_launch/start_command.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "product/start_failure_text.h"
#include "webhost/services/program_runner.h"

namespace launcher {
namespace {

using webhost::ArgKind;
using Args = const webhost::CallArgs&;

// A failed copy is told in the page's alert.
class PageWarningBox : public services::WarningBox {
 public:
  explicit PageWarningBox(const PageSlot* page) : page_(page) {}
  void ShowWarning(const std::string& text) override { page_->AlertBox(text); }

 private:
  const PageSlot* page_;
};

// A file that cannot be opened, is not a regular file or cannot be read gives an empty string, so
// the caller cannot tell these from an empty log.
std::string ReadEnd(const std::string& path, size_t most) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // With most = 262144, a file of 300000 bytes is read from offset 37856, and one of 1000 bytes
    // from 0.
    const off_t from = st.st_size > static_cast<off_t>(most) ? st.st_size - static_cast<off_t>(most) : 0;
    text.resize(static_cast<size_t>(st.st_size - from));
    const ssize_t n = ::pread(fd, text.data(), text.size(), from);
    // The file may change size after fstat: a shorter read trims the buffer to what arrived, and
    // bytes appended since then are left for the next call.
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  }
  ::close(fd);
  return text;
}

}  // namespace

std::string GameStartCommand(const std::string& path, const std::string& launchJson) {
  // The working folder is derived from the path's folder part below, so a bare file name is turned
  // away first.
  if (path.find('/') == std::string::npos) return "";
  const game_launch::LaunchCheck settings =
      game_launch::ReadLaunchSettings(launchJson, common::PathFolderPart(path, 0));
  if (!settings.ok()) return "";
  return game_launch::ShellCommandLine(settings.value().options.workingFolder,
                                       services::CommandFor(path, settings.value().options));
}

std::string LibraryGameName(const std::string& gameDataIni, const std::string& id, const std::string& path) {
  const std::string data = common::ReadIniString("GameData", "Data", gameDataIni);
  g_autoptr(JsonParser) parser = json_parser_new();
  if (json_parser_load_from_data(parser, data.c_str(), static_cast<gssize>(data.size()), nullptr)) {
    JsonNode* root = json_parser_get_root(parser);
    // Each step checks the node's type before going deeper, so a missing record or one of another
    // shape ends in the file name fallback. The nodes belong to the parser; the returned
    // std::string copies the name before the parser is freed.
    JsonObject* games = root && JSON_NODE_HOLDS_OBJECT(root) ? json_node_get_object(root) : nullptr;
    JsonNode* record = games ? json_object_get_member(games, ("Game" + id).c_str()) : nullptr;
    JsonObject* fields = record && JSON_NODE_HOLDS_OBJECT(record) ? json_node_get_object(record) : nullptr;
    JsonNode* name = fields ? json_object_get_member(fields, "Name") : nullptr;
    if (name && JSON_NODE_HOLDS_VALUE(name) && json_node_get_value_type(name) == G_TYPE_STRING &&
        *json_node_get_string(name))
      return json_node_get_string(name);
  }
  g_autofree gchar* base = g_path_get_basename(path.c_str());
  return base;
}

std::string GameLogJson(const std::string& logPath) {
  const std::string text = ReadEnd(logPath, kLogWindowBytes);
  // The window can begin in the middle of a multi-byte character, and a game may print any bytes;
  // JSON strings need valid UTF-8, so bad bytes are replaced.
  g_autofree gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  g_autofree gchar* validPath = g_utf8_make_valid(logPath.c_str(), -1);
  g_autoptr(JsonBuilder) builder = json_builder_new();
  json_builder_begin_object(builder);
  json_builder_set_member_name(builder, "path");
  json_builder_add_string_value(builder, validPath);
  json_builder_set_member_name(builder, "text");
  json_builder_add_string_value(builder, valid);
  json_builder_end_object(builder);
  g_autoptr(JsonNode) root = json_builder_get_root(builder);
  g_autofree gchar* json = json_to_string(root, FALSE);
  return json;
}

void AddGameMethods(webhost::MethodTable& table, std::shared_ptr<GameSessions> sessions, const PageSlot* page,
                    services::TextClipboard* clipboard) {
  // The lambdas share ownership of sessions but hold page and clipboard as plain pointers, so
  // those two must outlive the table.
  const auto kString = ArgKind::String;
  table.AddBool("web_GameRunning", {kString}, [sessions](Args a) { return sessions->IsRunning(a.Str(0)); });
  table.AddBool("web_StopGame", {kString}, [sessions](Args a) { return sessions->Stop(a.Str(0)); });
  table.AddString("web_GameLog", {kString},
                  [sessions](Args a) { return GameLogJson(sessions->LogPath(a.Str(0))); });
  table.AddBool("web_CopyGameCommand", {kString, kString, kString}, [page, clipboard](Args a) {
    const std::string command = GameStartCommand(a.Str(1), a.Str(2));
    if (command.empty() || !clipboard) {
      g_message("no start command to copy for game %s", a.Str(0).c_str());
      return false;
    }
    PageWarningBox box(page);
    return services::CopyStr(command, *clipboard, box, common::ClipboardFailureTexts());
  });
}

}  // namespace launcher

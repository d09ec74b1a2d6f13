// Messages of this file go to the log under the program's domain.
#define G_LOG_DOMAIN "Velto"

#include "launcher/game_entry/library_file.h"

#include <glib.h>
#include <json-glib/json-glib.h>

#include <cerrno>
#include <ctime>

#include "platform/atomic_file.h"
#include "platform/ini_file.h"

namespace game_entry {

// Makes the same UTF-8 replacement as LibraryPaths does, so that a path with invalid bytes can
// still be found in its set. Look paths up by this key, not by their raw bytes.
std::string LibraryPathKey(const std::string& path) {
  g_autofree gchar* valid = g_utf8_make_valid(path.data(), static_cast<gssize>(path.size()));
  return valid;
}

std::optional<std::set<std::string>> LibraryPaths(const std::string& gameDataIni) {
  std::string text;
  // A file that does not exist leaves `text` empty and counts as an empty library; other read
  // errors must not look like "no games saved".
  if (!platform::ReadWholeFile(gameDataIni, text) && errno != ENOENT) return std::nullopt;
  auto data = common::ini::Find(text, "GameData", "Data");
  std::set<std::string> paths;
  if (!data || data->empty()) return paths;
  // Repaired before parsing, as a single invalid byte in one path could otherwise make the whole
  // library unreadable.
  g_autofree gchar* valid = g_utf8_make_valid(data->data(), static_cast<gssize>(data->size()));
  g_autoptr(JsonParser) parser = json_parser_new();
  if (!json_parser_load_from_data(parser, valid, -1, nullptr)) return std::nullopt;
  JsonNode* root = json_parser_get_root(parser);
  if (!root || !JSON_NODE_HOLDS_OBJECT(root)) return std::nullopt;
  JsonObject* games = json_node_get_object(root);
  g_autoptr(GList) members = json_object_get_members(games);
  for (GList* m = members; m; m = m->next) {
    JsonNode* record = json_object_get_member(games, static_cast<const char*>(m->data));
    // A record that is no object, or has no string Path, is passed over without failing the rest.
    if (!record || !JSON_NODE_HOLDS_OBJECT(record)) continue;
    JsonNode* path = json_object_get_member(json_node_get_object(record), "Path");
    if (path && JSON_NODE_HOLDS_VALUE(path) && json_node_get_value_type(path) == G_TYPE_STRING)
      paths.insert(json_node_get_string(path));
  }
  return paths;
}

std::string KeepDamagedLibrary(const std::string& gameDataIni) {
  std::string text;
  if (!platform::ReadWholeFile(gameDataIni, text)) {
    g_warning("%s cannot be read to keep it aside (%s)", gameDataIni.c_str(), g_strerror(errno));
    return "";
  }
  // For "/a/GameData.ini" the folder is "/a/" and the base "GameData.ini". Without a slash rfind
  // gives npos, and npos + 1 wraps to 0, so the folder is empty and the base is the whole name.
  const std::string folder = gameDataIni.substr(0, gameDataIni.rfind('/') + 1);
  const std::string base = gameDataIni.substr(folder.size());
  const std::string prefix = base + ".damaged-";
  // The same damage seen at every start is kept once.
  if (GDir* dir = g_dir_open(folder.empty() ? "." : folder.c_str(), 0, nullptr)) {
    std::string found;
    while (const gchar* name = g_dir_read_name(dir)) {
      std::string other;
      if (g_str_has_prefix(name, prefix.c_str()) && !platform::IsTempNameOf(name) &&
          platform::ReadWholeFile(folder + name, other) && other == text) {
        found = name;
        break;
      }
    }
    g_dir_close(dir);
    if (!found.empty()) return found;
  }
  char stamp[32];
  const time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string name = prefix + stamp;
  // Two different damaged texts may be kept within one second; the later one gets "-2", then "-3",
  // instead of replacing the earlier copy.
  for (int n = 2; g_file_test((folder + name).c_str(), G_FILE_TEST_EXISTS); ++n)
    name = prefix + stamp + "-" + std::to_string(n);
  // Writes the bytes read at the start, the same ones the existing copies were compared with, even
  // if the file has changed since.
  if (!platform::WriteFileAtomically(folder + name, text)) {
    g_warning("the unreadable library could not be kept as %s%s (%s)", folder.c_str(), name.c_str(),
              g_strerror(errno));
    return "";
  }
  g_warning("the library in %s cannot be read; its text is kept as %s", gameDataIni.c_str(), name.c_str());
  return name;
}

}  // namespace game_entry

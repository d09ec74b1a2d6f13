// Collects games known to Steam, Lutris, Heroic, Bottles and the desktop's application entries,
// and prepares them for import. FindOtherLauncherGames runs one finder after another over a shared
// result, to which they add games and, for many unreadable sources, a line in `problems`. A game
// carries either a path or a launch command. For a command, ImportEntryPath derives the name of a
// desktop entry: OtherLauncherGamesJson reports that name, and WriteImportEntry creates the file
// under it, so both must go on using the same function.
#define G_LOG_DOMAIN "Velto"
#include "launcher/game_entry/other_launchers.h"

#include <gio/gio.h>
#include <glib.h>
#include <json-glib/json-glib.h>
#include <sqlite3.h>
#include <yaml.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "launcher/game_entry/binary_vdf.h"
#include "platform/atomic_file.h"

namespace game_entry {
namespace {

// Also the limit AcfValue puts on its text, so any manifest that ReadSmallFile accepts under it is
// parsed too.
constexpr size_t kMaxTextFile = 4 * 1024 * 1024;
constexpr size_t kMaxFilesPerFolder = 2000;

namespace fs = std::filesystem;

// The file's bytes when it is a regular file no larger than `limit`.
bool ReadSmallFile(const fs::path& path, size_t limit, std::string& out) {
  std::error_code ec;
  // The size is checked before reading, so an oversized file is never loaded. If file_size fails
  // it returns the largest value and sets `ec`, which rejects the file as well.
  if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > limit || ec) return false;
  g_autofree gchar* text = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &text, &length, nullptr)) return false;
  out.assign(text, length);
  return true;
}

// The names in `folder` ending in `suffix`, sorted, at most a bounded count.
std::vector<fs::path> FilesEndingIn(const fs::path& folder, const std::string& suffix) {
  std::vector<fs::path> found;
  std::error_code ec;
  // The bound counts matching files, not the entries passed on the way.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end && found.size() < kMaxFilesPerFolder;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The strict comparison leaves out a file named just ".acf", which has no name before the
    // suffix.
    if (name.size() > suffix.size() && name.ends_with(suffix)) found.push_back(it->path());
  }
  // Directory order is unspecified; sorting makes the result, and which duplicate comes first,
  // repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

bool IsUtf8(const std::string& s) {
  return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr);
}

bool IsDigits(const std::string& s) {
  // At most 19 digits. The id goes unquoted into a command and a file name, so nothing but digits
  // may pass.
  return !s.empty() && s.size() < 20 &&
         std::all_of(s.begin(), s.end(), [](char c) { return g_ascii_isdigit(c); });
}

// Tools the store installs beside games.
bool IsStoreTool(const std::string& name) {
  // The space or dash after "Proton" matters: "Proton 9.0" is a tool, while a game called
  // "Protonium" stays in the list.
  for (const char* prefix : {"Proton ", "Proton-", "Steam Linux Runtime", "Steamworks Common"})
    if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

void FindSteam(const std::string& home, OtherLaunchersFound& out) {
  // These sets span all roots and users, so a game present in two Steam folders is listed once.
  std::set<std::string> roots, apps, exes;
  for (const char* root :
       {"/.steam/steam", "/.local/share/Steam", "/.var/app/com.valvesoftware.Steam/.local/share/Steam"}) {
    std::error_code ec;
    // Resolving links first lets two names for one Steam folder, such as a ~/.steam/steam link to
    // the real one, count as a single root. A root that does not exist fails here and is skipped
    // silently.
    const fs::path real = fs::canonical(home + root, ec);
    if (ec || !roots.insert(real.string()).second) continue;
    for (const fs::path& acf : FilesEndingIn(real / "steamapps", ".acf")) {
      std::string text;
      if (!ReadSmallFile(acf, kMaxTextFile, text)) {
        out.problems.push_back("Steam: " + acf.filename().string());
        continue;
      }
      const std::string id = AcfValue(text, "appid");
      const std::string name = AcfValue(text, "name");
      // The insert stands last on purpose: a manifest rejected by an earlier test does not claim
      // its id, so a good one with the same id in another root is still taken.
      if (!IsDigits(id) || name.empty() || !IsUtf8(name) || IsStoreTool(name) || !apps.insert(id).second)
        continue;
      out.games.push_back({name, "Steam", "", "steam steam://rungameid/" + id});
    }
    std::error_code users;
    for (fs::directory_iterator it(real / "userdata", users), end; !users && it != end; it.increment(users)) {
      const fs::path file = it->path() / "config/shortcuts.vdf";
      std::error_code exists;
      // A user without shortcuts is normal and not reported; only a file that is there but cannot
      // be used becomes a problem.
      if (!fs::exists(file, exists)) continue;
      std::string bytes;
      std::optional<VdfNode> tree;
      if (ReadSmallFile(file, kMaxVdfBytes, bytes)) tree = ReadBinaryVdf(bytes);
      // Covers both a failed read and a failed parse, since `tree` stays empty in either case.
      if (!tree) {
        out.problems.push_back("Steam: shortcuts.vdf");
        continue;
      }
      for (const SteamShortcut& s : SteamShortcuts(*tree)) {
        // Shortcuts are told apart by their program alone: two with the same exe give one game,
        // under the name met first. They carry a path and no command, unlike the store games
        // above.
        if (exes.insert(s.exe).second) out.games.push_back({s.name, "Steam", s.exe, ""});
      }
    }
  }
}

void FindLutris(const std::string& home, OtherLaunchersFound& out) {
  const std::string db = home + "/.local/share/lutris/pga.db";
  if (!g_file_test(db.c_str(), G_FILE_TEST_EXISTS)) return;
  // The URI form is needed for "?mode=ro", and the conversion escapes characters such as '?' or
  // '#' in the home path that would otherwise end the file name early.
  g_autofree gchar* uri = g_filename_to_uri(db.c_str(), nullptr, nullptr);
  sqlite3* handle = nullptr;
  const std::string open = std::string(uri ? uri : "") + "?mode=ro";
  // Rows gather here and reach `out` only after the query has run to its end.
  std::vector<OtherLauncherGame> games;
  int rc = sqlite3_open_v2(open.c_str(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  sqlite3_stmt* query = nullptr;
  if (rc == SQLITE_OK) {
    // No waiting for a lock: when Lutris is writing, the query fails at once and is reported as a
    // problem instead of holding up the search.
    sqlite3_busy_timeout(handle, 0);
    rc = sqlite3_prepare_v2(handle, "SELECT id, name FROM games WHERE installed = 1 ORDER BY id LIMIT 5000",
                            -1, &query, nullptr);
  }
  // Entered with SQLITE_OK after a successful prepare and continued with SQLITE_ROW. A failed open
  // or prepare skips the loop with its error code still in `rc`.
  while (rc == SQLITE_OK || rc == SQLITE_ROW) {
    rc = sqlite3_step(query);
    if (rc != SQLITE_ROW) break;
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(query, 1));
    const int64_t id = sqlite3_column_int64(query, 0);
    if (name && *name && IsUtf8(name) && id > 0)
      games.push_back({name, "Lutris", "", "lutris lutris:rungameid/" + std::to_string(id)});
  }
  const bool done = rc == SQLITE_DONE;
  // Copied before the handle is closed, because the message belongs to the handle.
  const std::string why = handle ? sqlite3_errmsg(handle) : "cannot be opened";
  sqlite3_finalize(query);
  sqlite3_close(handle);
  if (!done) {
    g_warning("Lutris library %s: %s", db.c_str(), why.c_str());
    out.problems.push_back("Lutris: " + why);
    return;  // nothing from a database read in part
  }
  out.games.insert(out.games.end(), games.begin(), games.end());
}

// The returned node belongs to `parser`, so the caller must keep the parser alive, and not load
// another file into it, while using the node. An unreadable or unparsable file is reported and
// gives nullptr.
JsonNode* ParseJsonFile(const fs::path& path, JsonParser* parser, OtherLaunchersFound& out) {
  std::string text;
  if (!ReadSmallFile(path, kMaxTextFile, text) ||
      !json_parser_load_from_data(parser, text.data(), static_cast<gssize>(text.size()), nullptr)) {
    out.problems.push_back("Heroic: " + path.filename().string());
    return nullptr;
  }
  return json_parser_get_root(parser);
}

std::string MemberText(JsonObject* object, const char* name) {
  JsonNode* node = json_object_get_member(object, name);
  // The type is checked first because json_node_get_string gives null for other values, and a
  // std::string must not be built from null. A missing member reads as "".
  if (!node || !JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_STRING) return "";
  return json_node_get_string(node);
}

bool IsAppName(const std::string& s) {
  // At most 99 letters, digits, '_' or '-'. The name goes unquoted into a command and a file name,
  // so a space, slash or dot must not pass.
  return !s.empty() && s.size() < 100 &&
         std::all_of(s.begin(), s.end(), [](char c) { return g_ascii_isalnum(c) || c == '_' || c == '-'; });
}

void FindHeroic(const std::string& home, OtherLaunchersFound& out) {
  const fs::path config = home + "/.config/heroic";
  // Epic games: { "<appName>": { "title": …, "install_path": … }, … }
  const fs::path epic = config / "legendaryConfig/legendary/installed.json";
  std::error_code ec;
  if (fs::exists(epic, ec)) {
    g_autoptr(JsonParser) parser = json_parser_new();
    JsonNode* root = ParseJsonFile(epic, parser, out);
    // Damaged Epic data does not end the function; the GOG part below still runs.
    if (root && JSON_NODE_HOLDS_OBJECT(root)) {
      JsonObject* all = json_node_get_object(root);
      g_autoptr(GList) names = json_object_get_members(all);
      for (GList* n = names; n; n = n->next) {
        JsonNode* game = json_object_get_member(all, static_cast<const char*>(n->data));
        const std::string app = static_cast<const char*>(n->data);
        if (!game || !JSON_NODE_HOLDS_OBJECT(game) || !IsAppName(app)) continue;
        const std::string title = MemberText(json_node_get_object(game), "title");
        if (!title.empty())
          out.games.push_back({title, "Heroic", "", "xdg-open heroic://launch/legendary/" + app});
      }
    }
  }
  // GOG games: { "installed": [ { "appName": …, "install_path": … } ] },
  // their titles in the store's library.json.
  const fs::path gog = config / "gog_store/installed.json";
  if (!fs::exists(gog, ec)) return;
  g_autoptr(JsonParser) parser = json_parser_new();
  JsonNode* root = ParseJsonFile(gog, parser, out);
  if (!root || !JSON_NODE_HOLDS_OBJECT(root)) return;
  JsonNode* list = json_object_get_member(json_node_get_object(root), "installed");
  if (!list || !JSON_NODE_HOLDS_ARRAY(list)) return;
  // A second parser, because loading into the first would free the tree that `list` points into.
  g_autoptr(JsonParser) libraryParser = json_parser_new();
  JsonNode* library = nullptr;
  if (fs::exists(config / "gog_store/library.json", ec))
    library = ParseJsonFile(config / "gog_store/library.json", libraryParser, out);
  // Looks a title up by its app name. It returns "" when the library is absent, damaged or lacks
  // the game, and the game is then listed under its app name.
  auto titleOf = [&](const std::string& app) {
    if (!library || !JSON_NODE_HOLDS_OBJECT(library)) return std::string();
    JsonNode* games = json_object_get_member(json_node_get_object(library), "games");
    if (!games || !JSON_NODE_HOLDS_ARRAY(games)) return std::string();
    JsonArray* array = json_node_get_array(games);
    for (guint i = 0; i < json_array_get_length(array); ++i) {
      JsonNode* g = json_array_get_element(array, i);
      if (g && JSON_NODE_HOLDS_OBJECT(g) && MemberText(json_node_get_object(g), "app_name") == app)
        return MemberText(json_node_get_object(g), "title");
    }
    return std::string();
  };
  JsonArray* installed = json_node_get_array(list);
  for (guint i = 0; i < json_array_get_length(installed); ++i) {
    JsonNode* game = json_array_get_element(installed, i);
    if (!game || !JSON_NODE_HOLDS_OBJECT(game)) continue;
    const std::string app = MemberText(json_node_get_object(game), "appName");
    if (!IsAppName(app)) continue;
    const std::string title = titleOf(app);
    out.games.push_back({title.empty() ? app : title, "Heroic", "", "xdg-open heroic://launch/gog/" + app});
  }
}

// A bottle's programs: the mapping "External_Programs" of its bottle.yml,
// each a mapping with "name" and "path"; false for a file that is not YAML.
const yaml_node_t* MappingValue(yaml_document_t* doc, const yaml_node_t* map, const char* key) {
  if (!map || map->type != YAML_MAPPING_NODE) return nullptr;
  for (const yaml_node_pair_t* p = map->data.mapping.pairs.start; p < map->data.mapping.pairs.top; ++p) {
    const yaml_node_t* k = yaml_document_get_node(doc, p->key);
    if (k && k->type == YAML_SCALAR_NODE &&
        std::string_view(reinterpret_cast<const char*>(k->data.scalar.value), k->data.scalar.length) == key)
      return yaml_document_get_node(doc, p->value);
  }
  return nullptr;
}

// Built from pointer and length, since a YAML scalar may contain NUL bytes. A null or non-scalar
// node gives "", which lets ReadBottlePrograms pass lookups straight in.
std::string ScalarText(const yaml_node_t* node) {
  if (!node || node->type != YAML_SCALAR_NODE) return "";
  return std::string(reinterpret_cast<const char*>(node->data.scalar.value), node->data.scalar.length);
}

bool ReadBottlePrograms(const std::string& text, std::vector<std::pair<std::string, std::string>>& programs) {
  yaml_parser_t parser;
  if (!yaml_parser_initialize(&parser)) return false;
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  yaml_document_t doc;
  const bool loaded = yaml_parser_load(&parser, &doc) != 0;
  // The loaded document owns its nodes and outlives the parser. After a failed load there is no
  // document left to delete, hence the return before yaml_document_delete.
  yaml_parser_delete(&parser);
  if (!loaded) return false;
  // An empty file loads as a document without a root; MappingValue takes the null node and the
  // bottle simply has no programs.
  const yaml_node_t* list = MappingValue(&doc, yaml_document_get_root_node(&doc), "External_Programs");
  if (list && list->type == YAML_MAPPING_NODE) {
    // The keys of this mapping are ignored; name and path come from inside each program, and one
    // lacking either is dropped.
    for (const yaml_node_pair_t* p = list->data.mapping.pairs.start; p < list->data.mapping.pairs.top; ++p) {
      const yaml_node_t* program = yaml_document_get_node(&doc, p->value);
      const std::string name = ScalarText(MappingValue(&doc, program, "name"));
      const std::string path = ScalarText(MappingValue(&doc, program, "path"));
      if (!name.empty() && !path.empty()) programs.emplace_back(name, path);
    }
  }
  yaml_document_delete(&doc);
  return true;
}

void FindBottles(const std::string& home, OtherLaunchersFound& out) {
  const fs::path bottles = home + "/.local/share/bottles/bottles";
  std::error_code ec;
  std::vector<fs::path> folders;
  for (fs::directory_iterator it(bottles, ec), end; !ec && it != end && folders.size() < kMaxFilesPerFolder;
       it.increment(ec))
    folders.push_back(it->path());
  std::sort(folders.begin(), folders.end());
  for (const fs::path& bottle : folders) {
    std::string text;
    std::error_code exists;
    // Folders without a bottle.yml are not bottles and are passed over without a problem line.
    if (!fs::exists(bottle / "bottle.yml", exists)) continue;
    std::vector<std::pair<std::string, std::string>> programs;
    if (!ReadSmallFile(bottle / "bottle.yml", kMaxTextFile, text) || !ReadBottlePrograms(text, programs)) {
      out.problems.push_back("Bottles: " + bottle.filename().string());
      continue;
    }
    for (const auto& [name, path] : programs) {
      // Only absolute paths are listed. The bottle's folder goes along with the game and ends up
      // as "prefix" in the JSON.
      if (IsUtf8(name) && IsUtf8(path) && !path.empty() && path[0] == '/')
        out.games.push_back({name, "Bottles", path, "", bottle.string()});
    }
  }
}

void FindDesktopEntries(const std::string& home, const std::vector<std::string>& dataDirs,
                        OtherLaunchersFound& out) {
  // The user's folder must stay first, as the first file of a name wins.
  std::vector<std::string> dirs = {home + "/.local/share"};
  dirs.insert(dirs.end(), dataDirs.begin(), dataDirs.end());
  std::set<std::string> ids;  // the user's entry hides the system's of the same name
  for (const std::string& dir : dirs) {
    for (const fs::path& file : FilesEndingIn(fs::path(dir) / "applications", ".desktop")) {
      // The name is claimed before the entry is read or checked. So a user's copy of game.desktop
      // with NoDisplay or Hidden set also keeps the system's game.desktop out of the list.
      if (!ids.insert(file.filename().string()).second) continue;
      g_autoptr(GKeyFile) entry = g_key_file_new();
      std::string text;
      // Unlike the other finders, this one skips an unreadable entry without a problem line.
      if (!ReadSmallFile(file, kMaxTextFile, text) ||
          !g_key_file_load_from_data(entry, text.data(), text.size(), G_KEY_FILE_NONE, nullptr))
        continue;
      const char* group = G_KEY_FILE_DESKTOP_GROUP;
      g_autofree gchar* type = g_key_file_get_string(entry, group, G_KEY_FILE_DESKTOP_KEY_TYPE, nullptr);
      g_auto(GStrv) categories =
          g_key_file_get_string_list(entry, group, G_KEY_FILE_DESKTOP_KEY_CATEGORIES, nullptr, nullptr);
      g_autofree gchar* name =
          g_key_file_get_locale_string(entry, group, G_KEY_FILE_DESKTOP_KEY_NAME, nullptr, nullptr);
      if (!type || g_strcmp0(type, "Application") != 0 || !categories ||
          !g_strv_contains(categories, "Game") || !name || !*name)
        continue;
      // A missing key reads as FALSE, so an entry without either key is kept.
      if (g_key_file_get_boolean(entry, group, G_KEY_FILE_DESKTOP_KEY_NO_DISPLAY, nullptr) ||
          g_key_file_get_boolean(entry, group, G_KEY_FILE_DESKTOP_KEY_HIDDEN, nullptr))
        continue;
      if (IsUtf8(name) && IsUtf8(file.string())) out.games.push_back({name, "desktop", file.string(), ""});
    }
  }
}

}  // namespace

// Returns the value of `key`, in any letter case, from directly inside the outermost block. In
// "AppState" { "appid" "620" } the first string waits in `pending`, the brace takes it as the
// block's name and raises `depth` to 1, and the next two strings form the pair that gives 620.
// Pairs in deeper blocks are read but never match. Malformed text gives "", though text after the
// match is not looked at.
std::string AcfValue(const std::string& text, const std::string& key) {
  if (text.size() > kMaxTextFile) return "";
  int depth = 0;
  std::vector<std::string> pending;  // strings at the current depth since the last pair or block
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      std::string s;
      size_t j = i + 1;
      for (; j < text.size() && text[j] != '"'; ++j) {
        // A backslash makes the next character literal, so an escaped quote does not end the
        // string. There are no other escapes: \n gives a plain n.
        if (text[j] == '\\' && j + 1 < text.size()) ++j;
        s += text[j];
      }
      if (j >= text.size()) return "";  // a string without its end
      i = j + 1;
      pending.push_back(std::move(s));
      if (pending.size() == 2) {
        if (depth == 1 && g_ascii_strcasecmp(pending[0].c_str(), key.c_str()) == 0) return pending[1];
        pending.clear();
      }
    } else if (c == '{') {
      // A block needs exactly one string before it, its name, and blocks may nest at most 32 deep.
      if (pending.size() != 1 || ++depth > 32) return "";
      pending.clear();
      ++i;
    } else if (c == '}') {
      // A key still waiting for its value, or a brace closing more than was opened, makes the text
      // invalid.
      if (!pending.empty() || --depth < 0) return "";
      ++i;
    } else if (g_ascii_isspace(c)) {
      ++i;
    } else {
      return "";
    }
  }
  return "";
}

std::string ImportEntryPath(const std::string& stateFolder, const std::string& command) {
  struct Form {
    const char* prefix;
    const char* file;
    bool digits;
  };
  for (const Form& f :
       {Form{"steam steam://rungameid/", "steam-", true}, Form{"lutris lutris:rungameid/", "lutris-", true},
        Form{"xdg-open heroic://launch/legendary/", "heroic-", false},
        Form{"xdg-open heroic://launch/gog/", "heroic-gog-", false}}) {
    const std::string prefix = f.prefix;
    if (command.rfind(prefix, 0) != 0) continue;
    const std::string id = command.substr(prefix.size());
    // Checks the whole rest of the command, so neither extra arguments nor a path separator can
    // reach the file name.
    if (f.digits ? !IsDigits(id) : !IsAppName(id)) return "";
    std::string folder = stateFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "Imported/" + f.file + id + ".desktop";
  }
  return "";
}

// Writes the desktop entry for an imported game and returns its path, or "" with a warning. The
// path depends only on the command, so importing the same game again replaces its entry instead of
// adding another.
std::string WriteImportEntry(const std::string& stateFolder, const std::string& name,
                             const std::string& command) {
  const std::string path = ImportEntryPath(stateFolder, command);
  if (path.empty() || name.empty() || !IsUtf8(name)) {
    g_warning("not an imported game's command: %s", command.c_str());
    return "";
  }
  g_autoptr(GKeyFile) entry = g_key_file_new();
  const char* group = G_KEY_FILE_DESKTOP_GROUP;
  g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_TYPE, "Application");
  g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_NAME, name.c_str());
  g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_EXEC, command.c_str());
  // ImportEntryPath has already refused other commands, so what is neither Steam nor Lutris here
  // is Heroic.
  g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_ICON,
                        command.rfind("steam", 0) == 0    ? "steam"
                        : command.rfind("lutris", 0) == 0 ? "lutris"
                                                          : "com.heroicgameslauncher.hgl");
  // Keeps the entry out of application menus; FindDesktopEntries skips entries marked this way
  // too.
  g_key_file_set_boolean(entry, group, G_KEY_FILE_DESKTOP_KEY_NO_DISPLAY, TRUE);
  gsize length = 0;
  g_autofree gchar* text = g_key_file_to_data(entry, &length, nullptr);
  std::error_code ec;
  // A folder that already exists is not an error here.
  fs::create_directories(fs::path(path).parent_path(), ec);
  if (ec || !platform::WriteFileAtomically(path, std::string_view(text, length))) {
    g_warning("imported game entry %s not written", path.c_str());
    return "";
  }
  return path;
}

std::string OtherLauncherGamesJson(const OtherLaunchersFound& found, const std::string& stateFolder) {
  g_autoptr(JsonBuilder) b = json_builder_new();
  json_builder_begin_object(b);
  json_builder_set_member_name(b, "games");
  json_builder_begin_array(b);
  for (const OtherLauncherGame& g : found.games) {
    json_builder_begin_object(b);
    json_builder_set_member_name(b, "name");
    json_builder_add_string_value(b, g.name.c_str());
    json_builder_set_member_name(b, "source");
    json_builder_add_string_value(b, g.source.c_str());
    json_builder_set_member_name(b, "path");
    // For a game with a command this is only where its entry belongs; nothing is written here, so
    // the file need not exist until WriteImportEntry has run.
    json_builder_add_string_value(
        b, g.command.empty() ? g.path.c_str() : ImportEntryPath(stateFolder, g.command).c_str());
    json_builder_set_member_name(b, "command");
    json_builder_add_string_value(b, g.command.c_str());
    json_builder_set_member_name(b, "prefix");
    json_builder_add_string_value(b, g.winePrefix.c_str());
    json_builder_end_object(b);
  }
  json_builder_end_array(b);
  json_builder_set_member_name(b, "problems");
  json_builder_begin_array(b);
  for (const std::string& p : found.problems) json_builder_add_string_value(b, p.c_str());
  json_builder_end_array(b);
  json_builder_end_object(b);
  g_autoptr(JsonGenerator) gen = json_generator_new();
  g_autoptr(JsonNode) root = json_builder_get_root(b);
  json_generator_set_root(gen, root);
  g_autofree gchar* text = json_generator_to_data(gen, nullptr);
  return text;
}

// The finders do not compare their results, so a game known to Steam that also has a desktop entry
// appears twice. A launcher that is absent or damaged does not stop the ones after it.
OtherLaunchersFound FindOtherLauncherGames(const std::string& home,
                                           const std::vector<std::string>& dataDirs) {
  OtherLaunchersFound found;
  FindSteam(home, found);
  FindLutris(home, found);
  FindHeroic(home, found);
  FindBottles(home, found);
  FindDesktopEntries(home, dataDirs, found);
  return found;
}

}  // namespace game_entry

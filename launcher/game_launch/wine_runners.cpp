/*
 * Finds the Wine and Proton builds on this machine and describes them as JSON. DefaultRunnerPlaces
 * names the folders to search; FindRunners walks them in a fixed order: the wine on PATH, Wine
 * builds, then Proton builds. Builds that are found but cannot be used stay in the list with a
 * problem text, while an empty problem means usable. Wine versions come from running each program
 * and waiting for it, so the first search can block; later ones use the remembered answers.
 */
#include "launcher/game_launch/wine_runners.h"

#include <glib.h>
#include <json-glib/json-glib.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "product/ui_text.h"

namespace game_launch {
namespace {

std::string Join(const std::string& folder, const std::string& name) {
  g_autofree gchar* path = g_build_filename(folder.c_str(), name.c_str(), nullptr);
  return path;
}

// Sorted because the directory is read in no set order; a folder that is missing or unreadable
// gives an empty list.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  g_autoptr(GDir) dir = g_dir_open(folder.c_str(), 0, nullptr);
  if (!dir) return names;
  while (const gchar* name = g_dir_read_name(dir)) names.emplace_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// `name` on the PATH given (not this process's).
std::string OnPath(const std::string& path, const char* name) {
  g_auto(GStrv) parts = g_strsplit(path.c_str(), ":", -1);
  for (gchar** part = parts; *part; ++part) {
    // Empty parts are skipped, not taken as the current folder: "/a::/b" tries only /a and /b.
    if (!**part) continue;
    const std::string candidate = Join(*part, name);
    // Folders usually carry the execute bit as well, so they are ruled out separately.
    if (g_file_test(candidate.c_str(), G_FILE_TEST_IS_EXECUTABLE) &&
        !g_file_test(candidate.c_str(), G_FILE_TEST_IS_DIR))
      return candidate;
  }
  return "";
}

}  // namespace

std::string RunnerProblem(const std::string& program) {
  if (g_file_test(program.c_str(), G_FILE_TEST_IS_DIR) || ::access(program.c_str(), X_OK) != 0)
    return common::UiText(common::TextId::RunnerNotExecutable);
  // The execute bit alone does not make a file runnable, so its first bytes must also be those of
  // an ELF binary or a "#!" script. A file that cannot be opened gives n = 0 and is refused.
  char head[4] = {};
  FILE* file = std::fopen(program.c_str(), "rb");
  const size_t n = file ? std::fread(head, 1, sizeof head, file) : 0;
  if (file) std::fclose(file);
  // The literal is split because "E" is a hex digit and would otherwise be read as part of the \x
  // escape.
  if ((n >= 4 && std::string(head, 4) == "\x7f"
                                         "ELF") ||
      (n >= 2 && head[0] == '#' && head[1] == '!'))
    return "";
  return common::UiText(common::TextId::RunnerNotExecutable);
}

namespace {

// `wine --version`, asked once per program (a build does not change under
// the same path while the launcher runs).
std::string WineVersion(const std::string& wine) {
  static std::map<std::string, std::string> known;
  const auto it = known.find(wine);
  if (it != known.end()) return it->second;
  const gchar* argv[] = {wine.c_str(), "--version", nullptr};
  g_autofree gchar* out = nullptr;
  gint status = 0;
  std::string version;
  // Only a clean exit gives a version; a failed start, a signal or a nonzero status leaves it
  // empty.
  if (g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDERR_TO_DEV_NULL, nullptr, nullptr,
                   &out, nullptr, &status, nullptr) &&
      g_spawn_check_wait_status(status, nullptr) && out)
    version = g_strstrip(out);
  // An empty answer is remembered too, so a failing program is not run again.
  return known[wine] = version;
}

std::string ProtonVersion(const std::string& folder) {
  g_autofree gchar* text = nullptr;
  if (!g_file_get_contents(Join(folder, "version").c_str(), &text, nullptr, nullptr)) return "";
  // "<build time> <name>"
  std::string line = g_strstrip(text);
  // "1700000000 Build-9" gives "Build-9"; a line without a space is returned whole.
  const size_t space = line.find(' ');
  return space == std::string::npos ? line : line.substr(space + 1);
}

void AddWineBuild(std::vector<Runner>& out, const std::string& kind, const std::string& folder,
                  const std::string& name) {
  const std::string wine = Join(Join(folder, name), "bin/wine");
  // Tests only that the file exists, so a build whose wine cannot be run is still listed, with its
  // problem.
  if (!g_file_test(wine.c_str(), G_FILE_TEST_EXISTS)) return;
  Runner runner{kind, name, wine, "", RunnerProblem(wine)};
  // The version is asked only of a program that passed the check, so an unusable file is not
  // started.
  if (runner.problem.empty()) runner.version = WineVersion(wine);
  out.push_back(std::move(runner));
}

void AddProtonBuild(std::vector<Runner>& out, const std::string& folder, const std::string& umu) {
  if (!IsProtonBuild(folder)) return;
  g_autofree gchar* name = g_path_get_basename(folder.c_str());
  // For Proton, `program` is the build's folder, not the script in it. Its version is read from a
  // file, so nothing is run.
  Runner runner{"proton", name, folder, ProtonVersion(folder), ""};
  if (umu.empty()) runner.problem = common::UiText(common::TextId::RunnerNeedsUmu);
  out.push_back(std::move(runner));
}

}  // namespace

RunnerPlaces DefaultRunnerPlaces() {
  const char* path = g_getenv("PATH");
  const std::string data = g_get_user_data_dir();
  const std::string home = g_get_home_dir();
  RunnerPlaces places;
  places.path = path ? path : "/usr/bin:/bin";
  // The same path stands in both lists: FindRunners searches `wineFolders` and marks a build "own"
  // when its folder equals an entry here, character for character. Change both together.
  places.ownFolders = {data + "/Tavoro/Velto/runners"};
  places.wineFolders = {data + "/Tavoro/Velto/runners", data + "/lutris/runners/wine",
                        data + "/bottles/runners"};
  for (const std::string& steam : {data + "/Steam", home + "/.steam/steam"}) {
    places.protonFolders.push_back(steam + "/compatibilitytools.d");
    // These are plain folders despite the name; FindRunners does the filtering by name.
    places.protonGlobs.push_back(steam + "/steamapps/common");
  }
  return places;
}

// Takes the build's folder or the script in it: "/s/X" and "/s/X/proton" both give "/s/X".
// `folder` is optional and is written only on success.
bool IsProtonBuild(const std::string& program, std::string* folder) {
  std::string build = program;
  if (g_file_test(program.c_str(), G_FILE_TEST_IS_REGULAR)) {
    g_autofree gchar* base = g_path_get_basename(program.c_str());
    // Another regular file is refused even if a proton script lies beside it.
    if (std::string(base) != "proton") return false;
    g_autofree gchar* parent = g_path_get_dirname(program.c_str());
    build = parent;
  }
  const std::string script = Join(build, "proton");
  if (!g_file_test(script.c_str(), G_FILE_TEST_IS_REGULAR) || ::access(script.c_str(), X_OK) != 0)
    return false;
  if (folder) *folder = build;
  return true;
}

std::vector<Runner> FindRunners(const RunnerPlaces& places) {
  std::vector<Runner> runners;
  const std::string system = OnPath(places.path, "wine");
  if (!system.empty()) runners.push_back({"system", "", system, WineVersion(system), RunnerProblem(system)});
  for (const std::string& folder : places.wineFolders) {
    const bool own =
        std::find(places.ownFolders.begin(), places.ownFolders.end(), folder) != places.ownFolders.end();
    for (const std::string& name : Entries(folder))
      AddWineBuild(runners, own ? "own" : "other", folder, name);
  }
  // Looked up once for all Proton builds; when it is empty, each of them is listed with the
  // problem that umu is needed.
  const std::string umu = OnPath(places.path, "umu-run");
  for (const std::string& folder : places.protonFolders)
    for (const std::string& name : Entries(folder)) AddProtonBuild(runners, Join(folder, name), umu);
  // Steam keeps games in this folder too, so only names that begin with "Proton" are tried, and
  // AddProtonBuild still checks for the script.
  for (const std::string& folder : places.protonGlobs)
    for (const std::string& name : Entries(folder))
      if (name.rfind("Proton", 0) == 0) AddProtonBuild(runners, Join(folder, name), umu);
  return runners;
}

std::string RunnersJson(const std::vector<Runner>& runners) {
  g_autoptr(JsonBuilder) builder = json_builder_new();
  json_builder_begin_array(builder);
  for (const Runner& r : runners) {
    json_builder_begin_object(builder);
    // The first pair spells out its type so that the compiler can deduce the list's element type;
    // the others convert to it.
    for (const auto& [key, value] : {std::pair<const char*, const std::string*>{"kind", &r.kind},
                                     {"name", &r.name},
                                     {"program", &r.program},
                                     {"version", &r.version},
                                     {"problem", &r.problem}}) {
      json_builder_set_member_name(builder, key);
      // File names can hold any bytes but JSON must be UTF-8, so invalid bytes are replaced before
      // the value is added.
      g_autofree gchar* valid = g_utf8_make_valid(value->c_str(), -1);
      json_builder_add_string_value(builder, valid);
    }
    json_builder_end_object(builder);
  }
  json_builder_end_array(builder);
  g_autoptr(JsonNode) root = json_builder_get_root(builder);
  g_autofree gchar* text = json_to_string(root, FALSE);
  return text;
}

}  // namespace game_launch

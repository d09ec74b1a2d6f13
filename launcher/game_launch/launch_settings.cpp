#include "launcher/game_launch/launch_settings.h"

#include <glib.h>
#include <json-glib/json-glib.h>

#include "launcher/game_launch/launch_switches.h"
#include "launcher/game_launch/wine_runners.h"
#include "platform/paths.h"
#include "product/ui_text.h"

namespace game_launch {
namespace {

std::string Member(JsonObject* settings, const char* name) {
  JsonNode* node = json_object_get_member(settings, name);
  if (!node || !JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_STRING) return {};
  return json_node_get_string(node);
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

constexpr char kLogDomain[] = "Velto";

// HOME as it is now (GLib keeps the first answer of g_get_home_dir).
std::string Home() {
  const char* home = g_getenv("HOME");
  return home && *home ? home : g_get_home_dir();
}

// "~" and "~/..." name the user's home.
std::string ExpandHome(const std::string& path) {
  if (path == "~") return Home();
  if (path.rfind("~/", 0) == 0) return Home() + path.substr(1);
  return path;
}

bool ValidName(const std::string& name) {
  if (name.empty() || g_ascii_isdigit(name[0])) return false;
  for (char c : name)
    if (!g_ascii_isalnum(c) && c != '_') return false;
  return true;
}

// A program name is looked up on PATH, a path is used when it can be run.
std::string FindWineCommand(const std::string& given) {
  const std::string command = ExpandHome(given);
  if (command.find('/') == std::string::npos) {
    g_autofree gchar* found = g_find_program_in_path(command.c_str());
    return found ? std::string(found) : std::string();
  }
  if (!g_path_is_absolute(command.c_str()) || !g_file_test(command.c_str(), G_FILE_TEST_IS_EXECUTABLE) ||
      g_file_test(command.c_str(), G_FILE_TEST_IS_DIR))
    return {};
  return command;
}

}  // namespace

bool SplitArguments(const std::string& text, std::vector<std::string>& out, std::string& problem) {
  out.clear();
  if (Trimmed(text).empty()) return true;
  gint count = 0;
  g_auto(GStrv) argv = nullptr;
  g_autoptr(GError) error = nullptr;
  if (!g_shell_parse_argv(text.c_str(), &count, &argv, &error)) {
    g_log_structured(kLogDomain, G_LOG_LEVEL_WARNING, "MESSAGE", "launch arguments cannot be split: %s",
                     error->message);
    problem = common::UiText(common::TextId::LaunchBadArguments);
    return false;
  }
  for (gint i = 0; i < count; ++i) out.emplace_back(argv[i]);
  return true;
}

bool ReadEnvironment(const std::string& text, std::vector<std::string>& out, std::string& problem) {
  out.clear();
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines and "#" comments are for the user.
    const std::string bare = Trimmed(line);
    if (bare.empty() || bare[0] == '#') continue;
    const size_t eq = line.find('=');
    const std::string name = eq == std::string::npos ? std::string() : Trimmed(line.substr(0, eq));
    if (!ValidName(name)) {
      problem = std::string(common::UiText(common::TextId::LaunchBadEnvironment)) + bare;
      return false;
    }
    out.push_back(name + "=" + line.substr(eq + 1));
  }
  return true;
}

std::string LaunchDefaultsJson(const std::string& path) {
  const services::StartKind kind = services::ClassifyStart(path);
  const char* prefix = g_getenv("WINEPREFIX");
  g_autoptr(JsonBuilder) builder = json_builder_new();
  json_builder_begin_object(builder);
  json_builder_set_member_name(builder, "Windows");
  json_builder_add_boolean_value(
      builder, kind == services::StartKind::WindowsProgram || kind == services::StartKind::WindowsInstaller);
  json_builder_set_member_name(builder, "DesktopEntry");
  json_builder_add_boolean_value(builder, kind == services::StartKind::DesktopEntry);
  json_builder_set_member_name(builder, "WorkDir");
  json_builder_add_string_value(builder, common::PathFolderPart(path, 0).c_str());
  json_builder_set_member_name(builder, "WinePrefix");
  json_builder_add_string_value(builder, prefix && *prefix ? prefix : (Home() + "/.wine").c_str());
  json_builder_set_member_name(builder, "Wine");
  json_builder_add_string_value(builder, services::FindWine().c_str());
  json_builder_set_member_name(builder, "Switches");
  g_autoptr(JsonNode) switches = json_from_string(SwitchProgramsJson().c_str(), nullptr);
  json_builder_add_value(builder, json_node_copy(switches));
  json_builder_end_object(builder);
  g_autoptr(JsonGenerator) generator = json_generator_new();
  g_autoptr(JsonNode) root = json_builder_get_root(builder);
  json_generator_set_root(generator, root);
  g_autofree gchar* text = json_generator_to_data(generator, nullptr);
  return text;
}

LaunchCheck ReadLaunchSettings(const std::string& json, const std::string& gameFolder) {
  LaunchCheck check;
  check.options.workingFolder = gameFolder;
  if (Trimmed(json).empty()) return check;
  g_autoptr(JsonParser) parser = json_parser_new();
  g_autoptr(GError) error = nullptr;
  if (!json_parser_load_from_data(parser, json.c_str(), static_cast<gssize>(json.size()), &error) ||
      !JSON_NODE_HOLDS_OBJECT(json_parser_get_root(parser))) {
    g_log_structured(kLogDomain, G_LOG_LEVEL_WARNING, "MESSAGE", "launch settings are not an object: %s",
                     error ? error->message : json.c_str());
    check.problem = common::UiText(common::TextId::LaunchBadSettings);
    return check;
  }
  JsonObject* settings = json_node_get_object(json_parser_get_root(parser));
  services::StartOptions& options = check.options;
  if (!SplitArguments(Member(settings, "Args"), options.arguments, check.problem) ||
      !ReadEnvironment(Member(settings, "Env"), options.environment, check.problem))
    return check;
  if (!ReadSwitches(settings, options, check.problem)) return check;
  for (auto [name, argv] : {std::pair<const char*, std::vector<std::string>*>{"Before", &check.before},
                            {"After", &check.after}}) {
    if (!SplitArguments(Member(settings, name), *argv, check.problem)) return check;
    if (argv->empty()) continue;
    (*argv)[0] = FindWineCommand((*argv)[0]);  // a program on PATH or a path that can run
    if ((*argv)[0].empty()) {
      check.problem = common::UiText(common::TextId::LaunchNoHookCommand);
      return check;
    }
  }

  const std::string folder = ExpandHome(Trimmed(Member(settings, "WorkDir")));
  if (!folder.empty()) {
    if (!g_path_is_absolute(folder.c_str()) || !g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) {
      check.problem = common::UiText(common::TextId::LaunchNoWorkingFolder);
      return check;
    }
    options.workingFolder = folder;
  }
  const std::string prefix = ExpandHome(Trimmed(Member(settings, "WinePrefix")));
  if (!prefix.empty() && !g_path_is_absolute(prefix.c_str())) {
    check.problem = common::UiText(common::TextId::LaunchPrefixNotAbsolute);
    return check;
  }
  options.winePrefix = prefix;
  const std::string wine = Trimmed(Member(settings, "Wine"));
  std::string proton;
  if (!wine.empty() && IsProtonBuild(ExpandHome(wine), &proton)) {
    // Proton runs through umu-run, told where the build and the prefix are;
    // the game's own variables come after, so that they can change these.
    g_autofree gchar* umu = g_find_program_in_path("umu-run");
    if (!umu) {
      check.problem = common::UiText(common::TextId::RunnerNeedsUmu);
      return check;
    }
    options.wineProgram = umu;
    options.environment.insert(options.environment.begin(), {"PROTONPATH=" + proton, "GAMEID=0"});
  } else if (!wine.empty()) {
    options.wineProgram = FindWineCommand(wine);
    if (options.wineProgram.empty()) {
      check.problem = common::UiText(common::TextId::LaunchNoWineCommand);
      return check;
    }
    const std::string problem = RunnerProblem(options.wineProgram);
    if (!problem.empty()) {
      check.problem = problem;
      return check;
    }
  }
  return check;
}

LaunchCheck ReadLaunchSettingsFor(const std::string& path, const std::string& json,
                                  const std::string& gameFolder) {
  LaunchCheck check = ReadLaunchSettings(json, gameFolder);
  if (!check.Ok() || services::ClassifyStart(path) != services::StartKind::DesktopEntry) return check;
  g_autoptr(JsonParser) parser = json_parser_new();
  if (!json_parser_load_from_data(parser, json.c_str(), static_cast<gssize>(json.size()), nullptr) ||
      !JSON_NODE_HOLDS_OBJECT(json_parser_get_root(parser)))
    return check;  // no settings ("" or blank) at all
  JsonObject* settings = json_node_get_object(json_parser_get_root(parser));
  for (const char* name : {"Args", "WorkDir", "WinePrefix", "Wine"}) {
    if (Trimmed(Member(settings, name)).empty()) continue;
    g_log_structured(kLogDomain, G_LOG_LEVEL_WARNING, "MESSAGE",
                     "launch setting %s refused: %s is a desktop entry, which starts as its own lines say",
                     name, path.c_str());
    check.problem = common::UiText(common::TextId::LaunchNotForDesktopEntry);
    break;
  }
  return check;
}

}  // namespace game_launch

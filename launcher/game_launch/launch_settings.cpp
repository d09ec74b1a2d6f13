// Turns the JSON text of a game's launch settings into the options its start uses, or into a
// refusal in the user's words. ReadLaunchSettings goes through the members one after another, and
// the first one that cannot be used ends the reading. ReadLaunchSettingsFor runs it first and then
// refuses the members that do not fit a desktop entry. Environment entries are gathered in a list
// whose order matters: the launcher's own go in front of the user's. Programs and the working
// folder are checked against this machine at each call, so the same text can pass one day and be
// refused another.
#define G_LOG_DOMAIN "Velto"
#include "launcher/game_launch/launch_settings.h"

#include <glib.h>
#include <json-glib/json-glib.h>

#include "launcher/game_launch/game_prefix.h"
#include "launcher/game_launch/launch_switches.h"
#include "launcher/game_launch/prefix_place.h"
#include "launcher/game_launch/wine_runners.h"
#include "platform/paths.h"
#include "product/ui_text.h"

namespace game_launch {
namespace {

// Settings that cannot be used: the user's words are the failure's reason.
platform::Failure Refused(std::string words) { return platform::Failure(std::move(words)); }

// A missing member and one that is not a string both give "", so a number or true written by
// mistake counts as not set rather than as an error.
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

// The usual form of a variable's name: ASCII letters, digits and "_", with no digit first. The
// empty name is refused too, which is how ReadEnvironment catches a line without "=".
bool ValidName(const std::string& name) {
  if (name.empty() || g_ascii_isdigit(name[0])) return false;
  for (char c : name)
    if (!g_ascii_isalnum(c) && c != '_') return false;
  return true;
}

// A program name is looked up on PATH, a path is used when it can be run.
std::string FindWineCommand(const std::string& given) {
  const std::string command = ExpandHome(given);
  // Only a bare name such as "wine64" is searched for on PATH. Anything with a "/" must be an
  // absolute path once "~" is expanded, so "bin/wine" gives "".
  if (command.find('/') == std::string::npos) {
    g_autofree gchar* found = g_find_program_in_path(command.c_str());
    return found ? std::string(found) : std::string();
  }
  // A folder usually has its execute bit set and would pass the first test, hence the separate
  // test for a directory.
  if (!g_path_is_absolute(command.c_str()) || !g_file_test(command.c_str(), G_FILE_TEST_IS_EXECUTABLE) ||
      g_file_test(command.c_str(), G_FILE_TEST_IS_DIR))
    return {};
  return command;
}

}  // namespace

platform::Result<std::vector<std::string>> SplitArguments(const std::string& text) {
  std::vector<std::string> out;
  // g_shell_parse_argv reports an error for text without any word, while blank arguments simply
  // mean none, so they are answered before it is called.
  if (Trimmed(text).empty()) return out;
  gint count = 0;
  g_auto(GStrv) argv = nullptr;
  g_autoptr(GError) error = nullptr;
  if (!g_shell_parse_argv(text.c_str(), &count, &argv, &error)) {
    g_warning("launch arguments cannot be split: %s", error->message);
    return Refused(common::UiText(common::TextId::LaunchBadArguments));
  }
  for (gint i = 0; i < count; ++i) out.emplace_back(argv[i]);
  return out;
}

platform::Result<std::vector<std::string>> ReadEnvironment(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  // With "<=" the last line is read even when no newline ends it; "at" then becomes size + 1 and
  // the loop stops. For "A=1", end is 3 and at becomes 4. Text that ends in a newline gives one
  // more, empty line, which is skipped as blank.
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines and "#" comments are for the user.
    const std::string bare = Trimmed(line);
    if (bare.empty() || bare[0] == '#') continue;
    // The first "=" divides the line, so a value may hold more of them. The name is trimmed but
    // the value keeps its spaces: " LANG =C " becomes "LANG=C ". Without any "=" the name stays
    // empty and the line is refused, so the substr after the check always has a position to start
    // from.
    const size_t eq = line.find('=');
    const std::string name = eq == std::string::npos ? std::string() : Trimmed(line.substr(0, eq));
    if (!ValidName(name))
      return Refused(std::string(common::UiText(common::TextId::LaunchBadEnvironment)) + bare);
    out.push_back(name + "=" + line.substr(eq + 1));
  }
  return out;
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
  // The builder takes ownership of the node it is given, while "switches" is freed at the end of
  // this function, so it gets a copy.
  json_builder_add_value(builder, json_node_copy(switches));
  json_builder_end_object(builder);
  g_autoptr(JsonGenerator) generator = json_generator_new();
  g_autoptr(JsonNode) root = json_builder_get_root(builder);
  json_generator_set_root(generator, root);
  g_autofree gchar* text = json_generator_to_data(generator, nullptr);
  return text;
}

LaunchCheck ReadLaunchSettings(const std::string& json, const std::string& gameFolder) {
  LaunchSettings read;
  // The default, which a "WorkDir" member further down replaces only after its folder has been
  // found to exist.
  read.options.workingFolder = gameFolder;
  if (Trimmed(json).empty()) return read;
  g_autoptr(JsonParser) parser = json_parser_new();
  g_autoptr(GError) error = nullptr;
  if (!json_parser_load_from_data(parser, json.c_str(), static_cast<gssize>(json.size()), &error) ||
      !JSON_NODE_HOLDS_OBJECT(json_parser_get_root(parser))) {
    g_warning("launch settings are not an object: %s", error ? error->message : json.c_str());
    return Refused(common::UiText(common::TextId::LaunchBadSettings));
  }
  JsonObject* settings = json_node_get_object(json_parser_get_root(parser));
  services::StartOptions& options = read.options;
  VELTO_TRY_ASSIGN(options.arguments, SplitArguments(Member(settings, "Args")));
  VELTO_TRY_ASSIGN(options.environment, ReadEnvironment(Member(settings, "Env")));
  // Must come after "Env" is read: ReadSwitches puts its variables in front of those already in
  // the list, and Proton's are later put in front of both. With all of them set the order is
  // PROTONPATH, GAMEID, WINEESYNC, WINEFSYNC, then the user's lines.
  VELTO_TRY(ReadSwitches(settings, options));
  // Both hooks are handled alike, through pointers to the two lists. Only the first word is looked
  // up and replaced by its full path; the words after it stay as they were split.
  for (auto [name, argv] :
       {std::pair<const char*, std::vector<std::string>*>{"Before", &read.before}, {"After", &read.after}}) {
    VELTO_TRY_ASSIGN(*argv, SplitArguments(Member(settings, name)));
    if (argv->empty()) continue;
    (*argv)[0] = FindWineCommand((*argv)[0]);  // a program on PATH or a path that can run
    if ((*argv)[0].empty()) {
      return Refused(common::UiText(common::TextId::LaunchNoHookCommand));
    }
  }

  const std::string folder = ExpandHome(Trimmed(Member(settings, "WorkDir")));
  if (!folder.empty()) {
    if (!g_path_is_absolute(folder.c_str()) || !g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) {
      return Refused(common::UiText(common::TextId::LaunchNoWorkingFolder));
    }
    options.workingFolder = folder;
  }
  const std::string prefix = ExpandHome(Trimmed(Member(settings, "WinePrefix")));
  // Unlike the working folder, the prefix is not required here to exist. It has to be absolute,
  // and PrefixPlaceProblem must have nothing against its place.
  if (!prefix.empty() && !g_path_is_absolute(prefix.c_str())) {
    return Refused(common::UiText(common::TextId::LaunchPrefixNotAbsolute));
  }
  if (!prefix.empty()) {
    const std::string placeProblem = PrefixPlaceProblem(prefix, PrefixesFolder());
    if (!placeProblem.empty()) return Refused(placeProblem);
  }
  options.winePrefix = prefix;
  const std::string wine = Trimmed(Member(settings, "Wine"));
  std::string proton;
  // Asked before FindWineCommand because a Proton build may be given as its folder, and
  // FindWineCommand gives "" for a folder.
  if (!wine.empty() && IsProtonBuild(ExpandHome(wine), &proton)) {
    // Proton runs through umu-run, told where the build and the prefix are;
    // the game's own variables come after, so that they can change these.
    g_autofree gchar* umu = g_find_program_in_path("umu-run");
    if (!umu) {
      return Refused(common::UiText(common::TextId::RunnerNeedsUmu));
    }
    options.wineProgram = umu;
    options.environment.insert(options.environment.begin(), {"PROTONPATH=" + proton, "GAMEID=0"});
  } else if (!wine.empty()) {
    options.wineProgram = FindWineCommand(wine);
    if (options.wineProgram.empty()) {
      return Refused(common::UiText(common::TextId::LaunchNoWineCommand));
    }
    const std::string runnerProblem = RunnerProblem(options.wineProgram);
    if (!runnerProblem.empty()) return Refused(runnerProblem);
  }
  return read;
}

LaunchCheck ReadLaunchSettingsFor(const std::string& path, const std::string& json,
                                  const std::string& gameFolder) {
  // The general check runs first, so for a desktop entry too a member that cannot be used at all
  // is reported before one that merely does not apply.
  LaunchCheck check = ReadLaunchSettings(json, gameFolder);
  if (!check || services::ClassifyStart(path) != services::StartKind::DesktopEntry) return check;
  // The result of the first reading no longer tells which members were given: its working folder,
  // for one, is filled in even without "WorkDir". So the text is parsed again to look at the
  // members themselves.
  g_autoptr(JsonParser) parser = json_parser_new();
  if (!json_parser_load_from_data(parser, json.c_str(), static_cast<gssize>(json.size()), nullptr) ||
      !JSON_NODE_HOLDS_OBJECT(json_parser_get_root(parser)))
    return check;  // no settings ("" or blank) at all
  JsonObject* settings = json_node_get_object(json_parser_get_root(parser));
  for (const char* name : {"Args", "WorkDir", "WinePrefix", "Wine"}) {
    // A member that is present but blank counts as not given, so a dialog that writes empty
    // strings for unused fields is not refused.
    if (Trimmed(Member(settings, name)).empty()) continue;
    g_warning("launch setting %s refused: %s is a desktop entry, which starts as its own lines say", name,
              path.c_str());
    return Refused(common::UiText(common::TextId::LaunchNotForDesktopEntry));
  }
  return check;
}

}  // namespace game_launch

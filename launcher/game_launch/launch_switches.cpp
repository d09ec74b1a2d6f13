// Translates the on/off switches in a game's settings into wrapper commands and Wine variables.
// ReadSwitches collects the wrappers in a list of its own and adds to the caller's options only
// once every one has been found and the sizes are valid, so a refusal leaves the options as they
// were. SwitchProgramsJson searches PATH for the same programs, without looking at any settings.
#define G_LOG_DOMAIN "Velto"
#include "launcher/game_launch/launch_switches.h"

#include <glib.h>

#include "product/ui_text.h"

namespace game_launch {
namespace {

// The order here is the order of nesting, outermost first. ReadSwitches depends on it twice: its
// "wanted" array runs parallel to this one, and index 0 is the entry that gets gamescope's
// options.
constexpr const char* kWrappers[] = {"gamescope", "gamemoderun", "mangohud"};

// Only the string "1" is on; a JSON true or the number 1 is off.
bool On(JsonObject* settings, const char* name) {
  JsonNode* node = json_object_get_member(settings, name);
  return node && JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_STRING &&
         std::string(json_node_get_string(node)) == "1";
}

std::string Text(JsonObject* settings, const char* name) {
  JsonNode* node = json_object_get_member(settings, name);
  if (!node || !JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_STRING) return {};
  // g_strstrip works in place and returns the pointer it was given, so the copy made by g_strdup
  // is what gets freed.
  g_autofree gchar* text = g_strstrip(g_strdup(json_node_get_string(node)));
  return text;
}

// A size in pixels: 1 to 16384, digits only; "" when not given.
bool ReadPixels(const std::string& text, std::string& out) {
  out.clear();
  if (text.empty()) return true;
  // At most five digits keep std::stoi far from overflow. Writing the number back drops leading
  // zeros: "01920" becomes "1920".
  if (text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const int value = std::stoi(text);
  if (value < 1 || value > 16384) return false;
  out = std::to_string(value);
  return true;
}

}  // namespace

platform::Result<void> ReadSwitches(JsonObject* settings, services::StartOptions& options) {
  const bool wanted[] = {On(settings, "Gamescope"), On(settings, "GameMode"), On(settings, "MangoHud")};
  std::vector<std::string> wrappers;
  for (size_t i = 0; i < std::size(kWrappers); ++i) {
    if (!wanted[i]) continue;
    g_autofree gchar* found = g_find_program_in_path(kWrappers[i]);
    if (!found) {
      g_warning("the game's switch %s is not installed", kWrappers[i]);
      return platform::Failure(std::string(common::UiText(common::TextId::LaunchSwitchMissing)) +
                               kWrappers[i]);
    }
    wrappers.emplace_back(found);
    if (i != 0) continue;
    std::string width, height;
    if (!ReadPixels(Text(settings, "GamescopeWidth"), width) ||
        !ReadPixels(Text(settings, "GamescopeHeight"), height)) {
      return platform::Failure(common::UiText(common::TextId::LaunchBadGamescopeSize));
    }
    if (!width.empty()) wrappers.insert(wrappers.end(), {"-W", width});
    if (!height.empty()) wrappers.insert(wrappers.end(), {"-H", height});
    if (On(settings, "GamescopeFullscreen")) wrappers.emplace_back("-f");
    // Ends gamescope's own options; what follows is the command it runs.
    wrappers.emplace_back("--");
  }
  options.wrappers.insert(options.wrappers.end(), wrappers.begin(), wrappers.end());
  std::vector<std::string> variables;
  if (On(settings, "Esync")) variables.emplace_back("WINEESYNC=1");
  if (On(settings, "Fsync")) variables.emplace_back("WINEFSYNC=1");
  // Goes in front of the entries already there, so the caller must have stored the user's
  // variables before this call.
  options.environment.insert(options.environment.begin(), variables.begin(), variables.end());
  return {};
}

std::string SwitchProgramsJson() {
  std::string json = "{";
  for (const char* name : kWrappers) {
    g_autofree gchar* found = g_find_program_in_path(name);
    json += std::string(json.size() > 1 ? ", " : "") + "\"" + name + "\": " + (found ? "true" : "false");
  }
  return json + "}";
}

}  // namespace game_launch

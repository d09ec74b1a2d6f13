// Adds one finished play session to a game's record inside the library JSON, which is kept as a
// single string value in GameData.ini. AddPlayToLibrary is the pure part: it takes the text,
// checks it and the record, and returns the rewritten text or nullopt. AddPlayToLibraryFile wraps
// it in one read and one write of that value, so a refused update leaves the file as it was.
#define G_LOG_DOMAIN "Velto"
#include "launcher/game_launch/play_record.h"

#include <glib.h>
#include <json-glib/json-glib.h>

#include "platform/ini_file.h"

namespace game_launch {
namespace {

// Takes both an integer and a decimal string; a missing member, another type or a negative integer
// gives 0.
int64_t StoredSeconds(JsonObject* record) {
  JsonNode* node = json_object_get_member(record, "PlayTime");
  if (!node || !JSON_NODE_HOLDS_VALUE(node)) return 0;
  if (json_node_get_value_type(node) == G_TYPE_INT64) return std::max<int64_t>(0, json_node_get_int(node));
  if (json_node_get_value_type(node) != G_TYPE_STRING) return 0;
  guint64 value = 0;
  // The whole string must be digits, so "12x" and "-5" count as 0. The upper bound of G_MAXINT64
  // makes the cast below lossless.
  if (!g_ascii_string_to_unsigned(json_node_get_string(node), 10, 0, G_MAXINT64, &value, nullptr)) return 0;
  return static_cast<int64_t>(value);
}

}  // namespace

std::optional<std::string> AddPlayToLibrary(const std::string& library, const std::string& id,
                                            const std::string& path, int64_t seconds, int64_t endedAt) {
  if (!g_utf8_validate(library.data(), static_cast<gssize>(library.size()), nullptr)) return std::nullopt;
  g_autoptr(JsonParser) parser = json_parser_new();
  if (!json_parser_load_from_data(parser, library.c_str(), static_cast<gssize>(library.size()), nullptr))
    return std::nullopt;
  JsonNode* root = json_parser_get_root(parser);
  // A text without any JSON value can leave the parser with no root, hence the null test.
  if (!root || !JSON_NODE_HOLDS_OBJECT(root)) return std::nullopt;
  JsonNode* node = json_object_get_member(json_node_get_object(root), ("Game" + id).c_str());
  if (!node || !JSON_NODE_HOLDS_OBJECT(node)) return std::nullopt;
  JsonObject* record = json_node_get_object(node);
  JsonNode* stored = json_object_get_member(record, "Path");
  if (!stored || !JSON_NODE_HOLDS_VALUE(stored) || json_node_get_value_type(stored) != G_TYPE_STRING ||
      path != json_node_get_string(stored))
    return std::nullopt;
  // A stored "3600" and a session of 120 give "3720"; a negative session adds nothing.
  const int64_t total = StoredSeconds(record) + std::max<int64_t>(0, seconds);
  json_object_set_string_member(record, "PlayTime", std::to_string(total).c_str());
  json_object_set_string_member(record, "LastPlayed", std::to_string(endedAt).c_str());
  g_autoptr(JsonGenerator) generator = json_generator_new();
  json_generator_set_root(generator, root);
  g_autofree gchar* text = json_generator_to_data(generator, nullptr);
  return std::string(text);
}

bool AddPlayToLibraryFile(const std::string& gameDataIni, const std::string& id, const std::string& path,
                          int64_t seconds, int64_t endedAt) {
  const std::string library = common::ReadIniString("GameData", "Data", gameDataIni);
  const auto updated = AddPlayToLibrary(library, id, path, seconds, endedAt);
  if (!updated) {
    g_warning(
        "the play time of game %s was not kept: the library holds no such record "
        "(or it is another game now) or cannot be rewritten",
        id.c_str());
    return false;
  }
  if (!common::WriteIniString("GameData", "Data", *updated, gameDataIni)) {
    g_warning("the play time of game %s could not be written to %s", id.c_str(), gameDataIni.c_str());
    return false;
  }
  return true;
}

}  // namespace game_launch

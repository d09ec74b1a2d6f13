#include "launcher/game_entry/registry_import.h"

#include <glib.h>

namespace game_entry {
namespace {

// UTF-8 characters: every byte that does not continue a sequence.
size_t CharacterCount(const std::string& text) {
  size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xc0) != 0x80) ++count;
  return count;
}

bool Importable(const platform::RegValue& value) {
  return value.IsString() && CharacterCount(value.name) <= kMaxImportChars &&
         CharacterCount(value.data) <= kMaxImportChars;
}

}  // namespace

std::string MachineRegistryFolder() {
  const gchar* const* dirs = g_get_system_config_dirs();
  const std::string first = dirs && dirs[0] && *dirs[0] ? dirs[0] : "/etc/xdg";
  return first + "/Tavoro/registry";
}

void ImportMachineGames(platform::Registry& machine, platform::Registry& user,
                        const AddMethodCall& addMethod) {
  const auto values = machine.Values(platform::kLocalMachine, kImportKey);
  if (!values) return;
  std::vector<platform::RegValue> given;
  for (const platform::RegValue& value : *values) {
    if (!Importable(value)) continue;
    const auto known = user.GetValue(platform::kCurrentUser, kImportedKey, value.name);
    if (known && known->IsString() && known->data == value.data) continue;
    addMethod(value.data, "1", value.name);
    given.push_back(value);
  }
  if (machine.DeleteKey(platform::kLocalMachine, kImportKey) || given.empty()) return;
  bool remembered = user.CreateKey(platform::kCurrentUser, kImportedKey);
  for (const platform::RegValue& value : given)
    remembered = remembered && user.SetString(platform::kCurrentUser, kImportedKey, value.name, value.data);
  if (!remembered)
    g_log_structured("Velto", G_LOG_LEVEL_WARNING, "MESSAGE",
                     "games imported from the machine-wide store %s could not be remembered; "
                     "they will be offered again at the next start",
                     MachineRegistryFolder().c_str());
}

void ImportRegistryGames(platform::Registry& registry, const AddMethodCall& addMethod) {
  const auto values = registry.Values(platform::kLocalMachine, kImportKey);
  if (!values) return;
  for (const platform::RegValue& value : *values) {
    if (!Importable(value)) continue;
    addMethod(value.data, "1", value.name);
  }
  registry.DeleteKey(platform::kLocalMachine, kImportKey);
}

}  // namespace game_entry

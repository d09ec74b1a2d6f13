// Messages of this file go to the log under the program's domain.
#define G_LOG_DOMAIN "Velto"

#include "launcher/game_entry/registry_import.h"

#include <glib.h>

#include "launcher/game_entry/library_file.h"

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

void ImportMachineGames(platform::Registry& machine, platform::Registry& user, const AddMethodCall& addMethod,
                        const LibraryPathsCall& libraryPaths) {
  const auto values = machine.Values(platform::LocalMachine, kImportKey);
  if (!values) return;
  std::vector<platform::RegValue> given;
  for (const platform::RegValue& value : *values) {
    if (!Importable(value)) continue;
    const auto known = user.GetValue(platform::CurrentUser, kImportedKey, value.name);
    if (known && known->IsString() && known->data == value.data) continue;
    addMethod(value.data, "1", value.name);
    given.push_back(value);
  }
  // Only games the saved library holds count as given; the others are
  // offered again at the next start.
  const auto saved = libraryPaths();
  std::vector<platform::RegValue> landed;
  for (const platform::RegValue& value : given)
    if (saved && saved->count(LibraryPathKey(value.data))) landed.push_back(value);
  if (landed.size() == given.size() && machine.DeleteKey(platform::LocalMachine, kImportKey)) return;
  if (landed.empty()) return;
  bool remembered = user.CreateKey(platform::CurrentUser, kImportedKey);
  for (const platform::RegValue& value : landed)
    remembered = remembered && user.SetString(platform::CurrentUser, kImportedKey, value.name, value.data);
  if (!remembered)
    g_warning(
        "games imported from the machine-wide store %s could not be remembered; "
        "they will be offered again at the next start",
        MachineRegistryFolder().c_str());
}

void ImportRegistryGames(platform::Registry& registry, const AddMethodCall& addMethod,
                         const LibraryPathsCall& libraryPaths) {
  const auto values = registry.Values(platform::LocalMachine, kImportKey);
  if (!values) return;
  std::vector<const platform::RegValue*> handed;
  for (const platform::RegValue& value : *values) {
    if (!Importable(value)) continue;
    addMethod(value.data, "1", value.name);
    handed.push_back(&value);
  }
  const auto saved = libraryPaths();
  std::vector<const platform::RegValue*> landed, waiting;
  for (const platform::RegValue* value : handed)
    (saved && saved->count(LibraryPathKey(value->data)) ? landed : waiting).push_back(value);
  if (waiting.empty()) {
    if (!registry.DeleteKey(platform::LocalMachine, kImportKey))
      g_warning("the imported games stay queued: the import key could not be deleted");
    return;
  }
  for (const platform::RegValue* value : landed)
    registry.DeleteValue(platform::LocalMachine, kImportKey, value->name);
  g_warning("%zu of %zu queued games are not in the saved library; they stay queued", waiting.size(),
            handed.size());
}

}  // namespace game_entry

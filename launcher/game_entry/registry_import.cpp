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

// Why a queued value is not handed to the page, "" when it is.
std::string SkipReason(const platform::RegValue& value) {
  if (!value.IsString()) return "its value is not a string";
  if (CharacterCount(value.name) > kMaxImportChars)
    return "its name is longer than " + std::to_string(kMaxImportChars) + " characters";
  if (CharacterCount(value.data) > kMaxImportChars)
    return "its path is longer than " + std::to_string(kMaxImportChars) + " characters";
  return {};
}

// A value the launcher does not add stays in the key, where the installer
// (or the user) can see it; the log says why, once for each import.
bool Importable(const platform::RegValue& value, const std::string& store) {
  const std::string reason = SkipReason(value);
  if (reason.empty()) return true;
  g_warning("queued game \"%s\" in %s not added and left queued: %s", value.name.c_str(), store.c_str(),
            reason.c_str());
  return false;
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
  bool skipped = false;
  for (const platform::RegValue& value : *values) {
    if (!Importable(value, MachineRegistryFolder())) {
      skipped = true;
      continue;
    }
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
  if (landed.size() == given.size() && !skipped && machine.DeleteKey(platform::LocalMachine, kImportKey))
    return;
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
  size_t skipped = 0;
  for (const platform::RegValue& value : *values) {
    if (!Importable(value, "the user's store")) {
      ++skipped;
      continue;
    }
    addMethod(value.data, "1", value.name);
    handed.push_back(&value);
  }
  const auto saved = libraryPaths();
  std::vector<const platform::RegValue*> landed, waiting;
  for (const platform::RegValue* value : handed)
    (saved && saved->count(LibraryPathKey(value->data)) ? landed : waiting).push_back(value);
  if (waiting.empty() && skipped == 0) {
    if (!registry.DeleteKey(platform::LocalMachine, kImportKey))
      g_warning("the imported games stay queued: the import key could not be deleted");
    return;
  }
  for (const platform::RegValue* value : landed)
    if (!registry.DeleteValue(platform::LocalMachine, kImportKey, value->name))
      g_warning("imported game \"%s\" stays queued: its value could not be deleted", value->name.c_str());
  if (waiting.empty()) return;
  g_warning("%zu of %zu queued games are not in the saved library; they stay queued", waiting.size(),
            handed.size());
}

}  // namespace game_entry

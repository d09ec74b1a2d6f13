// Messages of this file go to the log under the program's domain.
#define G_LOG_DOMAIN "velto"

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

}  // namespace

void ImportRegistryGames(platform::Registry& registry, const AddMethodCall& addMethod,
                         const LibraryPathsCall& libraryPaths) {
  const auto values = registry.Values(platform::kLocalMachine, kImportKey);
  if (!values) return;
  std::vector<const platform::RegValue*> handed;
  for (const platform::RegValue& value : *values) {
    if (!value.IsString() || CharacterCount(value.name) > kMaxImportChars ||
        CharacterCount(value.data) > kMaxImportChars)
      continue;
    addMethod(value.data, "1", value.name);
    handed.push_back(&value);
  }
  const auto saved = libraryPaths();
  std::vector<const platform::RegValue*> landed, waiting;
  for (const platform::RegValue* value : handed)
    (saved && saved->count(LibraryPathKey(value->data)) ? landed : waiting).push_back(value);
  if (waiting.empty()) {
    if (!registry.DeleteKey(platform::kLocalMachine, kImportKey))
      g_warning("the imported games stay queued: the import key could not be deleted");
    return;
  }
  for (const platform::RegValue* value : landed)
    registry.DeleteValue(platform::kLocalMachine, kImportKey, value->name);
  g_warning("%zu of %zu queued games are not in the saved library; they stay queued",
            waiting.size(), handed.size());
}

}  // namespace game_entry

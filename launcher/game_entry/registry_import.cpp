#include "launcher/game_entry/registry_import.h"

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

void ImportRegistryGames(platform::Registry& registry, const AddMethodCall& addMethod) {
  const auto values = registry.Values(platform::kLocalMachine, kImportKey);
  if (!values) return;
  for (const platform::RegValue& value : *values) {
    if (!value.IsString() || CharacterCount(value.name) > kMaxImportChars ||
        CharacterCount(value.data) > kMaxImportChars)
      continue;
    addMethod(value.data, "1", value.name);
  }
  registry.DeleteKey(platform::kLocalMachine, kImportKey);
}

}  // namespace game_entry

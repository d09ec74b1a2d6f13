#include "launcher/entry_methods.h"

#include "common/ui_text.h"

namespace launcher {

std::string FindGameFile(const FilePicker& pick, const PageSlot& page) {
  const std::string path = pick({game_entry::GameFileFilter(), game_entry::AllFilesFilter()});
  if (path.empty()) return {};
  if (game_entry::IsPickedGame(path)) return path;
  page.AlertBox(common::UiText(common::TextId::NotAGame));
  return {};
}

std::string FindPictureFile(const FilePicker& pick) { return pick({game_entry::PictureFileFilter()}); }

void OnDroppedFile(const std::string& target, const PageSlot& page) {
  if (game_entry::IsDroppedGame(target)) page.AddMethod(target, "1", "");
  else page.AlertBox(common::UiText(common::TextId::NotAGame));
}

}  // namespace launcher

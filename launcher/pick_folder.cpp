/*
 * Sets up a native chooser in folder mode and leaves running it to RunModalChooser, which turns a
 * cancel into "".
 */
#include "launcher/pick_folder.h"

#include "launcher/pick_open_file.h"
#include "product/ui_text.h"

namespace launcher {

std::string PickFolder(GtkWindow* owner) {
  using common::TextId;
  using common::UiText;
  g_autoptr(GtkFileChooserNative) chooser = gtk_file_chooser_native_new(
      UiText(TextId::PickFolderTitle), owner, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
      UiText(TextId::PickFolderButton), UiText(TextId::PickCancelButton));
  return RunModalChooser(chooser);
}

}  // namespace launcher

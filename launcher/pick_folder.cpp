#include "launcher/pick_folder.h"

#include "common/ui_text.h"

namespace launcher {

std::string PickFolder(GtkWindow* owner) {
  using common::TextId;
  using common::UiText;
  g_autoptr(GtkFileChooserNative) chooser =
      gtk_file_chooser_native_new(UiText(TextId::kPickFolderTitle), owner, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                  UiText(TextId::kPickFolderButton), UiText(TextId::kPickCancelButton));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  std::string picked;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    g_autofree gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    if (path) picked = path;
  }
  return picked;
}

}  // namespace launcher

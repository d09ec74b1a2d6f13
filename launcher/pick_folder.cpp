#include "launcher/pick_folder.h"

namespace launcher {

std::string PickFolder(GtkWindow* owner) {
  g_autoptr(GtkFileChooserNative) chooser = gtk_file_chooser_native_new(
      kPickFolderTitle, owner, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, kPickFolderAccept, kPickFolderCancel);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  std::string picked;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    g_autofree gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    if (path) picked = path;
  }
  return picked;
}

}  // namespace launcher

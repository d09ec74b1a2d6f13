#include "launcher/pick_open_file.h"

#include <gtk/gtk.h>

namespace launcher {

std::string PickOpenFile(const std::vector<game_entry::FileFilterSpec>& filters) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  for (const auto& spec : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, spec.name.c_str());
    for (const auto& pattern : spec.patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
    for (const auto& mime : spec.mimeTypes) gtk_file_filter_add_mime_type(filter, mime.c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);  // takes the filter
  }
  std::string picked;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
      picked = path;
      g_free(path);
    }
  }
  g_object_unref(chooser);
  return picked;
}

}  // namespace launcher

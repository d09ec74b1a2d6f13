#include "launcher/pick_open_file.h"

#include <gtk/gtk.h>

#include "product/ui_text.h"

namespace launcher {

std::string PickOpenFile(const std::vector<game_entry::FileFilterSpec>& filters, GtkWindow* owner) {
  return PickOpenFile(FilePick{"", filters, ""}, owner);
}

std::string PickOpenFile(const FilePick& pick, GtkWindow* owner) {
  // The owner keeps the chooser above the launcher and lets the desktop
  // (or the portal) tie the two together.
  const std::string title = pick.title.empty() ? common::UiText(common::TextId::PickOpenTitle) : pick.title;
  g_autoptr(GtkFileChooserNative) chooser = gtk_file_chooser_native_new(
      title.c_str(), owner, GTK_FILE_CHOOSER_ACTION_OPEN, common::UiText(common::TextId::PickOpenButton),
      common::UiText(common::TextId::PickCancelButton));
  // A folder of its own, not "最近使用", where a typed path would go nowhere.
  if (!pick.folder.empty())
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), pick.folder.c_str());
  for (const auto& spec : pick.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, spec.name.c_str());
    for (const auto& pattern : spec.patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
    for (const auto& mime : spec.mimeTypes) gtk_file_filter_add_mime_type(filter, mime.c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);  // takes the filter
  }
  return RunModalChooser(chooser);
}

std::string RunModalChooser(GtkFileChooserNative* chooser) {
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  std::string picked;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    g_autofree gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    if (path) picked = path;
  }
  return picked;
}

}  // namespace launcher

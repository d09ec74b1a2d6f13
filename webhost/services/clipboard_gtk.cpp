#include "webhost/services/clipboard_gtk.h"

namespace services {
namespace {

// The clipboard's copy of the text, handed out on request and freed when
// another owner takes the clipboard.
void ProvideText(GtkClipboard*, GtkSelectionData* selection, guint, gpointer text) {
  gtk_selection_data_set_text(selection, static_cast<const gchar*>(text), -1);
}

void FreeText(GtkClipboard*, gpointer text) { g_free(text); }

}  // namespace

bool GtkTextClipboard::Open() {
  GdkDisplay* display = gdk_display_get_default();
  clipboard_ = display ? gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD) : nullptr;
  return clipboard_ != nullptr;
}

bool GtkTextClipboard::Replace(const std::string& utf8) {
  if (!clipboard_) return false;
  // gtk_clipboard_set_text without its silence: set_with_data tells whether
  // the clipboard could be taken.
  g_autoptr(GtkTargetList) list = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_text_targets(list, 0);
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  g_autofree gchar* copy = g_strndup(utf8.data(), utf8.size());
  const gboolean taken = gtk_clipboard_set_with_data(clipboard_, targets, static_cast<guint>(count),
                                                     ProvideText, FreeText, copy);
  gtk_target_table_free(targets, count);
  if (!taken) return false;
  g_steal_pointer(&copy);  // the clipboard owns it now (FreeText)
  // Let a clipboard manager keep the text after the program has ended.
  gtk_clipboard_set_can_store(clipboard_, nullptr, 0);
  gtk_clipboard_store(clipboard_);
  return true;
}

}  // namespace services

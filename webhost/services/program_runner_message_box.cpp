/*
 * Shows a modal GTK warning; the caller waits in a nested main loop until it is closed.
 */
#include "webhost/services/program_runner_message_box.h"

namespace services {

void GtkWarningBox::ShowWarning(const std::string& text) {
  // The text is passed through "%s", so a percent sign in it is not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(owner_, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK,
                                             "%s", text.c_str());
  const gchar* name = g_get_application_name();
  gtk_window_set_title(GTK_WINDOW(dialog), name ? name : "");
  gtk_dialog_run(GTK_DIALOG(dialog));  // returns once the user has closed it
  gtk_widget_destroy(dialog);
}

}  // namespace services

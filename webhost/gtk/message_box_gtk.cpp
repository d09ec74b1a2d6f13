/*
 * Shows a message request as a modal GTK dialog and turns the user's answer into IDOK or IDCANCEL.
 * The call blocks in a nested main loop, so timers and other sources still run meanwhile.
 */
#include "webhost/gtk/message_box_gtk.h"

#include <gtk/gtk.h>

#include "webhost/gtk/host_window.h"
#include "webhost/window/message_box.h"

namespace webhost {
namespace {

int ShowGtkMessageBox(const MessageBoxRequest& r) {
  HostWindow* owner = HostWindow::FromHandle(r.owner);
  GtkMessageType type = GTK_MESSAGE_INFO;
  // The icon bits win over the button bits: 0x11 (MB_ICONERROR with MB_OKCANCEL) gives an error
  // icon with two buttons, 0x01 alone a question.
  if ((r.type & 0xF0) == MB_ICONERROR) type = GTK_MESSAGE_ERROR;
  else if ((r.type & 0xF0) == MB_ICONWARNING) type = GTK_MESSAGE_WARNING;
  else if ((r.type & 0x0F) == MB_OKCANCEL) type = GTK_MESSAGE_QUESTION;
  GtkButtonsType buttons = (r.type & 0x0F) == MB_OKCANCEL ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK;
  GtkWidget* dialog = gtk_message_dialog_new(owner ? owner->Window() : nullptr, GTK_DIALOG_MODAL, type,
                                             buttons, "%s", r.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), r.caption.c_str());
  int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return response == GTK_RESPONSE_OK ? IDOK : IDCANCEL;
}

}  // namespace

void InstallGtkMessageBox() {
  // Setting is the only way to learn the previous handler, so an earlier one is put back.
  MessageBoxHandler previous = SetMessageBoxHandler(ShowGtkMessageBox);
  if (previous) SetMessageBoxHandler(std::move(previous));
}

}  // namespace webhost

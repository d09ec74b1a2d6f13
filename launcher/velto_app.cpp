#include "launcher/velto_app.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include "launcher/client_version.h"
#include "launcher/velto_dlg.h"
#include "platform/single_instance.h"

namespace launcher {

int CVeltoApp::InitInstance(int argc, char** argv) {
  // WebKit has one rendering mode: there is no browser-mode value to set.
  auto instance = platform::SingleInstance::Acquire(kInstanceLockName);
  if (!instance) {
    platform::SingleInstance::NotifyRunning(kInstanceLockName);
    return 0;
  }
  gtk_init(&argc, &argv);

  CVeltoDlg dialog(settings_);
  // A later launcher of this session asks us to come forward.
  struct Watch {
    platform::SingleInstance* instance;
    CVeltoDlg* dialog;
  } watch{&*instance, &dialog};
  guint source = 0;
  if (instance->listen_fd() >= 0) {
    source = g_unix_fd_add(
        instance->listen_fd(), G_IO_IN,
        [](int, GIOCondition, gpointer data) -> gboolean {
          auto* w = static_cast<Watch*>(data);
          if (w->instance->AcceptRequest()) w->dialog->BringForwardIfVisible();
          return G_SOURCE_CONTINUE;
        },
        &watch);
  }
  dialog.DoModal();
  if (source) g_source_remove(source);
  return 0;
}

}  // namespace launcher

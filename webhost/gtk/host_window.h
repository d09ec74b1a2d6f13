#pragma once
// A top-level window of ours in the window table: pages address it by its
// handle (GetParentWindow, GetMainWindow, SendMessage, ShowWindow). The host
// reacts to messages through onMessage; without an answer of its own the
// defaults apply: WM_CLOSE closes the window (its "delete-event" runs),
// WM_SYSCOMMAND with SC_MOVE starts moving it with the mouse, anything else
// gives 0.
//
//   HostWindow* host = HostWindow::Attach(GTK_WINDOW(window));
//   host->onMessage = [](uint32_t msg, intptr_t w, intptr_t) -> std::optional<intptr_t> {
//     if (msg == webhost::WM_HOST_COMMAND) { ...; return 0; }
//     return std::nullopt;
//   };
//   webhost::SetMainWindow(host->Handle());   // the launcher's main window
#include <gtk/gtk.h>

#include <functional>
#include <optional>

#include "webhost/window/window_table.h"

namespace webhost {

class HostWindow : public TableWindow {
 public:
  // Registers the window; the object lives until the window is destroyed.
  static HostWindow* Attach(GtkWindow* window);
  static HostWindow* FromHandle(int32_t handle);
  // The HostWindow of a widget's top-level window, nullptr when none.
  static HostWindow* FromWidget(GtkWidget* widget);

  int32_t Handle() const { return handle_; }
  GtkWindow* Window() const { return window_; }

  std::function<std::optional<intptr_t>(uint32_t msg, intptr_t wParam, intptr_t lParam)> onMessage;

  intptr_t HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) override;
  bool Show(int32_t command) override;
  bool IsZoomed() const override { return maximized_; }
  // Moves the window with the mouse from the pointer's current place.
  void BeginMoveDrag();

 private:
  explicit HostWindow(GtkWindow* window);
  ~HostWindow() override;
  static void OnDestroy(GtkWidget* widget, HostWindow* self);
  static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, HostWindow* self);

  GtkWindow* window_;
  int32_t handle_ = 0;
  bool maximized_ = false;
};

}  // namespace webhost

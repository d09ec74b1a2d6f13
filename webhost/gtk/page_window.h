#pragma once
// PageWindow: a borderless window of a fixed size whose whole face is one
// page in the kit's CHtmlCtrl; every window of the three programs is one.
// Where the size does not fit its monitor's work area, the window is shown
// smaller with its page zoomed (window_fitter.h).
// Built as a dialog template describes it: a placeholder for the page
// (control `placeholderId`) and, when the layout gives it a size, a drag
// strip (control `dragId`, a CMyStatic) laid over the page at 0,0. The
// window is in the window table (HostWindow), so the page's window methods
// reach it. Its modal run is a GMainLoop on the default context (nested when
// another window runs): it ends with EndModal or when the window is
// destroyed.
//
//   webhost::PageWindow window({.title = "系统设置", .width = 462, .height = 312,
//                               .dragId = 1001, .dragWidth = 427, .dragHeight = 40,
//                               .owner = mainWindow, .dialog = true});
//   window.Html().SetMethodTable(table);        // the control, before Create
//   window.onMessage = [](uint32_t msg, intptr_t, intptr_t) -> std::optional<intptr_t> {
//     return std::nullopt;                      // defaults: WM_CLOSE closes
//   };
//   if (!window.Create()) return;
//   window.Navigate(url);
//   window.RunModal();                          // shows it; returns once closed
// To have the page load while the window is built: Html().CreateUnplaced()
// and Navigate(url) before Create.
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webhost/gtk/host_window.h"
#include "webhost/gtk/html_ctrl.h"

namespace webhost {

// How the window first shows.
enum class FirstShow {
  Normal,
  // Minimised until the page has completed: the user never sees it empty.
  // Every completed document of the main frame then shows it normally.
  MinimisedUntilComplete,
  // Minimised; the page (ShowParentWindow) or the user restores it.
  Minimised,
};

struct PageWindowLayout {
  std::string title;                  // empty: none set
  int width = 0, height = 0;          // the window and the page, in pixels
  int placeholderId = 1000;           // the page's placeholder
  int dragId = 0;                     // the drag strip, at 0,0 ...
  int dragWidth = 0, dragHeight = 0;  // ... in this size; none without one
  GtkWindow* owner = nullptr;         // centred on it and above it (dialog)
  // A modal dialog: no taskbar entry, the owner takes no input meanwhile.
  bool dialog = false;
  // The application's main window (webhost::SetMainWindow): message boxes
  // of the bridge services are owned by it.
  bool mainWindow = false;
  FirstShow firstShow = FirstShow::Normal;
};

class PageWindow {
 public:
  using MessageHandler =
      std::function<std::optional<intptr_t>(uint32_t msg, intptr_t wParam, intptr_t lParam)>;

  explicit PageWindow(PageWindowLayout layout);
  ~PageWindow();
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  // The page control: its table, policies and hooks are set before Create.
  CHtmlCtrl& Html() { return *html_; }
  // The window from its template, the page control in place of the
  // placeholder; not shown yet. False when the control could not be made.
  bool Create();
  void Navigate(const std::string& url) { html_->Navigate(url); }
  void SetTitle(const std::string& title);

  // Shows the window as `firstShow` says (once).
  void Show();
  // Shows it and handles events until EndModal or its destruction.
  void RunModal();
  // Ends RunModal once the current event has been handled.
  void EndModal();
  // Destroys the window after the current call (a page's own call: its view
  // must outlive the call); RunModal then returns.
  void CloseLater();

  // A left press on one of the page elements with these ids (the element
  // itself, not a button inside it) moves the window, as a caption would.
  // For the control's current view: call again for a view that replaces it.
  //
  //   window.WatchCaptionPresses({"header", "nav"});
  void WatchCaptionPresses(const std::vector<std::string>& areaIds);

  GtkWindow* Window() const { return window_ ? GTK_WINDOW(window_) : nullptr; }
  HostWindow* Host() const { return host_; }
  int32_t Handle() const;
  bool IsVisible() const { return window_ && gtk_widget_get_visible(window_); }

  // Messages for the window (WM_COMMAND, WM_HOST_COMMAND...); those it
  // leaves get the defaults (WM_CLOSE closes, SC_MOVE drags). Set before
  // Create.
  MessageHandler onMessage;
  // The desktop asks to close the window; true keeps it (the handler acts).
  // Without a handler it is destroyed.
  std::function<bool()> onCloseRequest;
  // The window is gone (destroyed by anyone); the object may be deleted here.
  std::function<void()> onDestroyed;

 private:
  void BuildTemplate();
  static void OnDestroy(GtkWidget* widget, PageWindow* self);
  static void OnCaptionPress(WebKitUserContentManager* content, WebKitJavascriptResult* result,
                             PageWindow* self);

  PageWindowLayout layout_;
  GtkWidget* window_ = nullptr;
  HostWindow* host_ = nullptr;
  std::unique_ptr<CHtmlCtrl> html_;
  GMainLoop* loop_ = nullptr;
  guint closeSource_ = 0;
  bool shown_ = false;
};

}  // namespace webhost

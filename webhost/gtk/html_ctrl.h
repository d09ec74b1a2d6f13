#pragma once
// CHtmlCtrl: the embedded web view of a host window, with the page bridge
// (window.external), page calls and the document-host policies: no context
// menu, no scroll bars, the dialog look (page text not selectable, form
// fields editable), alert/confirm/prompt of the window's own page through the
// host's message box (those of frames and other pages are dropped), messages
// containing " ActiveX " swallowed, new windows opened in the user's default
// browser (web addresses only), no page cache.
//
// The window's own pages are the addresses it navigated to (and those added
// with AddOwnPage), compared whole (IsSamePage): only the main-frame document
// of an own page, as its server served it (IsServedOwnPage), gets
// window.external, and by default only own pages may be
// shown in the main frame. Drops are refused unless the host takes files.
//
// Use from a host window:
//   auto* ctrl = new CHtmlCtrl();                 // the host owns it
//   ctrl->SetMethodTable(table);                  // before Navigate
//   ctrl->onBeforeNavigate = [](const NavigationRequest& r) { return true; };
//   ctrl->SetDrops(Drops::FilesOnly);             // default: Drops::None
//   ctrl->SetShelf("plug-in");                    // default: a new view every time
//   ctrl->onDocumentComplete = [](const std::string& url) { ... };
//   ctrl->SetElementEvents({"header"}, {"ButtonOK"});
//   ctrl->onElementEvent = [](const ElementEvent& e) { ... };
//   if (!ctrl->CreateFromPlaceholder(1000, window)) ...;   // widget named "1000"
//   ctrl->Navigate(url);
// or, to start the page's load before the window is built:
//   ctrl->CreateUnplaced(); ctrl->Navigate(url); ...; ctrl->CreateFromPlaceholder(1000, window);
// The host window should be attached to the window table first
// (HostWindow::Attach) so that the page's window methods reach it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "webhost/bridge/method_table.h"
#include "webhost/bridge/origin.h"
#include "webhost/bridge/page_call.h"
#include "webhost/bridge/served_page.h"
#include "webhost/gtk/drop_gate.h"

namespace webhost {

struct NavigationRequest {
  std::string url;
  std::string localPath;  // decoded path for a file:// address, else empty
  bool newWindow = false;
  bool dropped = false;  // a file the user dropped on the view (never loaded by itself)
};

// What the main frame may show.
enum class MainFrame {
  OwnPagesOnly,  // a load of any other address is stopped before it shows
                 // (a link the user clicked opens in the default browser)
  Any,           // whatever the navigation guard admits (without the bridge)
};

struct ElementEvent {
  std::string id;
  std::string type;  // "mousedown" or "click"
  int screenX = 0, screenY = 0;
  int button = 0;  // DOM button: 0 left, 1 middle, 2 right
};

class CHtmlCtrl {
 public:
  CHtmlCtrl();
  ~CHtmlCtrl();
  CHtmlCtrl(const CHtmlCtrl&) = delete;
  CHtmlCtrl& operator=(const CHtmlCtrl&) = delete;

  // The bridge the trusted page sees; without one, no page gets
  // window.external.
  void SetMethodTable(std::shared_ptr<const MethodTable> table) { table_ = std::move(table); }
  // Element ids whose mouse-down / click events reach onElementEvent.
  void SetElementEvents(std::vector<std::string> mouseDownIds, std::vector<std::string> clickIds);

  // Replaces the widget named std::to_string(nID) inside `parent` (a window
  // or any container) by the web view, at the same place and size. False
  // when there is no such widget; nothing is created then.
  bool CreateFromPlaceholder(int nID, GtkWidget* parent);
  // Replaces the given placeholder; false when it is null or has no parent.
  bool CreateFromPlaceholder(GtkWidget* placeholder);
  // Makes the view before its window, so that a page can start loading
  // (Navigate) while the window is being built; CreateFromPlaceholder then
  // puts this view in the placeholder's place. False when there is a view.
  bool CreateUnplaced();
  // Lets the placed view go (its page and, once no other view shares the
  // context, its web process); an empty stand-in keeps its place, size and
  // name in the window. RestoreView puts a new view there, as the first one
  // was made: the owner adds its user scripts again and navigates. Both
  // false when there is nothing to do.
  //   ctrl->ReleaseView();  ...;  if (ctrl->RestoreView()) { Prepare(ctrl->View()); ctrl->Navigate(url); }
  bool ReleaseView();
  bool RestoreView();
  bool ViewReleased() const { return standIn_ != nullptr; }
  // Sets the view's size request (the host's MoveWindow).
  void MoveWindow(int x, int y, int width, int height);

  // Makes the address an own page of the window (its origin the trusted
  // origin), then loads it.
  void Navigate(const std::string& url);
  const Origin& TrustedOrigin() const { return trustedOrigin_; }
  // Another page of the window that gets the bridge when shown.
  void AddOwnPage(const std::string& url);
  bool IsOwnPage(const std::string& url) const;
  void SetMainFrame(MainFrame policy) { mainFrame_ = policy; }
  // Files only: a dropped file reaches onBeforeNavigate with `dropped` set,
  // anything else dropped reaches onRefusedDrop.
  void SetDrops(Drops policy);
  // Windows of one kind whose pages run in a process of their own (another
  // site): the view is shelved when the window closes (ShelveView, called
  // by the window while it is being destroyed) and the next control of the
  // kind takes it back (view_shelf.h) as it was made: without the user
  // scripts and CORS allow list its owner gave it. Before Create.
  void SetShelf(std::string kind) { shelf_ = std::move(kind); }
  void ShelveView();

  // "OnCallBack"(code) on the page in the process-wide slot.
  bool FireCallBack(int32_t code) { return common::FireCallBack(code); }
  // The document now shown if it has the bridge (for a window's own
  // page-call slot), null otherwise.
  std::shared_ptr<common::PageCaller> CurrentDocument() const { return current_; }

  GtkWidget* Widget() const { return GTK_WIDGET(view_); }
  WebKitWebView* View() const { return view_; }
  // The window-table handle of the host window, 0 when none.
  int32_t ParentWindow() const;

  // Every navigation (page or frame, including file drops): false cancels.
  std::function<bool(const NavigationRequest&)> onBeforeNavigate;
  // A main-frame document has completed loading.
  std::function<void(const std::string& url)> onDocumentComplete;
  std::function<void(const ElementEvent&)> onElementEvent;
  // A request for a new window; default: the user's browser.
  std::function<void(const std::string& url)> onNewWindow;
  // The user's browser could not be started for a page of the view (none
  // is installed); default: a message box says so.
  std::function<void(const std::string& url)> onBrowserFailed;
  // Something other than files was dropped (Drops::FilesOnly).
  std::function<void()> onRefusedDrop;
  // The main frame's document could not be loaded: no answer (no server, no
  // network) or an HTTP error status for one of the window's own pages. Not
  // for loads that were stopped (by another navigation or a policy). With a
  // handler the engine's own error document is not shown.
  std::function<void(const std::string& url, const std::string& reason)> onLoadFailed;
  // With onLoadFailed: a main-frame load that no server has answered within
  // `seconds` (a server that accepts and then says nothing) counts as failed.
  // 0, the default: no limit.
  void SetLoadTimeout(unsigned seconds) { loadTimeoutSeconds_ = seconds; }

  bool scrollBars = false;  // nothing sets it; scroll bars stay off

 private:
  class Endpoint;
  bool Create(GtkWidget* placeholder);
  void MakeView();
  WebKitWebView* TakeOrMakeView();
  void Detach();
  void OnMainFrameLoad(WebKitLoadEvent event);
  void TimeLoad(WebKitLoadEvent event);
  gboolean OnLoadFailed(const char* uri, GError* error);
  gboolean OnResponse(WebKitResponsePolicyDecision* decision);
  void OnDroppedFile(const std::string& uri, const std::string& path);
  static void OnViewDestroyed(GtkWidget* view, gpointer self);
  // The view's signals.
  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, CHtmlCtrl* self);
  static GtkWidget* OnCreateWindow(WebKitWebView* view, WebKitNavigationAction* action, CHtmlCtrl* self);
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, CHtmlCtrl* self);
  static gboolean OnLoadFailedSignal(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error,
                                     CHtmlCtrl* self);

  WebKitWebView* view_ = nullptr;
  GtkWidget* unplaced_ = nullptr;  // our reference while no window holds the view
  Origin trustedOrigin_;
  std::vector<std::string> ownPages_;
  MainFrameResponse lastResponse_;  // what the main frame's document came from
  int refusedStatus_ = 0;           // an own page's HTTP error, until its load has failed
  unsigned loadTimeoutSeconds_ = 0;
  guint loadTimer_ = 0;  // the main frame's load in progress has until then
  MainFrame mainFrame_ = MainFrame::OwnPagesOnly;
  Drops drops_ = Drops::None;
  std::unique_ptr<DropGate> dropGate_;
  std::string lastClickedLink_;  // a link the user clicked, until its load starts
  std::shared_ptr<const MethodTable> table_;
  std::vector<std::string> mouseDownIds_, clickIds_;
  std::shared_ptr<common::PageCaller> current_;
  std::unique_ptr<Endpoint> endpoint_;
  std::string shelf_;
  GtkWidget* standIn_ = nullptr;  // in the released view's place (the container's)
};

}  // namespace webhost

#pragma once
// The main window's page while nobody sees it. Once the window has been
// hidden (in the tray, or minimised) for `delaySeconds` and nothing is in
// progress (the launcher's `busy`, and the page's own answer: a transfer, an
// open dialog, a request such as the update check), the page's view goes,
// the engine's web and network processes with it, and the launcher's
// working set is trimmed (platform/working_set.h).
// What the page would have done meanwhile the launcher does (a game's play
// time goes to the library file) or the page does when it comes back.
//
// Showing the window brings the page back: a new view loads the page, which
// is given what it showed when it went (page_state.js: search text, category,
// scroll place) before its load completes, and the window shows once it has.
// A page that does not complete within a few seconds shows the window anyway.
//
//   HiddenPage hidden(window, {.delaySeconds = HiddenPageDelaySeconds(),
//                              .pageUrl = OwnPageAddress("104"),
//                              .busy = [this] { return settingsWindow_ != nullptr; },
//                              .onRelease = [this] { page_.Register(nullptr); },
//                              .prepareView = [this](WebKitWebView* v) { PrepareOwnPage(v); }});
//   hidden.Watch();                         // after window.Create()
//   if (!hidden.BringBack()) window.Host()->Show(webhost::SW_SHOWNORMAL);
//   html.onDocumentComplete = [&](const std::string&) { hidden.PageCompleted(); };
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "webhost/gtk/page_window.h"

namespace launcher {

// Adds page_state.js (the page's state and whether it is busy) to the
// view's main-frame pages, at document start. For every view of the window.
void AddPageStateScript(WebKitWebView* view);

// A minute, or VELTO_TEST_HIDDEN_SECONDS (the tests' shorter wait).
unsigned HiddenPageDelaySeconds();

class HiddenPage {
 public:
  struct Options {
    unsigned delaySeconds = 60;
    std::string pageUrl;                              // loaded again when the page comes back
    std::function<bool()> busy;                       // the launcher's own work that needs the page
    std::function<void()> onRelease;                  // just before the view goes
    std::function<void(WebKitWebView*)> prepareView;  // a new view's user scripts
  };

  HiddenPage(webhost::PageWindow& window, Options options);
  ~HiddenPage();
  HiddenPage(const HiddenPage&) = delete;
  HiddenPage& operator=(const HiddenPage&) = delete;

  // Follows the window's state from now on (it must exist).
  void Watch();
  // The window is to show: when its page was let go, starts bringing it
  // back and answers true (the window shows once the page has completed,
  // presented with `activationToken`, a second start's, when there is one);
  // false when the page is there and the caller shows the window itself.
  bool BringBack(const std::string& activationToken = {});
  // The view's main-frame document completed.
  void PageCompleted();
  bool Released() const { return state_ == State::Released; }

 private:
  // Starting: until the page first completed (the window is minimised until
  // then, which is no hiding).
  enum class State { Starting, Shown, Waiting, Asking, Released, Returning };
  void OnWindowChanged();
  bool WindowHidden() const;
  void StartWaiting();
  void StopTimer(guint& source);
  void AskPage();
  void OnPageAnswer(WebKitWebView* view, GAsyncResult* result);
  void Release(const std::string& savedState);
  void ShowWindow();

  webhost::PageWindow& window_;
  Options options_;
  State state_ = State::Starting;
  guint waitSource_ = 0;
  guint showAnywaySource_ = 0;
  guint trimSource_ = 0;
  GCancellable* asking_ = nullptr;
  std::string savedState_;                     // the page's own JSON
  std::string activationToken_;                // presents the window once its page is back
  WebKitUserScript* restoreScript_ = nullptr;  // until the page has come back
};

}  // namespace launcher

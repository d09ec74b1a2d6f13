#define G_LOG_DOMAIN "Velto"

#include "launcher/hidden_page.h"

#include <malloc.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "common/test_hooks.h"
#include "platform/working_set.h"
#include "webhost/gtk/view_shelf.h"
#include "webhost/gtk/web_context.h"

namespace launcher {
namespace {

// A page that has not completed by then still gets its window back.
constexpr unsigned kShowAnywaySeconds = 10;
// The engine frees the view's memory over the seconds after it went (its
// collector runs a few seconds later and goes through much of its code): the
// launcher's working set is trimmed once that is over, or after the hidden
// window's own wait when that is shorter (the tests' short one).
constexpr unsigned kTrimSeconds = 20;

constexpr const char* kAskPage =
    "(function () { return typeof VeltoPageState === 'function' ? VeltoPageState() : null; })()";

// What is left once the engine has freed the view: the launcher's own
// memory, and the engine's and toolkit's code and read-only data that
// nothing uses until the window shows again (mapped again from the page
// cache then).
void TrimHiddenLauncher() {
  const auto trimmed = platform::TrimWorkingSet();
  if (!trimmed) {
    g_message("the hidden launcher keeps its working set: %s", trimmed.reason().c_str());
    return;
  }
  if (!trimmed.value().firstFailure.empty())
    g_message("the hidden launcher keeps some of its working set: %s", trimmed.value().firstFailure.c_str());
  g_debug("the hidden launcher let go of %zu KiB of file pages in %zu mappings (%zu changed meanwhile, kept)",
          trimmed.value().droppedKb, trimmed.value().ranges, trimmed.value().changedRanges);
}

}  // namespace

void AddPageStateScript(WebKitWebView* view) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GBytes) bytes = g_resources_lookup_data("/res/JS/230", G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
  if (!bytes) {
    g_warning("the page state script is missing: %s", error ? error->message : "");
    return;
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  const std::string source(data ? data : "", size);
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
}

unsigned HiddenPageDelaySeconds() {
  if (const auto text = common::test_hooks::HiddenSeconds()) {
    unsigned seconds = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), seconds);
    if (error == std::errc() && end == text->data() + text->size()) return seconds;
    g_warning("VELTO_TEST_HIDDEN_SECONDS is no number of seconds: %s", text->c_str());
  }
  return 60;
}

HiddenPage::HiddenPage(webhost::PageWindow& window, Options options)
    : window_(window), options_(std::move(options)) {}

HiddenPage::~HiddenPage() {
  StopTimer(waitSource_);
  StopTimer(showAnywaySource_);
  StopTimer(trimSource_);
  if (asking_) {
    g_cancellable_cancel(asking_);
    g_clear_object(&asking_);
  }
  if (restoreScript_) webkit_user_script_unref(restoreScript_);
  if (GtkWindow* window = window_.Window()) g_signal_handlers_disconnect_by_data(window, this);
}

void HiddenPage::Watch() {
  GtkWindow* window = window_.Window();
  if (!window) return;
  auto changed = G_CALLBACK(+[](GtkWidget*, HiddenPage* self) { self->OnWindowChanged(); });
  g_signal_connect_after(window, "map", changed, this);
  g_signal_connect_after(window, "unmap", changed, this);
  g_signal_connect_after(window, "window-state-event",
                         G_CALLBACK(+[](GtkWidget*, GdkEventWindowState*, HiddenPage* self) -> gboolean {
                           self->OnWindowChanged();
                           return FALSE;
                         }),
                         this);
}

bool HiddenPage::WindowHidden() const {
  GtkWindow* window = window_.Window();
  if (!window || !gtk_widget_get_visible(GTK_WIDGET(window))) return true;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED);
}

void HiddenPage::OnWindowChanged() {
  const bool hidden = WindowHidden();
  switch (state_) {
    case State::Starting: break;
    case State::Shown:
      if (hidden) StartWaiting();
      break;
    case State::Waiting:
    case State::Asking:
      if (hidden) break;
      // Seen again before the page went: it stays.
      StopTimer(waitSource_);
      if (asking_) g_cancellable_cancel(asking_);
      state_ = State::Shown;
      break;
    case State::Released:
      // Restored by the desktop itself (the taskbar of a minimised window):
      // minimised again at once, rather than showing an empty window, until
      // the page is back.
      if (hidden) break;
      gtk_window_iconify(window_.Window());
      BringBack();
      break;
    case State::Returning: break;
  }
}

void HiddenPage::StartWaiting() {
  StopTimer(waitSource_);
  state_ = State::Waiting;
  waitSource_ = g_timeout_add_seconds(
      options_.delaySeconds,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<HiddenPage*>(data);
        self->waitSource_ = 0;
        self->AskPage();
        return G_SOURCE_REMOVE;
      },
      this);
}

void HiddenPage::StopTimer(guint& source) {
  if (source) g_source_remove(source);
  source = 0;
}

void HiddenPage::AskPage() {
  if (options_.busy && options_.busy()) {
    g_debug("the hidden window's page stays: the launcher is busy");
    StartWaiting();
    return;
  }
  WebKitWebView* view = window_.Html().View();
  if (!view) return;
  state_ = State::Asking;
  g_clear_object(&asking_);
  asking_ = g_cancellable_new();
  webkit_web_view_evaluate_javascript(
      view, kAskPage, -1, nullptr, nullptr, asking_,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        // A cancelled question may come after its HiddenPage is gone.
        g_autoptr(GCancellable) asking = static_cast<GCancellable*>(data);
        if (g_cancellable_is_cancelled(asking)) {
          g_autoptr(JSCValue) ignored =
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          return;
        }
        auto* self = static_cast<HiddenPage*>(g_object_get_data(G_OBJECT(asking), "hidden-page"));
        self->OnPageAnswer(WEBKIT_WEB_VIEW(source), result);
      },
      g_object_ref(asking_));
  g_object_set_data(G_OBJECT(asking_), "hidden-page", this);
}

void HiddenPage::OnPageAnswer(WebKitWebView* view, GAsyncResult* result) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(JSCValue) answer = webkit_web_view_evaluate_javascript_finish(view, result, &error);
  if (state_ != State::Asking) return;
  std::string saved;
  if (answer && jsc_value_is_object(answer)) {
    g_autoptr(JSCValue) busy = jsc_value_object_get_property(answer, "busy");
    if (busy && jsc_value_to_boolean(busy)) {
      g_debug("the hidden window's page stays: it is busy");
      StartWaiting();
      return;
    }
    g_autoptr(JSCValue) state = jsc_value_object_get_property(answer, "state");
    if (state && jsc_value_is_object(state)) {
      g_autofree char* json = jsc_value_to_json(state, 0);
      if (json) saved = json;
    }
  } else if (error) {
    g_message("the hidden window's page did not tell its state (%s); it comes back as it starts",
              error->message);
  }
  Release(saved);
}

void HiddenPage::Release(const std::string& savedState) {
  webhost::CHtmlCtrl& html = window_.Html();
  const char* uri = html.View() ? webkit_web_view_get_uri(html.View()) : nullptr;
  if (uri && html.IsOwnPage(uri)) options_.pageUrl = uri;
  savedState_ = savedState;
  if (options_.onRelease) options_.onRelease();
  if (!html.ReleaseView()) {
    state_ = State::Shown;
    return;
  }
  state_ = State::Released;
  webhost::ClearViewShelf();
  webhost::ReleaseSharedWebContext();
  malloc_trim(0);
  StopTimer(trimSource_);
  trimSource_ = g_timeout_add_seconds(
      std::clamp(options_.delaySeconds, 1u, kTrimSeconds),
      +[](gpointer data) -> gboolean {
        static_cast<HiddenPage*>(data)->trimSource_ = 0;
        TrimHiddenLauncher();
        return G_SOURCE_REMOVE;
      },
      this);
  g_message("the window has been hidden for %u s: its page and web processes are let go",
            options_.delaySeconds);
}

bool HiddenPage::BringBack(const std::string& activationToken) {
  if (state_ != State::Returning && state_ != State::Released) return false;
  if (!activationToken.empty()) activationToken_ = activationToken;
  if (state_ == State::Returning) return true;
  webhost::CHtmlCtrl& html = window_.Html();
  if (!html.RestoreView()) {
    g_warning("the window's page could not be made again");
    state_ = State::Shown;
    activationToken_.clear();
    return false;
  }
  state_ = State::Returning;
  StopTimer(trimSource_);
  WebKitWebView* view = html.View();
  if (options_.prepareView) options_.prepareView(view);
  if (!savedState_.empty()) {
    // After the page's own load handlers: the lists are filled by then.
    const std::string source =
        "if (typeof VeltoRestorePageState === 'function') VeltoRestorePageState(" + savedState_ + ");";
    restoreScript_ = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), restoreScript_);
  }
  html.Navigate(options_.pageUrl);
  showAnywaySource_ = g_timeout_add_seconds(
      kShowAnywaySeconds,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<HiddenPage*>(data);
        self->showAnywaySource_ = 0;
        g_message("the window's page did not come back within %u s: the window shows", kShowAnywaySeconds);
        self->PageCompleted();
        return G_SOURCE_REMOVE;
      },
      this);
  g_message("the window's page comes back");
  return true;
}

void HiddenPage::PageCompleted() {
  if (state_ == State::Starting) {
    state_ = State::Shown;
    OnWindowChanged();
    return;
  }
  if (state_ != State::Returning) return;
  StopTimer(showAnywaySource_);
  state_ = State::Shown;
  if (restoreScript_) {
    // Later loads of the view start afresh.
    if (WebKitWebView* view = window_.Html().View())
      webkit_user_content_manager_remove_script(webkit_web_view_get_user_content_manager(view),
                                                restoreScript_);
    webkit_user_script_unref(std::exchange(restoreScript_, nullptr));
  }
  savedState_.clear();
  ShowWindow();
}

void HiddenPage::ShowWindow() {
  GtkWindow* window = window_.Window();
  if (!window) return;
  if (webhost::HostWindow* host = window_.Host()) host->Show(webhost::SW_SHOWNORMAL);
  // Set on the shown window, as for a window that kept its page: showing
  // it does not keep a startup id set while it was hidden.
  if (!activationToken_.empty())
    gtk_window_set_startup_id(window, std::exchange(activationToken_, {}).c_str());
  gtk_window_present(window);
  // Hidden again before the page came back: wait anew.
  OnWindowChanged();
}

}  // namespace launcher

#define G_LOG_DOMAIN "Velto-Web"

#include "webhost/gtk/load_error_page.h"

#include <memory>
#include <utility>

#include "webhost/bridge/error_page_command.h"
#include "webhost/bridge/page_address.h"
#include "webhost/window/window_table.h"

namespace webhost {
namespace {

struct ErrorPageState {
  std::string errorPage;
  std::string failed;     // the address to load again
  bool admitted = false;  // the window's own load of the error page is on its way
};

// After the policy decision that asked for it has been answered: a load
// started from inside the engine's decision would race the one refused.
void LoadLater(WebKitWebView* view, const std::string& url) {
  struct Load {
    WebKitWebView* view;
    std::string url;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        auto* load = static_cast<Load*>(data);
        // Not once the window has gone (a shelved view has no window).
        if (GTK_IS_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(load->view))))
          webkit_web_view_load_uri(load->view, load->url.c_str());
        return G_SOURCE_REMOVE;
      },
      new Load{WEBKIT_WEB_VIEW(g_object_ref(view)), url},
      +[](gpointer data) {
        auto* load = static_cast<Load*>(data);
        g_object_unref(load->view);
        delete load;
      });
}

bool ShowsErrorPage(WebKitWebView* view, const std::string& errorPage) {
  const char* current = view ? webkit_web_view_get_uri(view) : nullptr;
  return current && IsSamePage(current, errorPage);
}

}  // namespace

void ShowErrorPageOnLoadFailure(PageWindow& window, std::string errorPage) {
  auto state = std::make_shared<ErrorPageState>();
  state->errorPage = std::move(errorPage);
  CHtmlCtrl& html = window.Html();

  html.onLoadFailed = [&window, state](const std::string& url, const std::string&) {
    WebKitWebView* view = window.Html().View();
    // The error page itself never fails into itself.
    if (!view || IsSamePage(url, state->errorPage)) return;
    state->failed = url;
    state->admitted = true;
    webkit_web_view_load_uri(view, state->errorPage.c_str());
    if (HostWindow* host = window.Host()) host->Show(SW_SHOWNORMAL);
    // Escape and Enter reach the page without a click first.
    gtk_widget_grab_focus(GTK_WIDGET(view));
  };

  html.onBeforeNavigate = [&window, state,
                           then = std::move(html.onBeforeNavigate)](const NavigationRequest& r) {
    if (r.dropped || !IsSamePage(r.url, state->errorPage)) return then ? then(r) : true;
    WebKitWebView* view = window.Html().View();
    const ErrorPageCommand command = ShowsErrorPage(view, state->errorPage)
                                         ? ErrorPageCommandOf(r.url, state->errorPage)
                                         : ErrorPageCommand::None;
    switch (command) {
      case ErrorPageCommand::Retry:
        if (view && !state->failed.empty()) LoadLater(view, state->failed);
        return false;
      case ErrorPageCommand::Close: window.CloseLater(); return false;
      case ErrorPageCommand::None: break;
    }
    if (!std::exchange(state->admitted, false)) {
      g_message("error page not shown: only its window loads it");
      return false;
    }
    return then ? then(r) : true;
  };
}

}  // namespace webhost

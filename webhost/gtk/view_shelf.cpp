#define G_LOG_DOMAIN "Velto-Web"

#include "webhost/gtk/view_shelf.h"

#include <gtk/gtk.h>

#include <map>

namespace webhost {

namespace {

struct Shelved {
  WebKitWebView* view = nullptr;
  guint timer = 0;
  gulong endedHandler = 0;
  bool ended = false;  // its web process has ended: never taken back
};

std::map<std::string, Shelved>& Shelf() {
  static auto* shelf = new std::map<std::string, Shelved>();
  return *shelf;
}

// Takes the view off the shelf, its timer and handler gone; the reference
// is the caller's.
WebKitWebView* Unshelve(std::map<std::string, Shelved>::iterator it) {
  Shelved s = it->second;
  Shelf().erase(it);
  if (s.timer) g_source_remove(s.timer);
  g_signal_handler_disconnect(s.view, s.endedHandler);
  return s.view;
}

void LetGoOf(const std::string& kind) {
  auto it = Shelf().find(kind);
  if (it == Shelf().end()) return;
  WebKitWebView* view = Unshelve(it);
  gtk_widget_destroy(GTK_WIDGET(view));
  g_object_unref(view);
}

void OnProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
  const std::string& kind = *static_cast<std::string*>(data);
  auto it = Shelf().find(kind);
  if (it == Shelf().end() || it->second.view != view) return;
  g_message("a shelved %s view lost its web process", kind.c_str());
  it->second.ended = true;
}

}  // namespace

void ShelveView(const std::string& kind, WebKitWebView* view) {
  LetGoOf(kind);
  Shelved s;
  s.view = WEBKIT_WEB_VIEW(g_object_ref_sink(view));
  // The empty page ends whatever the last one still did (timers, loads).
  webkit_web_view_stop_loading(view);
  webkit_web_view_load_uri(view, "about:blank");
  auto* key = new std::string(kind);
  s.timer = g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, kShelvedViewSeconds,
      +[](gpointer data) -> gboolean {
        auto* k = static_cast<std::string*>(data);
        auto it = Shelf().find(*k);
        if (it == Shelf().end()) return G_SOURCE_REMOVE;
        it->second.timer = 0;
        LetGoOf(*k);
        return G_SOURCE_REMOVE;
      },
      key, +[](gpointer data) { delete static_cast<std::string*>(data); });
  s.endedHandler = g_signal_connect_data(
      view, "web-process-terminated", G_CALLBACK(OnProcessEnded), new std::string(kind),
      +[](gpointer data, GClosure*) { delete static_cast<std::string*>(data); }, GConnectFlags(0));
  Shelf()[kind] = s;
}

WebKitWebView* TakeShelvedView(const std::string& kind) {
  auto it = Shelf().find(kind);
  if (it == Shelf().end()) return nullptr;
  if (it->second.ended || webkit_web_view_is_loading(it->second.view)) {
    // A new view rather than one without a process or mid-load (closed
    // and reopened at once).
    LetGoOf(kind);
    return nullptr;
  }
  return Unshelve(it);
}

void ClearViewShelf() {
  while (!Shelf().empty()) LetGoOf(Shelf().begin()->first);
}

}  // namespace webhost

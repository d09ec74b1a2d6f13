/*
 * Carries out a real mouse drag: a small GTK window offers the data, and xdotool, run as a child
 * process, presses, moves and releases the pointer. The default main loop has to keep turning
 * throughout, because GTK handles the drag messages and the request for the data from it.
 */
#include "tests/support/drag_source.h"

#include <gtk/gtk.h>

#include <chrono>

namespace testing_support {
namespace {

using namespace std::chrono_literals;

// Gives no sign of whether the condition was met or the limit ran out. A condition that is always
// false makes it a fixed pause during which events are still handled, unlike a plain sleep.
template <typename Pred>
void SpinUntil(Pred done, std::chrono::milliseconds limit = 30s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < end)
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
}

// `info` is the offer's index, set when the targets were registered. The 8 is the unit size in
// bits, so the length counts bytes.
void GiveData(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint info, guint,
              const std::vector<DragOffer>* offers) {
  if (info >= offers->size()) return;
  const std::string& bytes = (*offers)[info].second;
  gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                         reinterpret_cast<const guchar*>(bytes.data()), static_cast<gint>(bytes.size()));
}

}  // namespace

void DragOnto(const std::vector<DragOffer>& offers, int x, int y) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 80, 80);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget* source = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), source);
  std::vector<GtkTargetEntry> targets;
  for (size_t i = 0; i < offers.size(); ++i)
    targets.push_back({const_cast<char*>(offers[i].first.c_str()), 0, static_cast<guint>(i)});
  gtk_drag_source_set(source, GDK_BUTTON1_MASK, targets.data(), static_cast<gint>(targets.size()),
                      static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_LINK));
  // The handler gets a pointer to the caller's vector, not a copy. It stays valid because the
  // window is destroyed before this function returns.
  g_signal_connect(source, "drag-data-get", G_CALLBACK(GiveData),
                   const_cast<std::vector<DragOffer>*>(&offers));
  gtk_widget_show_all(window);
  SpinUntil([&] { return gtk_widget_get_mapped(window); });
  SpinUntil([] { return false; }, 300ms);
  int wx = 0, wy = 0;
  // A window manager may not honour the requested position, so the real origin is read once the
  // window is mapped and has had time to settle. Adding 40 hits the middle of the 80 by 80 window.
  gdk_window_get_origin(gtk_widget_get_window(window), &wx, &wy);
  const std::string from = std::to_string(wx + 40) + " " + std::to_string(wy + 40);
  const std::string to = std::to_string(x) + " " + std::to_string(y);
  GPid pid = 0;
  gchar* argv[] = {const_cast<gchar*>("sh"), const_cast<gchar*>("-c"), nullptr, nullptr};
  // Generous pauses: each side answers the other's drag messages from its
  // main loop, on a machine that may be busy.
  const std::string script = "xdotool mousemove " + from +
                             " mousedown 1 sleep 0.5 mousemove_relative 10 10 sleep 0.5 "
                             "mousemove " +
                             to +
                             " sleep 1 mousemove_relative 5 5 sleep 1 mousemove_relative 5 5 "
                             "sleep 1.5 mouseup 1";
  argv[2] = const_cast<gchar*>(script.c_str());
  bool ended = false;
  // The child watch below needs a child that GLib has not reaped itself.
  if (g_spawn_async(nullptr, argv, nullptr,
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                    nullptr, &pid, nullptr)) {
    g_child_watch_add(
        pid, +[](GPid, gint, gpointer flag) { *static_cast<bool*>(flag) = true; }, &ended);
    SpinUntil([&] { return ended; });
  }
  // The drop may still be in progress after xdotool exits, so the source window stays alive a
  // little longer to deliver its data.
  SpinUntil([] { return false; }, 500ms);
  gtk_widget_destroy(window);
}

void DragFileOnto(const std::string& path, int x, int y) {
  g_autofree gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  DragOnto({{"text/uri-list", std::string(uri) + "\r\n"}}, x, y);
}

}  // namespace testing_support

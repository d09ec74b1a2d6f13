// Takes over drag and drop on a GTK widget so that the engine behind it sees none of it. While
// dragging, the policy alone decides whether the pointer shows a possible drop. On release the
// file list is requested from the source, arrives in a later signal, and either its first local
// file goes to onFile or the drop is refused.
#define G_LOG_DOMAIN "Velto-Web"

#include "webhost/gtk/drop_gate.h"

namespace webhost {
namespace {

GdkAtom UriListAtom() { return gdk_atom_intern_static_string("text/uri-list"); }

// Atoms are interned, so equal names are the same pointer and g_list_find can compare them
// directly.
bool Offers(GdkDragContext* context, GdkAtom target) {
  return g_list_find(gdk_drag_context_list_targets(context), target) != nullptr;
}

}  // namespace

// All or nothing: one entry that is not a local file empties the whole result, so two files and a
// web link give no paths. Otherwise paths[i] belongs to uris[i]. Escapes are decoded, and a path
// need not be UTF-8.
std::vector<std::string> LocalFilesOfUriList(const std::vector<std::string>& uris) {
  std::vector<std::string> paths;
  for (const auto& uri : uris) {
    if (g_ascii_strncasecmp(uri.c_str(), "file:", 5) != 0) return {};
    g_autofree gchar* host = nullptr;
    g_autofree gchar* path = g_filename_from_uri(uri.c_str(), &host, nullptr);
    if (!path || (host && *host && g_ascii_strcasecmp(host, "localhost") != 0)) return {};
    paths.emplace_back(path);
  }
  return paths;
}

DropGate::DropGate(GtkWidget* view) : view_(view) {
  // Connected before the engine's own class handlers run (all four signals
  // run last), and each handler ends the emission: the engine sees no drag.
  g_signal_connect(view_, "drag-motion", G_CALLBACK(OnMotion), this);
  g_signal_connect(view_, "drag-leave", G_CALLBACK(OnLeave), this);
  g_signal_connect(view_, "drag-drop", G_CALLBACK(OnDrop), this);
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(OnData), this);
  // Sets view_ to null when the widget is finalized first, which the destructor checks before it
  // disconnects anything.
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

DropGate::~DropGate() {
  if (!view_) return;
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

gboolean DropGate::OnMotion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, DropGate* self) {
  if (self->policy == Drops::None) {
    // Action 0 tells the source that a drop is not possible here; returning TRUE still ends the
    // emission.
    gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
    return TRUE;
  }
  // Whatever is offered is taken, and judged when it is dropped: the user
  // then hears why a link or a text is no game.
  GdkDragAction actions = gdk_drag_context_get_actions(context);
  GdkDragAction action =
      (actions & GDK_ACTION_COPY) ? GDK_ACTION_COPY : gdk_drag_context_get_suggested_action(context);
  gdk_drag_status(context, action, time);
  return TRUE;
}

void DropGate::OnLeave(GtkWidget* view, GdkDragContext*, guint, DropGate*) {
  // This signal has no return value that could end the emission, so it is stopped by name.
  g_signal_stop_emission_by_name(view, "drag-leave");
}

gboolean DropGate::OnDrop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, DropGate* self) {
  if (self->policy == Drops::None) {
    gtk_drag_finish(context, FALSE, FALSE, time);
    g_message("drop refused: this window takes no drops");
    return TRUE;
  }
  if (!Offers(context, UriListAtom())) {
    self->Refuse(context, time, "no file list offered");
    return TRUE;
  }
  // Only asks for the data; OnData receives it later and then finishes the drag, so it is not
  // finished here.
  gtk_drag_get_data(view, context, UriListAtom(), time);
  return TRUE;
}

void DropGate::OnData(GtkWidget* view, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                      guint time, DropGate* self) {
  g_signal_stop_emission_by_name(view, "drag-data-received");
  // Checked again because the policy may have changed since OnDrop asked for the data.
  if (self->policy == Drops::None) {
    gtk_drag_finish(context, FALSE, FALSE, time);
    return;
  }
  std::vector<std::string> uris;
  // Data of another type leaves `uris` empty and is refused below as an empty file list.
  if (gtk_selection_data_get_data_type(data) == UriListAtom()) {
    g_auto(GStrv) list = gtk_selection_data_get_uris(data);
    for (gchar** u = list; u && *u; ++u) uris.emplace_back(*u);
  }
  std::vector<std::string> paths = LocalFilesOfUriList(uris);
  if (paths.empty()) {
    self->Refuse(context, time, uris.empty() ? "an empty file list" : "an address that is not a local file");
    return;
  }
  // Finished before onFile runs, so the source need not wait for it; the second FALSE tells the
  // source not to delete its data.
  gtk_drag_finish(context, TRUE, FALSE, time);
  // As a dropped file always did: the first one counts.
  if (self->onFile) self->onFile(uris.front(), paths.front());
}

// Ends the drag as failed, then tells the owner. Drops turned away by the None policy do not come
// through here, so onRefused stays silent for them.
void DropGate::Refuse(GdkDragContext* context, guint time, const char* what) {
  gtk_drag_finish(context, FALSE, FALSE, time);
  g_message("drop refused: %s", what);
  if (onRefused) onRefused();
}

}  // namespace webhost

#pragma once
// The gate in front of a web view's drop target. The engine answers a drop
// by loading what was dropped: a "javascript:" address runs in the page shown,
// without any navigation request that a guard could refuse. So the engine
// never sees a drag: the gate takes the view's drag-destination signals
// first and hands on only a list of local file addresses.
//
//   DropGate gate(view);                          // before anything is shown
//   gate.policy = Drops::FilesOnly;               // default: Drops::None
//   gate.onFile = [](const std::string& uri, const std::string& path) { ... };
//   gate.onRefused = [] { ... };                  // something else was dropped
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace webhost {

enum class Drops {
  None,       // nothing can be dropped (the pointer shows it while dragging)
  FilesOnly,  // a drop of file addresses only; anything else is refused
};

// The local paths of a text/uri-list, or nothing when any entry is not a
// file address of this machine (no host, or "localhost").
std::vector<std::string> LocalFilesOfUriList(const std::vector<std::string>& uris);

class DropGate {
 public:
  explicit DropGate(GtkWidget* view);
  ~DropGate();
  DropGate(const DropGate&) = delete;
  DropGate& operator=(const DropGate&) = delete;

  Drops policy = Drops::None;
  // The first file of an accepted drop (its address and its local path).
  std::function<void(const std::string& uri, const std::string& path)> onFile;
  // A drop that was refused under Drops::FilesOnly.
  std::function<void()> onRefused;

 private:
  static gboolean OnMotion(GtkWidget*, GdkDragContext*, gint, gint, guint, DropGate*);
  static void OnLeave(GtkWidget*, GdkDragContext*, guint, DropGate*);
  static gboolean OnDrop(GtkWidget*, GdkDragContext*, gint, gint, guint, DropGate*);
  static void OnData(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint, DropGate*);
  void Refuse(GdkDragContext* context, guint time, const char* what);

  GtkWidget* view_;
};

}  // namespace webhost

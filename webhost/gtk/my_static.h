#pragma once
// CMyStatic: a drag area. A left button press on it starts moving its
// top-level window with the mouse, as when the window's caption is pressed;
// a click without movement leaves the window where it is.
#include <gtk/gtk.h>

namespace webhost {

class CMyStatic {
 public:
  // Makes the widget named std::to_string(nID) inside `parent` a drag area.
  // The widget needs its own input window: use a GtkEventBox placeholder
  // (other widgets get button-press events enabled, which is enough for
  // widgets that have a GdkWindow). False when there is no such widget.
  static bool SubclassDlgItem(int nID, GtkWidget* parent);
  static void Attach(GtkWidget* area);
};

}  // namespace webhost

/*
 * Looks a widget up by name with a recursive walk that ends at the first match.
 */
#include "webhost/gtk/find_widget.h"

namespace webhost {

GtkWidget* FindNamedWidget(GtkWidget* root, const std::string& name) {
  if (!root) return nullptr;
  if (name == gtk_widget_get_name(root)) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  // The list is ours to free, its widgets are not.
  g_autoptr(GList) children = gtk_container_get_children(GTK_CONTAINER(root));
  GtkWidget* found = nullptr;
  for (GList* c = children; c && !found; c = c->next) found = FindNamedWidget(GTK_WIDGET(c->data), name);
  return found;
}

}  // namespace webhost

#pragma once
// Dialog items: the widget of a host window that stands for control nID is
// the descendant whose widget name is the decimal text of nID.
#include <gtk/gtk.h>

#include <string>

namespace webhost {

// The first widget in `root` (root included) named `name`, depth first.
GtkWidget* FindNamedWidget(GtkWidget* root, const std::string& name);

}  // namespace webhost

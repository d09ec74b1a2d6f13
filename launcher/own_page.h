#pragma once
// The launcher's own pages (main and settings) in a borderless window: the
// address of a page resource, and the window's layout with the web control
// over its whole face and room for areas laid over it (drag strips).
#include <gtk/gtk.h>

#include <string>

#include "webhost/gtk/html_ctrl.h"

namespace launcher {

// "res://" + the program file's full path + "/" + name, the path %-escaped
// where an address needs it (spaces, "#", "?"); UTF-8 stays as it is.
std::string OwnPageAddress(const std::string& name);

// Makes the empty `window` an undecorated, fixed width x height window that
// shows `ctrl`'s view; returns the overlay holding the view, for areas laid
// above the page, or nullptr when the control could not be created.
GtkWidget* HostPage(GtkWindow* window, webhost::CHtmlCtrl& ctrl, int width, int height);

// Tells the page its language (window.VeltoLanguage, at document start)
// when the texts are not Chinese; the pages' text table does the rest.
void ApplyPageLanguage(WebKitWebView* view);

// Test hook, off unless VELTO_TEST_SCRIPT names a script file: that script
// is added to the view's pages (main frame, at document end). The display
// tests drive the real pages with it.
void ApplyTestHook(WebKitWebView* view);

}  // namespace launcher

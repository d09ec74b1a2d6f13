#pragma once
// The launcher's own pages (main and settings): the address of a page
// resource, and what their view gets beyond the kit's PageWindow.
//
//   webhost::PageWindow window(layout);
//   if (!window.Create()) return;
//   launcher::PrepareOwnPage(window.Html().View());
//   window.Navigate(launcher::OwnPageAddress("103"));
#include <webkit2/webkit2.h>

#include <string>

namespace launcher {

// "res://" + the program file's full path + "/" + name, the path %-escaped
// where an address needs it (spaces, "#", "?"); UTF-8 stays as it is.
std::string OwnPageAddress(const std::string& name);

// The site settings of the launcher's pages (page_sites.h) and the test
// hook below, before the view's first load.
void PrepareOwnPage(WebKitWebView* view);

// Tells the page its language (window.VeltoLanguage, at document start)
// when the texts are not Chinese; the pages' text table does the rest.
void ApplyPageLanguage(WebKitWebView* view);

// Test hook, off unless VELTO_TEST_SCRIPT names a script file: that script
// is added to the view's pages (main frame, at document end). The display
// tests drive the real pages with it.
void ApplyTestHook(WebKitWebView* view);

}  // namespace launcher

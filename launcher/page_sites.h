#pragma once
// What the launcher's own pages need to know of the outside sites at run
// time: the tools server's address (which the environment may override for
// development and tests), and the one cross-origin read the main page makes,
// the update check.
#include <webkit2/webkit2.h>

#include <string>

namespace launcher {

// The script that defines window.VeltoSites before the pages' own scripts
// (every frame: the ad frame reads the ad server's host from it).
std::string SitesScript();
// "scheme://host/*": the allow-list pattern for the tools server. WebKit
// matches these patterns without the port.
std::string ToolsServerCorsPattern();

// Adds the sites script (all frames, document start) and allows the page to
// read the update check's answer from the tools server.
void ApplySiteSettings(WebKitWebView* view);

}  // namespace launcher

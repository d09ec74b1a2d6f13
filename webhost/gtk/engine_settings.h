#pragma once
// How the kit sets up the web engine for the programs' own windows: local
// pages of a few hundred kilobytes that never scroll a document, animate
// little and never go back. What is chosen here was measured with the start
// benchmark (bench/start.sh) against a bare web view of default settings.
//
//   webhost::LeaveOpenGlToWebProcesses();    // first in main, before gtk_init
//   ...
//   WebKitWebContext* ctx = webkit_web_context_new();
//   webhost::ApplyEngineSettings(ctx);
//   ...
//   webhost::ApplyViewSettings(webkit_web_view_get_settings(view));
#include <webkit2/webkit2.h>

namespace webhost {

// Keeps this process (the program's windows) from loading an OpenGL driver:
// pages are drawn by the web processes on the CPU, and the windows show
// their frames with cairo, so the driver that GTK's and the engine's probes
// would load (with a software driver, LLVM: some 25 MB) does nothing here.
// Web processes still load theirs. Changes the environment (GDK_GL stays
// set; the programs we start get the user's own, platform/own_environment.h):
// call before gtk_init and before any thread is started.
void LeaveOpenGlToWebProcesses();

// The context: a document browser's cache (a page's resources are kept
// while memory allows; no view keeps pages for going back).
void ApplyEngineSettings(WebKitWebContext* context);

// Each view: drawn without accelerated compositing (no GPU work for pages
// that are mostly still; the compositor's buffers are the largest part of a
// web process at idle).
void ApplyViewSettings(WebKitSettings* settings);

}  // namespace webhost

#pragma once
// How the kit sets up the web engine for the programs' own windows: local
// pages of a few hundred kilobytes that never scroll a document, animate
// little and never go back. What is chosen here was measured with the start
// benchmark (bench/start.sh) against a bare web view of default settings.
//
//   WebKitWebContext* ctx = webkit_web_context_new();
//   webhost::ApplyEngineSettings(ctx);
//   ...
//   webhost::ApplyViewSettings(webkit_web_view_get_settings(view));
#include <webkit2/webkit2.h>

namespace webhost {

// The context: a document viewer's cache (no page or resource caches).
void ApplyEngineSettings(WebKitWebContext* context);

// Each view: drawn without accelerated compositing (no GPU work for pages
// that are mostly still; the compositor's buffers are the largest part of a
// web process at idle).
void ApplyViewSettings(WebKitSettings* settings);

}  // namespace webhost

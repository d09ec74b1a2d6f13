#pragma once
// A closed window's web view, kept for a while for the next window of the
// same kind. A page of another site runs in a web process of its own, which
// a new view starts afresh and which ends with its last view; the engine
// keeps a little of every such process in this process for good. A window
// reopened within the keeping time takes the shelved view back: it shows
// sooner and costs nothing more. After that time the view (and its process)
// is let go.
//
// A shelved view is out of every window, has no signal handlers of a
// control, and shows an empty page: nothing of the page it showed runs on.
//
//   ShelveView("plug-in", view);                 // takes a reference of its own
//   if (WebKitWebView* view = TakeShelvedView("plug-in")) {
//     gtk_container_add(container, GTK_WIDGET(view));
//     g_object_unref(view);                      // the caller got a full reference
//   }
#include <webkit2/webkit2.h>

#include <string>

namespace webhost {

// How long a shelved view waits for its next window.
inline constexpr unsigned kShelvedViewSeconds = 60;

// Keeps `view` (which must be in no container) under `kind`, in place of
// any view shelved there before; its page is replaced by an empty one.
void ShelveView(const std::string& kind, WebKitWebView* view);
// The view shelved under `kind` (a full reference, the caller's), or null:
// none, or its empty page is still loading, or its process has ended.
WebKitWebView* TakeShelvedView(const std::string& kind);
// Lets every shelved view go now.
void ClearViewShelf();

}  // namespace webhost

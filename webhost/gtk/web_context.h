#pragma once
// The program's one WebKitWebContext: the res scheme, the web extension and
// its start-up data, the bridge socket, and the kit's GTK services (message
// boxes, posted window messages). Created on first use, on the UI thread;
// made anew after ReleaseSharedWebContext.
#include <webkit2/webkit2.h>

#include <string>

namespace webhost {

// Where the web extension lives; default: the program folder + "webext".
// Call before the first view is created (tests point it at the build's
// program folder).
void SetWebExtensionDirectory(const std::string& folder);

WebKitWebContext* SharedWebContext();

// Lets the context go: once no view uses it any more its network process
// ends, and the next SharedWebContext() makes a new one. For a program that
// lets all its views go for a long while (hidden in the tray).
//
//   gtk_widget_destroy(view);           // every view of the context
//   webhost::ReleaseSharedWebContext();
void ReleaseSharedWebContext();

}  // namespace webhost

#pragma once
// The program's one WebKitWebContext: the res scheme, the web extension and
// its start-up data, the bridge socket, and the kit's GTK services (message
// boxes, posted window messages). Created on first use, on the UI thread.
#include <webkit2/webkit2.h>

#include <string>

namespace webhost {

// Where the web extension lives; default: the program folder + "webext".
// Call before the first view is created (tests point it at the build's
// program folder).
void SetWebExtensionDirectory(const std::string& folder);

WebKitWebContext* SharedWebContext();

}  // namespace webhost

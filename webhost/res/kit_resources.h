#pragma once
// The kit's own scripts and style sheets, kept as files in webhost/res/kit/
// and compiled into the kit as a GResource (kit.gresource.xml). Linked into
// the UI side and into the web extension alike. Its prefix, /velto/kit/, lies
// outside /res/, the only tree the res scheme serves: no page can load these
// files by address.
//
//   const std::string css = webhost::KitText("host_style.css");
#include <string>

namespace webhost {

// The text of webhost/res/kit/<name>; empty (and a warning in the log) when
// the build holds no such file.
std::string KitText(const char* name);

}  // namespace webhost

#pragma once
// The res scheme: the program's pages, scripts, style sheets and pictures are
// compiled in as GResources under "/res/" and addressed as
//   res://<program path>/104            -> /res/104
//   res://<program path>/JS/#132        -> /res/JS/132
//   res://<program path>/JPG/#142       -> /res/JPG/142   (also ../JPG/#142
//   res:///JPG/#153                     -> /res/JPG/153    and /JPG/#153)
//   res://<program path>/104?q=1#top    -> /res/104        (query and fragment aside)
// Only the address's tail, as written, decides, so the relative forms the pages use keep
// working wherever the program lives.
#include <optional>
#include <string>
#include <string_view>

namespace webhost {

// The GResource path of a res address; nullopt when the address names no
// resource form.
std::optional<std::string> ResourcePathOfResUrl(const std::string& url);

// Whether the res scheme's handler answers the address with a resource (and
// not with an error): it names a resource form and the build holds it.
// Escapes are not decoded: "res:///opt/App/App/%31%30%34" names none.
bool ResAddressIsServed(const std::string& url);

// The MIME type to serve: by content for pictures (some "JPG" resources hold
// PNG or BMP data), by the resource type otherwise; text gets
// "; charset=utf-8" when it is valid UTF-8 with non-ASCII bytes, and no
// charset otherwise (the page's declared charset applies).
std::string MimeTypeOfResource(const std::string& resourcePath, std::string_view content);

}  // namespace webhost

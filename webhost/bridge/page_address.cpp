#include "webhost/bridge/page_address.h"

#include <glib.h>

#include "webhost/bridge/origin.h"

namespace webhost {

std::optional<std::string> DecodedPathOf(const std::string& url) {
  // Without flags GLib decodes the path and refuses invalid escapes and NUL.
  g_autoptr(GUri) uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::nullopt;
  return std::string(g_uri_get_path(uri));
}

bool IsSamePage(const std::string& a, const std::string& b) {
  if (!(OriginOf(a) == OriginOf(b))) return false;
  auto pa = DecodedPathOf(a), pb = DecodedPathOf(b);
  return pa && pb && *pa == *pb;
}

}  // namespace webhost

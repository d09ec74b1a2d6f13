#pragma once
// Whether two addresses name the same page: equal origins (Origin) and equal
// paths after %-escapes are decoded and dot segments removed; the query and
// the fragment do not count. The kit grants window.external only to a
// window's own pages compared this way, so a page of the same origin (any
// other res resource, another page of the same server) or of the same
// resource under another host ("res://host/…/104") gets no bridge.
//
//   IsSamePage("res:///opt/App/App/104", "res:///opt/App/App/104?x")  // true
//   IsSamePage("res:///opt/App/App/104", "res://127.0.0.1/opt/App/App/104")  // false
//   IsSamePage("http://h:8088/a.aspx?v=1", "HTTP://H:8088/a.aspx?v=2")  // true
#include <optional>
#include <string>

namespace webhost {

// The decoded path of an address; nullopt when it cannot be parsed or its
// escapes do not decode (invalid escapes, %00).
std::optional<std::string> DecodedPathOf(const std::string& url);

bool IsSamePage(const std::string& a, const std::string& b);

}  // namespace webhost

/*
 * Splits an address by hand into scheme, host and port so that two addresses can be compared. A
 * malformed scheme, an unclosed bracket or a bad port gives an Origin with valid false, which
 * equals nothing, not even itself.
 */
#include "webhost/bridge/origin.h"

#include <algorithm>
#include <cctype>

#include "platform/text.h"

namespace webhost {
namespace {

int DefaultPort(const std::string& scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  // Schemes such as res and file get -1, so without a written port their origins compare by scheme
  // and host alone.
  return -1;
}

}  // namespace

Origin OriginOf(const std::string& url) {
  Origin o;
  size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return o;
  for (size_t i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    // A relative address such as "/a:b" stops here at the slash.
    if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.')) return o;
  }
  o.scheme = platform::AsciiLower(url.substr(0, colon));
  o.port = DefaultPort(o.scheme);
  o.valid = true;
  if (url.compare(colon + 1, 2, "//") != 0) return o;  // no authority

  size_t start = colon + 3;
  size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // User information goes first, since it may hold a colon: "u:p@h:81" leaves "h:81".
  size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);

  std::string host = authority, port;
  if (!authority.empty() && authority[0] == '[') {  // [v6]:port
    size_t close = authority.find(']');
    if (close == std::string::npos) return Origin{};
    host = authority.substr(0, close + 1);
    if (close + 1 < authority.size() && authority[close + 1] == ':') port = authority.substr(close + 2);
  } else {
    size_t pc = authority.rfind(':');
    if (pc != std::string::npos) {
      host = authority.substr(0, pc);
      port = authority.substr(pc + 1);
    }
  }
  o.host = platform::AsciiLower(host);
  if (!port.empty()) {
    // Five digits at most keep stoi in range; 70000 passes here and fails the check below.
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit)) return Origin{};
    o.port = std::stoi(port);
    if (o.port > 65535) return Origin{};
  }
  return o;
}

}  // namespace webhost

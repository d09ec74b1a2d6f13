/*
 * Maps the tail of a res address to a GResource path by text alone, and picks the MIME type for
 * the bytes found there. ResAddressIsServed uses the same parser and then asks GLib whether that
 * path is registered, without fetching the data. The functions keep no state of their own, so
 * their order of calls is free.
 */
#include "webhost/res/res_address.h"

#include <gio/gio.h>

#include <cctype>

namespace webhost {
namespace {

// Leading zeros count as digits and stay in the path: "007" and "7" name different resources.
bool AllDigits(std::string_view s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The type goes into the path unchanged, so letters and digits alone keep slashes and dots out of
// it.
bool IsResourceType(std::string_view s) {
  if (s.empty() || s.size() > 16) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool IsValidUtf8WithNonAscii(std::string_view s) {
  bool nonAscii = false;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length: 0xC3 means 2, while a stray continuation byte such
    // as 0x80 gives 0 and ends the check.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    if (n > 1) nonAscii = true;
    i += n;
  }
  return nonAscii;
}

}  // namespace

std::optional<std::string> ResourcePathOfResUrl(const std::string& url) {
  if (url.size() < 4 || g_ascii_strncasecmp(url.c_str(), "res:", 4) != 0) return std::nullopt;
  std::string rest = url.substr(4);
  std::string fragment;
  // The fragment is cut before the query, so a "?" inside it is not taken for a query.
  size_t hash = rest.find('#');
  if (hash != std::string::npos) {
    fragment = rest.substr(hash + 1);
    rest.erase(hash);
  }
  size_t query = rest.find('?');
  if (query != std::string::npos) rest.erase(query);

  size_t lastSlash = rest.rfind('/');
  if (lastSlash == std::string::npos) return std::nullopt;
  std::string last = rest.substr(lastSlash + 1);
  // After a page's number ("104#top") a fragment is an ordinary one.
  if (!fragment.empty() && last.empty()) {
    // ".../JS/#132": the type is the last segment, written with a trailing "/".
    if (!last.empty() || !AllDigits(fragment)) return std::nullopt;
    size_t typeStart = rest.rfind('/', lastSlash - (lastSlash ? 1 : 0));
    if (lastSlash == 0 || typeStart == std::string::npos) return std::nullopt;
    std::string type = rest.substr(typeStart + 1, lastSlash - typeStart - 1);
    if (!IsResourceType(type)) return std::nullopt;
    return "/res/" + type + "/" + fragment;
  }
  if (!AllDigits(last)) return std::nullopt;
  return "/res/" + last;
}

bool ResAddressIsServed(const std::string& url) {
  const auto path = ResourcePathOfResUrl(url);
  return path && g_resources_get_info(path->c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr, nullptr);
}

std::string MimeTypeOfResource(const std::string& resourcePath, std::string_view content) {
  if (StartsWith(content, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (StartsWith(content, "\xFF\xD8\xFF")) return "image/jpeg";
  if (StartsWith(content, "GIF87a") || StartsWith(content, "GIF89a")) return "image/gif";
  if (StartsWith(content, "BM") && content.size() > 14) return "image/bmp";

  std::string base;
  // The comparison is case-sensitive: "/res/js/132" would be served as text/html.
  if (StartsWith(resourcePath, "/res/JS/")) base = "application/javascript";
  else if (StartsWith(resourcePath, "/res/CSS/")) base = "text/css";
  else if (StartsWith(resourcePath, "/res/JPG/") || StartsWith(resourcePath, "/res/PNG/"))
    return "application/octet-stream";
  else base = "text/html";
  return IsValidUtf8WithNonAscii(content) ? base + "; charset=utf-8" : base;
}

}  // namespace webhost

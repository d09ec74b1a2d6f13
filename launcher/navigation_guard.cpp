#include "launcher/navigation_guard.h"

#include <glib.h>

namespace launcher {
namespace {

std::string Unescaped(const std::string& url) {
  gchar* text = g_uri_unescape_string(url.c_str(), nullptr);
  if (!text) return url;  // malformed escapes: compare the address as it is
  std::string out(text);
  g_free(text);
  return out;
}

}  // namespace

bool IsAdmittedAddress(const std::string& url, const std::string& moduleName) {
  if (url.compare(0, 4, "res:") != 0 || moduleName.empty()) return false;
  const std::string address = Unescaped(url);
  const size_t last = address.rfind('/');
  if (last == std::string::npos || last == 0) return false;
  const size_t before = address.rfind('/', last - 1);
  if (before == std::string::npos) return false;
  const std::string tail = address.substr(before + 1);
  return tail == moduleName + "/104" || tail == moduleName + "/182";
}

std::string RefusedTarget(const std::string& url, const std::string& localPath) {
  return localPath.empty() ? url : localPath;
}

}  // namespace launcher

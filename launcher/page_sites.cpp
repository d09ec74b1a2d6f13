/*
 * Hands the tools server's address and the ad host to the pages as a script, and opens the
 * cross-origin read to that server.
 */
#include "launcher/page_sites.h"

#include "product/tools_server.h"

namespace launcher {
namespace {

// A JavaScript string literal for any text.
std::string JsString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c == '>') {
      char buf[8];
      g_snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

std::string SitesScript() {
  return "window.VeltoSites = {toolsServer: " + JsString(common::ToolsServerBase()) +
         ", adHost: " + JsString(common::AdHost()) + "};";
}

std::string ToolsServerCorsPattern() {
  const std::string base = common::ToolsServerBase();
  return base.substr(0, base.find("://")) + "://" + common::ToolsServerHost() + "/*";
}

void ApplySiteSettings(WebKitWebView* view) {
  if (!view) return;
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(SitesScript().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
  const std::string pattern = ToolsServerCorsPattern();
  // WebKit wants a null-terminated array, and a later call replaces this list.
  const gchar* allow[] = {pattern.c_str(), nullptr};
  webkit_web_view_set_cors_allowlist(view, allow);
}

}  // namespace launcher

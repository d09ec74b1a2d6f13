#include "launcher/own_page.h"

#include "common/paths.h"
#include "launcher/navigation_guard.h"
#include "launcher/page_sites.h"

namespace launcher {

std::string OwnPageAddress(const std::string& name) { return ResPageAddress(common::GetModulePath(1), name); }

void PrepareOwnPage(WebKitWebView* view) {
  ApplySiteSettings(view);
  ApplyTestHook(view);
}

void ApplyTestHook(WebKitWebView* view) {
  const char* file = g_getenv("VELTO_TEST_SCRIPT");
  if (!file || !*file || !view) return;
  g_autofree gchar* source = nullptr;
  if (!g_file_get_contents(file, &source, nullptr, nullptr)) return;
  g_autoptr(WebKitUserScript) script = webkit_user_script_new(
      source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
      nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
}

}  // namespace launcher

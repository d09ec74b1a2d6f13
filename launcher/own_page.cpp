#include "launcher/own_page.h"

#include "common/test_hooks.h"
#include "launcher/navigation_guard.h"
#include "launcher/page_sites.h"
#include "platform/paths.h"
#include "product/ui_text.h"

namespace launcher {

std::string OwnPageAddress(const std::string& name) { return ResPageAddress(common::GetModulePath(1), name); }

void PrepareOwnPage(WebKitWebView* view) {
  ApplySiteSettings(view);
  ApplyPageLanguage(view);
  ApplyTestHook(view);
}

void ApplyPageLanguage(WebKitWebView* view) {
  // For any other language window.VeltoLanguage stays undefined.
  if (!view || common::CurrentUiLanguage() != common::UiLanguage::English) return;
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new("window.VeltoLanguage = \"en\";", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
}

void ApplyTestHook(WebKitWebView* view) {
  const std::string file = common::test_hooks::PageScript();
  if (file.empty() || !view) return;
  g_autofree gchar* source = nullptr;
  // A script file that cannot be read leaves the view as it is, without a message.
  if (!g_file_get_contents(file.c_str(), &source, nullptr, nullptr)) return;
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
}

}  // namespace launcher

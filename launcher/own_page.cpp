#include "launcher/own_page.h"

#include "common/paths.h"
#include "common/test_hooks.h"
#include "common/ui_text.h"
#include "launcher/navigation_guard.h"
#include "launcher/page_sites.h"

namespace launcher {

std::string OwnPageAddress(const std::string& name) { return ResPageAddress(common::GetModulePath(1), name); }

GtkWidget* HostPage(GtkWindow* window, webhost::CHtmlCtrl& ctrl, int width, int height) {
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_default_size(window, width, height);
  GtkWidget* overlay = gtk_overlay_new();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* placeholder = gtk_drawing_area_new();
  gtk_widget_set_size_request(placeholder, width, height);
  gtk_box_pack_start(GTK_BOX(box), placeholder, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(overlay), box);
  gtk_container_add(GTK_CONTAINER(window), overlay);
  if (!ctrl.CreateFromPlaceholder(placeholder)) return nullptr;
  gtk_widget_show_all(overlay);
  ApplySiteSettings(ctrl.View());
  ApplyPageLanguage(ctrl.View());
  ApplyTestHook(ctrl.View());
  return overlay;
}

void ApplyPageLanguage(WebKitWebView* view) {
  if (!view || common::CurrentUiLanguage() != common::UiLanguage::kEnglish) return;
  WebKitUserScript* script = webkit_user_script_new(
      "window.VeltoLanguage = \"en\";", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
  webkit_user_script_unref(script);
}

void ApplyTestHook(WebKitWebView* view) {
  const std::string file = common::test_hooks::PageScript();
  if (file.empty() || !view) return;
  gchar* source = nullptr;
  if (!g_file_get_contents(file.c_str(), &source, nullptr, nullptr)) return;
  WebKitUserScript* script = webkit_user_script_new(
      source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
      nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
  webkit_user_script_unref(script);
  g_free(source);
}

}  // namespace launcher

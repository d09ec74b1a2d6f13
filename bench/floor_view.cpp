// The floor of the start benchmark: the least any WebKitGTK program pays to
// show a page. One GTK window of the launcher's size, one web view with the
// engine's default settings and its default context, one local page.
//
//   bench_floor_view PAGE.html REPORT.js
//
// REPORT.js is added to the page at document end; it calls
// window.webkit.messageHandlers.report.postMessage(text), and each text is
// printed on its own line at once. The program runs until it is killed.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

void OnReport(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  g_autofree char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  std::printf("%s\n", text);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PAGE.html REPORT.js\n", argv[0]);
    return 2;
  }
  g_autofree char* script = nullptr;
  if (!g_file_get_contents(argv[2], &script, nullptr, nullptr)) return 1;
  g_autofree char* uri = g_filename_to_uri(argv[1], nullptr, nullptr);
  if (!uri) return 1;

  g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "report");
  g_signal_connect(content, "script-message-received::report", G_CALLBACK(OnReport), nullptr);
  g_autoptr(WebKitUserScript) user =
      webkit_user_script_new(script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 600);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

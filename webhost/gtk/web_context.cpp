#include "webhost/gtk/web_context.h"

#include <gio/gio.h>

#include <cstdio>

#include "common/test_hooks.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "webhost/gtk/bridge_host.h"
#include "webhost/gtk/engine_settings.h"
#include "webhost/gtk/message_box_gtk.h"
#include "webhost/gtk/ui_thread.h"
#include "webhost/gtk/web_sandbox.h"
#include "webhost/res/res_address.h"
#include "webhost/window/window_table.h"

namespace webhost {
namespace {

std::string g_extensionFolder;
WebKitWebContext* g_context = nullptr;

// The tests' record of what the pages fetched.
void NoteServed(const std::string& path) {
  static const std::string kLogFile = common::test_hooks::ResourceLog();
  if (kLogFile.empty()) return;
  if (FILE* f = std::fopen(kLogFile.c_str(), "a")) {
    std::fprintf(f, "%s\n", path.c_str());
    std::fclose(f);
  }
}

void ServeResource(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto path = ResourcePathOfResUrl(uri ? uri : "");
  if (path) NoteServed(*path);
  g_autoptr(GBytes) bytes =
      path ? g_resources_lookup_data(path->c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr) : nullptr;
  if (!bytes) {
    g_autoptr(GError) error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no resource for %s", uri);
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string mime = MimeTypeOfResource(*path, std::string_view(data, size));
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size), mime.c_str());
}

void OnInitializeWebExtensions(WebKitWebContext* context, gpointer) {
  BridgeHost& host = BridgeHost::Instance();
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&b, "{sv}", "socket", g_variant_new_string(host.SocketPath().c_str()));
  g_variant_builder_add(&b, "{sv}", "token", g_variant_new_string(host.Token().c_str()));
  // --verbose: the web processes show the bridge's debug lines too.
  g_variant_builder_add(&b, "{sv}", "verbose", g_variant_new_boolean(platform::VerboseLogging()));
  // The tests' stand-in for a sandbox that cannot start a web process.
  if (common::test_hooks::WebProcessFailsInSandbox() && WebSandboxIsOn())
    g_variant_builder_add(&b, "{sv}", "test-fail", g_variant_new_boolean(TRUE));
  webkit_web_context_set_web_extensions_initialization_user_data(context, g_variant_builder_end(&b));
}

}  // namespace

void SetWebExtensionDirectory(const std::string& folder) { g_extensionFolder = folder; }

WebKitWebContext* SharedWebContext() {
  static const bool kServicesInstalled = [] {
    MarkUiThread();
    InstallGtkMessageBox();
    SetPostDispatcher([](std::function<void()> work) {
      auto* heap = new std::function<void()>(std::move(work));
      g_idle_add_full(
          G_PRIORITY_DEFAULT,
          [](gpointer d) -> gboolean {
            (*static_cast<std::function<void()>*>(d))();
            return G_SOURCE_REMOVE;
          },
          heap, [](gpointer d) { delete static_cast<std::function<void()>*>(d); });
    });
    return true;
  }();
  (void)kServicesInstalled;
  if (g_context) return g_context;
  g_context = [] {
    WebKitWebContext* ctx = webkit_web_context_new();
    ApplyWebSandbox(ctx);
    ApplyEngineSettings(ctx);
    std::string folder = g_extensionFolder.empty() ? common::GetModulePath(0) + "webext" : g_extensionFolder;
    if (BridgeHost::Instance().Start()) {
      // Where a sandboxed web process must still reach.
      webkit_web_context_add_path_to_sandbox(ctx, folder.c_str(), TRUE);
      webkit_web_context_add_path_to_sandbox(ctx, BridgeHost::Instance().Folder().c_str(), FALSE);
      webkit_web_context_set_web_extensions_directory(ctx, folder.c_str());
      g_signal_connect(ctx, "initialize-web-extensions", G_CALLBACK(OnInitializeWebExtensions), nullptr);
    }
    webkit_web_context_register_uri_scheme(ctx, "res", ServeResource, nullptr, nullptr);
    // The program's own pages show pictures from the program folder (the
    // games' pictures), which WebKit allows only to local schemes.
    webkit_security_manager_register_uri_scheme_as_local(webkit_web_context_get_security_manager(ctx), "res");
    return ctx;
  }();
  return g_context;
}

void ReleaseSharedWebContext() {
  // The views hold references of their own: the context (and with it the
  // network process) goes with the last of them.
  g_clear_object(&g_context);
}

}  // namespace webhost

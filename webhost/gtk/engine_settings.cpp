#include "webhost/gtk/engine_settings.h"

#include <dlfcn.h>

#include <optional>
#include <string>

#include "platform/own_environment.h"

namespace webhost {
namespace {

constexpr const char* kEglDriverList = "__EGL_VENDOR_LIBRARY_FILENAMES";
constexpr int kEglExtensions = 0x3055;  // EGL_EXTENSIONS

// libglvnd, which dispatches EGL to a driver, reads its list of drivers once,
// at the process's first EGL call. Made here with a list that names none,
// every later EGL call of this process finds no driver; the list is given
// back at once, so the web processes started later find theirs.
void ReadEglDriversAsNone() {
  void* egl = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (!egl) return;
  using QueryString = const char* (*)(void*, int);
  if (auto query = reinterpret_cast<QueryString>(dlsym(egl, "eglQueryString"))) {
    const char* own = g_getenv(kEglDriverList);
    const std::optional<std::string> saved = own ? std::optional<std::string>(own) : std::nullopt;
    g_setenv(kEglDriverList, "/nonexistent/no-egl-driver.json", TRUE);
    query(nullptr, kEglExtensions);
    if (saved) g_setenv(kEglDriverList, saved->c_str(), TRUE);
    else g_unsetenv(kEglDriverList);
  }
  dlclose(egl);
}

}  // namespace

void LeaveOpenGlToWebProcesses() {
  // GTK asks for OpenGL when it opens the display unless told not to; a
  // user's own GDK_GL wins.
  if (!g_getenv("GDK_GL")) common::SetOwnVariable("GDK_GL", "disable");
  ReadEglDriversAsNone();
}

void ApplyEngineSettings(WebKitWebContext* context) {
  // Not a document viewer's cache: with no room for resources that no
  // document holds, a page's scripts and pictures fetched ahead by the
  // engine's preload scanner were dropped and fetched again, one by one, as
  // the parser reached them (measured: 5 % of the main page's start, and a
  // little more memory than keeping them).
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
}

void ApplyViewSettings(WebKitSettings* settings) {
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace webhost

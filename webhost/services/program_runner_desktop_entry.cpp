// Desktop entries: launched by GIO as their Exec line says.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <unistd.h>

#include <functional>

#include "platform/own_environment.h"
#include "webhost/services/program_runner_kinds.h"

namespace services::runner {
namespace {

// Runs in the launched child before its exec: it leads a session of its own,
// as every program the runner starts does, so that it can be followed.
void NewSession(gpointer) { ::setsid(); }

void KeepSession(GDesktopAppInfo*, GPid pid, gpointer session) { *static_cast<int*>(session) = pid; }

}  // namespace

StartResult LaunchDesktopEntry(const std::string& path, const StartOptions& options) {
  g_autoptr(GDesktopAppInfo) app = g_desktop_app_info_new_from_filename(path.c_str());
  if (!app) return Failed(StartError::CannotStart, path + " is not a valid desktop entry");
  g_autoptr(GAppLaunchContext) context = common::UserLaunchContext();
  for (const std::string& entry : options.environment) {
    const size_t eq = entry.find('=');
    if (eq != std::string::npos && eq > 0)
      g_app_launch_context_setenv(context, entry.substr(0, eq).c_str(), entry.c_str() + eq + 1);
  }
  g_autoptr(GError) error = nullptr;
  int session = 0;
  if (!g_desktop_app_info_launch_uris_as_manager(app, nullptr, context, G_SPAWN_DO_NOT_REAP_CHILD, NewSession,
                                                 nullptr, KeepSession, &session, &error))
    return Failed(StartError::CannotStart, error->message);
  if (session > 0) {
    using Exited = std::function<void(int)>;
    g_child_watch_add_full(
        G_PRIORITY_DEFAULT, session,
        [](GPid child, gint status, gpointer exited) {
          g_spawn_close_pid(child);
          if (*static_cast<Exited*>(exited)) (*static_cast<Exited*>(exited))(status);
        },
        new Exited(options.exited), [](gpointer exited) { delete static_cast<Exited*>(exited); });
  }
  return {StartError::None, {}, session};
}

}  // namespace services::runner

// Documents, folders and addresses: the desktop's default application.
#include <gio/gio.h>

#include "platform/own_environment.h"
#include "webhost/services/program_runner_kinds.h"

namespace services::runner {

StartResult LaunchDefault(const std::string& path) {
  std::string uri = path;
  if (!IsUri(path)) {
    g_autofree gchar* fileUri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!fileUri) return Failed(StartError::CannotStart, "no file address for " + path);
    uri = fileUri;
  }
  g_autoptr(GError) error = nullptr;
  g_autoptr(GAppLaunchContext) context = common::UserLaunchContext();
  if (g_app_info_launch_default_for_uri(uri.c_str(), context, &error)) return {};
  // GIO's two codes for a missing application both become NoHandler; everything else is
  // CannotStart.
  const bool noHandler = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED) ||
                         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND);
  return Failed(noHandler ? StartError::NoHandler : StartError::CannotStart, error->message);
}

}  // namespace services::runner

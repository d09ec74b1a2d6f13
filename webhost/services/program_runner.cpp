#include "webhost/services/program_runner.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <strings.h>
#include <vector>

#include "common/paths.h"

namespace services {
namespace {

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const size_t n = strlen(suffix);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// "http://...", "mailto:..." and the like; a local path has no scheme.
bool IsUri(const std::string& path) {
  char* scheme = g_uri_parse_scheme(path.c_str());
  const bool uri = scheme != nullptr;
  g_free(scheme);
  return uri;
}

std::string FindWine() {
  gchar* found = g_find_program_in_path("wine");
  std::string wine = found ? found : "";
  g_free(found);
  return wine;
}

bool Spawn(const std::vector<std::string>& args, const std::string& workingFolder) {
  std::vector<gchar*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<gchar*>(arg.c_str()));
  argv.push_back(nullptr);
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib detaches the child: nothing to
  // track, no zombie left behind.
  const gboolean ok =
      g_spawn_async(workingFolder.empty() ? nullptr : workingFolder.c_str(), argv.data(), nullptr,
                    G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr);
  return ok != FALSE;
}

bool LaunchDesktopEntry(const std::string& path) {
  GDesktopAppInfo* app = g_desktop_app_info_new_from_filename(path.c_str());
  if (!app) return false;
  const gboolean ok = g_app_info_launch(G_APP_INFO(app), nullptr, nullptr, nullptr);
  g_object_unref(app);
  return ok != FALSE;
}

bool LaunchDefault(const std::string& path) {
  std::string uri = path;
  if (!IsUri(path)) {
    gchar* fileUri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!fileUri) return false;
    uri = fileUri;
    g_free(fileUri);
  }
  return g_app_info_launch_default_for_uri(uri.c_str(), nullptr, nullptr) != FALSE;
}

}  // namespace

StartKind ClassifyStart(const std::string& path) {
  if (IsUri(path)) return StartKind::kDefaultApp;
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return StartKind::kMissing;
  if (!S_ISREG(st.st_mode)) return StartKind::kDefaultApp;
  if (EndsWithNoCase(path, ".desktop")) return StartKind::kDesktopEntry;
  if (EndsWithNoCase(path, ".exe") && !FindWine().empty()) return StartKind::kWine;
  if (::access(path.c_str(), X_OK) == 0) return StartKind::kExecutable;
  return StartKind::kDefaultApp;
}

bool OpenWithShell(const std::string& given, const std::string& workingFolder) {
  // A relative path means the same file for the check and for the child,
  // which starts in another folder.
  std::string path = given;
  if (!given.empty() && !IsUri(given)) {
    gchar* absolute = g_canonicalize_filename(given.c_str(), nullptr);
    path = absolute;
    g_free(absolute);
  }
  switch (ClassifyStart(path)) {
    case StartKind::kDesktopEntry:
      return LaunchDesktopEntry(path);
    case StartKind::kWine:
      return Spawn({FindWine(), path}, workingFolder);
    case StartKind::kExecutable:
      return Spawn({path}, workingFolder);
    case StartKind::kDefaultApp:
      return LaunchDefault(path);
    case StartKind::kMissing:
      break;
  }
  return false;
}

bool RunExeInOwnFolder(const std::string& path) {
  const std::string folder = common::FolderOfPath(path);  // may throw, before anything starts
  return OpenWithShell(path, folder);
}

bool RunExeWithMessage(const std::string& path, const std::string& workingFolder,
                       const std::string& failureText, WarningBox& box) {
  if (OpenWithShell(path, workingFolder)) return true;
  box.ShowWarning(failureText);
  return false;
}

void PostToHostAfterCall(std::function<void()> request) {
  auto* posted = new std::function<void()>(std::move(request));
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        try {
          (*static_cast<std::function<void()>*>(data))();
        } catch (...) {
          // Never across GLib's C frames.
        }
        return G_SOURCE_REMOVE;
      },
      posted, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace services

#define G_LOG_DOMAIN "Velto-Runner"

#include "webhost/services/program_runner.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/own_environment.h"
#include "platform/paths.h"
#include "webhost/services/file_kind.h"
#include "webhost/services/spawn_detached.h"
#include "webhost/services/wine_bits.h"

namespace services {
namespace {

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const size_t n = strlen(suffix);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// "http://...", "mailto:..." and the like; a local path has no scheme.
bool IsUri(const std::string& path) {
  g_autofree char* scheme = g_uri_parse_scheme(path.c_str());
  return scheme != nullptr;
}

std::string FindProgram(const char* name) {
  g_autofree gchar* found = g_find_program_in_path(name);
  if (!found) return {};
  g_autofree gchar* absolute = g_canonicalize_filename(found, nullptr);
  return absolute;
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

StartResult Failed(StartError error, std::string reason) { return {error, std::move(reason)}; }

StartResult Spawned(std::vector<std::string> argv, const StartOptions& options,
                    const std::vector<std::string>& environment) {
  argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
  argv.insert(argv.begin(), options.wrappers.begin(), options.wrappers.end());
  if (!options.keeper.empty()) argv.insert(argv.begin(), options.keeper);
  pid_t session = 0;
  const platform::Result<void> spawned =
      SpawnDetached(argv, options.workingFolder, environment, &session, {options.outputFd, options.exited});
  if (spawned) return {StartError::None, {}, static_cast<int>(session)};
  return Failed(spawned.failure().code() == EACCES ? StartError::NotExecutable : StartError::CannotStart,
                spawned.reason());
}

// A native program the user asked to run from the program's own download
// folder gets the owner's execute bit; anywhere else its mode stays as it is.
bool AllowDownloadedProgram(const std::string& path, const std::string& downloadsFolder) {
  if (downloadsFolder.empty()) return false;
  const std::string folder = RealPath(downloadsFolder);
  const std::string file = RealPath(path);
  struct stat st {};
  if (folder.empty() || file.empty() || file.compare(0, folder.size() + 1, folder + "/") != 0 ||
      ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  return ::chmod(file.c_str(), (st.st_mode & 07777) | S_IXUSR) == 0;
}

StartResult StartNative(const std::string& path, const StartOptions& options) {
  if (::access(path.c_str(), X_OK) != 0 &&
      !(AllowDownloadedProgram(path, options.downloadsFolder) && ::access(path.c_str(), X_OK) == 0))
    return Failed(StartError::NotExecutable, path + " has no execute permission");
  return Spawned({path}, options, options.environment);
}

// What Wine is asked to run: `argv` behind the Wine program, the prefix
// in the environment. No argv when there is no Wine.
ProgramCommand WineCommand(std::vector<std::string> argv, const StartOptions& options) {
  const std::string wine = options.wineProgram.empty() ? FindWine() : options.wineProgram;
  if (wine.empty()) return {};
  argv.insert(argv.begin(), wine);
  std::vector<std::string> environment = options.environment;
  if (!options.winePrefix.empty()) environment.push_back("WINEPREFIX=" + options.winePrefix);
  return {std::move(argv), std::move(environment)};
}

StartResult StartThroughWine(std::vector<std::string> argv, const StartOptions& options) {
  const ProgramCommand command = WineCommand(std::move(argv), options);
  if (command.argv.empty()) return Failed(StartError::NoWine, "neither wine nor wine64 is on PATH");
  if (IsPe32(command.argv[1]) && !WineRuns32Bit(command.argv[0]))
    return Failed(StartError::NoWine32,
                  "a 32-bit Windows program, and " + command.argv[0] + " has no 32-bit part");
  return Spawned(command.argv, options, command.environment);
}

// Runs in the launched child before its exec: it leads a session of its own,
// as every program the runner starts does, so that it can be followed.
void NewSession(gpointer) { ::setsid(); }

void KeepSession(GDesktopAppInfo*, GPid pid, gpointer session) { *static_cast<int*>(session) = pid; }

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
  const bool noHandler = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED) ||
                         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND);
  return Failed(noHandler ? StartError::NoHandler : StartError::CannotStart, error->message);
}

StartResult StartByKind(const std::string& path, const StartOptions& options) {
  switch (ClassifyStart(path)) {
    case StartKind::DesktopEntry: return LaunchDesktopEntry(path, options);
    case StartKind::WindowsProgram: return StartThroughWine({path}, options);
    case StartKind::WindowsInstaller: return StartThroughWine({"msiexec", "/i", path}, options);
    case StartKind::Native: return StartNative(path, options);
    case StartKind::DefaultApp: return LaunchDefault(path);
    case StartKind::Missing: break;
  }
  return Failed(StartError::Missing, "no such file or folder");
}

}  // namespace

StartKind ClassifyStart(const std::string& path) {
  if (IsUri(path)) return StartKind::DefaultApp;
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return StartKind::Missing;
  if (!S_ISREG(st.st_mode)) return StartKind::DefaultApp;
  switch (SniffFileKind(path)) {
    case FileKind::WindowsProgram: return StartKind::WindowsProgram;
    case FileKind::WindowsInstaller: return StartKind::WindowsInstaller;
    case FileKind::Native: return StartKind::Native;
    case FileKind::Other: break;
  }
  return EndsWithNoCase(path, ".desktop") ? StartKind::DesktopEntry : StartKind::DefaultApp;
}

ProgramCommand CommandFor(const std::string& given, const StartOptions& options) {
  g_autofree gchar* absolute = g_canonicalize_filename(given.c_str(), nullptr);
  const std::string path = absolute;
  ProgramCommand command;
  switch (ClassifyStart(path)) {
    case StartKind::WindowsProgram: command = WineCommand({path}, options); break;
    case StartKind::WindowsInstaller: command = WineCommand({"msiexec", "/i", path}, options); break;
    case StartKind::Native: command = {{path}, options.environment}; break;
    default: return {};
  }
  if (!command.argv.empty()) {
    command.argv.insert(command.argv.end(), options.arguments.begin(), options.arguments.end());
    command.argv.insert(command.argv.begin(), options.wrappers.begin(), options.wrappers.end());
  }
  return command;
}

std::string FindWine() {
  std::string wine = FindProgram("wine");
  return wine.empty() ? FindProgram("wine64") : wine;
}

StartResult StartProgram(const std::string& given, const StartOptions& options) {
  // A relative path means the same file for the check and for the child,
  // which starts in another folder.
  std::string path = given;
  if (!given.empty() && !IsUri(given)) {
    g_autofree gchar* absolute = g_canonicalize_filename(given.c_str(), nullptr);
    path = absolute;
  }
  StartResult result = StartByKind(path, options);
  if (result.Ok()) g_debug("started %s", path.c_str());
  else g_warning("cannot start %s: %s", path.c_str(), result.reason.c_str());
  return result;
}

bool OpenWithShell(const std::string& path, const std::string& workingFolder) {
  return StartProgram(path, {workingFolder, ""}).Ok();
}

StartResult RunExeInOwnFolder(const std::string& path) {
  const std::string folder = common::FolderOfPath(path);  // may throw, before anything starts
  return StartProgram(path, {folder, ""});
}

bool RunExeWithMessage(const std::string& path, const std::string& workingFolder,
                       const std::string& failureText, const StartFailureText& causeText, WarningBox& box) {
  const StartResult result = StartProgram(path, {workingFolder, common::GetModulePath(0) + "Downloads"});
  if (result.Ok()) return true;
  const std::string cause = result.error == StartError::Missing || !causeText ? "" : causeText(result.error);
  box.ShowWarning(cause.empty() ? failureText : failureText + "\n" + cause);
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

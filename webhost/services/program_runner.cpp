// Decides how a path starts and hands it to the matching launcher. A start makes the path
// absolute, classifies it by content and passes it on with the options; the result comes back as
// an error kind, a reason and a session. CommandFor follows the same classification but only
// builds the command line. The log domain has to be defined before the GLib headers, which
// otherwise supply their own default.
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
#include "webhost/services/program_runner_kinds.h"

namespace services {
namespace {

using runner::Failed;
using runner::FindProgram;
using runner::IsUri;

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const size_t n = strlen(suffix);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

StartResult StartByKind(const std::string& path, const StartOptions& options) {
  switch (ClassifyStart(path)) {
    case StartKind::DesktopEntry: return runner::LaunchDesktopEntry(path, options);
    case StartKind::WindowsProgram: return runner::StartThroughWine({path}, options);
    case StartKind::WindowsInstaller: return runner::StartThroughWine({"msiexec", "/i", path}, options);
    case StartKind::Native: return runner::StartNative(path, options);
    case StartKind::DefaultApp: return runner::LaunchDefault(path);
    case StartKind::Missing: break;
  }
  return Failed(StartError::Missing, "no such file or folder");
}

}  // namespace

// Addresses are recognised before stat, which would report them as missing. Content goes before
// the name: an ELF file called "x.desktop" is Native, and the extension counts only when the
// sniffer finds nothing it knows. stat follows symbolic links, so the target decides and a
// dangling link is Missing.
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
    case StartKind::WindowsProgram: command = runner::WineCommand({path}, options); break;
    case StartKind::WindowsInstaller: command = runner::WineCommand({"msiexec", "/i", path}, options); break;
    case StartKind::Native: command = {{path}, options.environment}; break;
    default: return {};
  }
  // An empty command stays empty; wrappers or arguments alone would otherwise look like something
  // to run. With wrapper "w" and argument "-f", a native "/g/a" becomes "w /g/a -f".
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
  // Addresses and the empty text are left alone: canonicalizing would turn an address into a local
  // path, and "" into the current folder, which would then be opened instead of reported as
  // missing.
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
  // The folder is taken from the path as given, before it is made absolute, so a bare file name
  // ends here as Missing even if such a file exists in the current folder.
  const platform::Result<std::string> folder = common::FolderOfPath(path);
  if (!folder) return runner::Failed(StartError::Missing, folder.reason());
  return StartProgram(path, {folder.value(), ""});
}

bool RunExeWithMessage(const std::string& path, const std::string& workingFolder,
                       const std::string& failureText, const StartFailureText& causeText, WarningBox& box) {
  const StartResult result = StartProgram(path, {workingFolder, common::GetModulePath(0) + "Downloads"});
  if (result.Ok()) return true;
  // An empty `causeText` must be tested before the call, because calling an empty std::function
  // throws. With no cause to add, the box shows `failureText` alone, without a trailing line
  // break.
  const std::string cause = result.error == StartError::Missing || !causeText ? "" : causeText(result.error);
  box.ShowWarning(cause.empty() ? failureText : failureText + "\n" + cause);
  return false;
}

// The request moves to the heap because it outlives this call. GLib owns it from then on and frees
// it through the destroy callback, also when the source is removed without having run.
// G_SOURCE_REMOVE makes it run once.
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

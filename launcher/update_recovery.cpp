#define G_LOG_DOMAIN "Velto-Update"
#include "launcher/update_recovery.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/paths.h"
#include "updater/staged_install.h"

namespace launcher {
namespace {

// An updater moving files right now is given this long to finish.
constexpr std::chrono::seconds kWaitForInstall{30};

struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};

FileId IdOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {st.st_dev, st.st_ino};
}

}  // namespace

void FinishInterruptedUpdate(char** argv) {
  const std::string folder = common::GetModulePath(0);
  const std::string program = common::GetModulePath(1);
  if (folder.empty() || program.empty()) return;
  const FileId before = IdOf(program);
  if (updater::RecoverBeforeLaunch(folder, kWaitForInstall) != updater::Recovered::RolledBack) return;
  if (IdOf(program) == before) return;
  // The file we were started from was the interrupted release's: the
  // previous launcher is back in its place, and runs instead.
  g_message("starting the restored launcher %s", program.c_str());
  ::execv(program.c_str(), argv);
  g_warning("cannot start the restored launcher %s: %s", program.c_str(), std::strerror(errno));
}

}  // namespace launcher

/*
 * Settles which folder the program may write its state to and keeps the answer for the whole
 * process. SelectStateFolder prefers the program's own folder and turns to one below the user's
 * data directory when that is not writable. GetStatePath reads the stored answer, so until a
 * selection has been made it gives the program folder.
 */
#include "common/state_folder.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/paths.h"

namespace common {
namespace {

// An empty string means that nothing has been chosen yet. Being a function-local static, it is
// built at the first use.
std::string& Chosen() {
  static std::string folder;
  return folder;
}

}  // namespace

std::string PerUserStateFolder(const std::string& dataHome) {
  const std::string home = dataHome.empty() ? g_get_user_data_dir() : dataHome;
  return home + "/Tavoro/Velto/";
}

StateFolderChoice SelectStateFolder() {
  StateFolderChoice choice;
  const std::string program = GetModulePath(0);
  choice.folder = program;
  if (::access(program.c_str(), W_OK) == 0) {
    Chosen() = program;
    return choice;
  }
  const std::string own = PerUserStateFolder();
  // Folders that already exist count as success; mode 0700 keeps newly made ones to this user. On
  // failure choice.folder remains the read-only program folder, with the reason filled in.
  if (g_mkdir_with_parents(own.c_str(), 0700) != 0) {
    choice.reason = "the program folder " + program + " is read-only and " + own +
                    " cannot be created: " + std::strerror(errno);
    g_log_structured("Velto", G_LOG_LEVEL_WARNING, "MESSAGE", "%s", choice.reason.c_str());
  } else {
    choice.folder = own;
    choice.perUser = true;
    g_log_structured("Velto", G_LOG_LEVEL_INFO, "MESSAGE",
                     "the program folder %s is read-only: this user's state lives in %s",
                     program.c_str(), own.c_str());
  }
  Chosen() = choice.folder;
  return choice;
}

std::string GetStatePath() { return Chosen().empty() ? GetModulePath(0) : Chosen(); }

void ResetStateFolderForTesting() { Chosen().clear(); }

}  // namespace common

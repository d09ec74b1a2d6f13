// SelectStateFolder tests the program folder, falls back to the per-user one, and stores the
// result in the string behind Chosen, which GetStatePath reads. That string has no lock, so the
// choice has to be made before other threads ask for the path.
#define G_LOG_DOMAIN "Velto-State"

#include "product/state_folder.h"

#include <glib.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/result.h"

namespace common {
namespace {

std::string& Chosen() {
  static std::string folder;
  return folder;
}

platform::Result<std::string> CreatePerUserStateFolder() {
  const std::string own = PerUserStateFolder();
  // A folder that already exists counts as success; 0700 applies only to folders created here.
  if (g_mkdir_with_parents(own.c_str(), 0700) != 0)
    return platform::Failure::FromErrno(own + " cannot be created");
  return own;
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
    g_debug("state folder: the program folder %s", program.c_str());
    return choice;
  }
  const platform::Result<std::string> own = CreatePerUserStateFolder();
  if (!own) {
    // `folder` still holds the program folder from above, so callers get a path even now.
    choice.reason = "the program folder " + program + " is read-only and " + own.reason();
    g_warning("%s", choice.reason.c_str());
  } else {
    choice.folder = own.value();
    choice.perUser = true;
    g_info("the program folder %s is read-only: this user's state lives in %s", program.c_str(),
           choice.folder.c_str());
  }
  Chosen() = choice.folder;
  return choice;
}

// Empty stands for "not chosen yet", which is also what the test reset restores.
std::string GetStatePath() { return Chosen().empty() ? GetModulePath(0) : Chosen(); }

void ResetStateFolderForTesting() { Chosen().clear(); }

}  // namespace common

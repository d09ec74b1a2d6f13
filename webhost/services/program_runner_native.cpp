// Native programs: executed as they are.
#include <sys/stat.h>
#include <unistd.h>

#include "webhost/services/program_runner_kinds.h"

namespace services::runner {
namespace {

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

}  // namespace

StartResult StartNative(const std::string& path, const StartOptions& options) {
  if (::access(path.c_str(), X_OK) != 0 &&
      !(AllowDownloadedProgram(path, options.downloadsFolder) && ::access(path.c_str(), X_OK) == 0))
    return Failed(StartError::NotExecutable, path + " has no execute permission");
  return Spawned({path}, options, options.environment);
}

}  // namespace services::runner

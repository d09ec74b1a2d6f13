#include "platform/paths.h"

#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <mutex>

namespace common {
namespace {

std::string& ModulePathOverride() {
  static std::string path;
  return path;
}

std::string ReadModulePath() {
  if (!ModulePathOverride().empty()) return ModulePathOverride();
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HasWildcard(const std::string& path) { return path.find_first_of("*?[") != std::string::npos; }

}  // namespace

void OverrideModulePathForTesting(const std::string& programFile) { ModulePathOverride() = programFile; }

std::string GetModulePath(int wantFile) {
  const std::string exe = ReadModulePath();
  if (wantFile == 1) return exe;
  return PathFolderPart(exe, 1);
}

std::string GetModuleName() {
  const std::string exe = ReadModulePath();
  // Without a "/", npos + 1 wraps to 0 and the whole text is returned.
  return exe.substr(exe.rfind('/') + 1);
}

platform::Result<std::string> FolderOfPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return platform::Failure("path has no folder: " + path);
  return path.substr(0, slash) + "/";
}

std::string PathFolderPart(const std::string& path, int keepSeparator) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // "/opt/app/prog" gives "/opt/app/" or "/opt/app"; "/prog" without the separator gives the empty
  // text.
  return path.substr(0, keepSeparator ? slash + 1 : slash);
}

std::string MakeResUrl(const std::string& name) { return "res://" + GetModuleName() + "/" + name; }

int CreateFolderPath(const std::string& path) {
  if (path.empty() || path.size() > 255) return 0;
  // The search starts at 1 to skip a leading "/": "/a/b/c" makes "/a", then "/a/b", and the last
  // mkdir makes the full path.
  for (size_t i = path.find('/', 1); i != std::string::npos; i = path.find('/', i + 1))
    ::mkdir(path.substr(0, i).c_str(), 0755);  // failures (existing folders) ignored
  ::mkdir(path.c_str(), 0755);
  return FolderExists(path);
}

int FolderExists(const std::string& path) {
  if (path.empty() || path.back() == '/') return 0;
  if (IsFolder(path)) return 1;
  if (!HasWildcard(path)) return 0;
  glob_t g{};
  int found = 0;
  if (::glob(path.c_str(), GLOB_NOSORT, nullptr, &g) == 0 && g.gl_pathc > 0)
    found = IsFolder(g.gl_pathv[0]) ? 1 : 0;
  ::globfree(&g);
  return found;
}

}  // namespace common

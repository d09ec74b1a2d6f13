#pragma once
// The folder that a zip archive is extracted into. Every level below it is
// opened with openat(O_NOFOLLOW), so a symbolic link that already exists
// inside the folder is never followed and nothing is written outside it,
// whatever the names say: "." parts are skipped and ".." parts never climb
// above the folder itself.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace services {

class ZipDestination {
 public:
  explicit ZipDestination(std::string base = {});
  ~ZipDestination();
  ZipDestination(const ZipDestination&) = delete;
  ZipDestination& operator=(const ZipDestination&) = delete;

  // The base folder's path; opening it (and creating it, one level, when it
  // is missing) follows the caller's path as given.
  const std::string& Base() const { return base_; }
  void SetBase(std::string base);

  // Creates the levels of `folder` (separated by "/" or "\") below the base
  // folder where missing. False when a level cannot be created or opened
  // (a symbolic link or a file in the way).
  bool MakeFolder(std::string_view folder);

  // Creates `path` (folder part and file name) below the base folder for
  // writing with the given permission bits; the folder part's levels are
  // created as needed. An existing file is replaced by a new one (never
  // written through, so hard links and running programs are left alone),
  // except when it has no write permission: then, as for a symbolic link or
  // a folder in the way, the result is -1. Returns the open descriptor.
  // `replacedMode`, when given, receives the permission bits of the file
  // that was replaced, or 0 when there was none.
  int CreateFile(std::string_view path, unsigned mode, mode_t* replacedMode = nullptr);

  // Closes the cached descriptors (the base folder and the last folder).
  void Reset();

 private:
  // The descriptor of a folder below the base (parts already normalised),
  // created where missing; -1 on failure. The last one is cached.
  int OpenLevels(const std::vector<std::string_view>& parts);
  int OpenBase();

  std::string base_;
  int baseFd_ = -1;
  std::string cachedKey_;
  int cachedFd_ = -1;
};

// The parts of a relative name, split at "/" and "\", without empty and "."
// parts; ".." removes the part before it and is dropped at the top.
std::vector<std::string_view> NormalizeZipPath(std::string_view name);

}  // namespace services

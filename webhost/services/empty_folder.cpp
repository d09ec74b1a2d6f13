/*
 * Empties a folder by recursion over open directory descriptors instead of path strings. Each
 * level lists its names, then handles every entry relative to its own descriptor; a nested call
 * empties a subfolder and closes it before the parent removes it.
 */
#include "webhost/services/empty_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "webhost/services/file_methods_readonly.h"

namespace services {
namespace {

// Empties the folder open as `dirFd` and closes it.
void EmptyOpenFolder(int dirFd) {
  DIR* dir = ::fdopendir(dirFd);
  if (!dir) {
    ::close(dirFd);
    return;
  }
  // Collect the names first: deleting while reading may make readdir skip.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  // The stream owns the descriptor since fdopendir, so closedir at the end closes it and no
  // separate close may follow.
  const int fd = ::dirfd(dir);
  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // A subfolder that keeps an entry, such as a read-only file, makes the following removal
      // fail and so stays.
      if (child >= 0) EmptyOpenFolder(child);
      ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    } else if (!IsReadOnlyFile(st)) {
      ::unlinkat(fd, name.c_str(), 0);
    }
  }
  ::closedir(dir);
}

}  // namespace

void EmptyFolder(const std::string& folder) {
  if (folder.empty()) return;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) EmptyOpenFolder(fd);
}

}  // namespace services

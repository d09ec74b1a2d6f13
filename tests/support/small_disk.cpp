/*
 * Mounts a size-limited tmpfs on a fresh mkdtemp folder, so that a test can fill a disk without
 * touching the real one. The constructor returns at the first step that fails and leaves the
 * reason in why_; the destructor undoes just the steps that were reached.
 */
#include "tests/support/small_disk.h"

#include <stdlib.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

namespace testing_support {

SmallDisk::SmallDisk(int megabytes) {
  std::string tmpl = std::filesystem::temp_directory_path().string() + "/velto-disk-XXXXXX";
  if (!::mkdtemp(tmpl.data())) {
    why_ = "mkdtemp failed";
    return;
  }
  path_ = tmpl;
  if (::geteuid() != 0) {
    why_ = "mounting a small disk needs root";
    return;
  }
  const std::string options = "size=" + std::to_string(megabytes) + "m,mode=0755";
  if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    why_ = std::string("tmpfs cannot be mounted: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH lets the unmount succeed while a file below is still open; a plain one would fail
  // with EBUSY, and the rmdir after it too.
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  if (!path_.empty()) ::rmdir(path_.c_str());
}

uint64_t SmallDisk::FreeBytes() const {
  struct statvfs fs {};
  if (::statvfs(path_.c_str(), &fs) != 0) return 0;
  return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
}

std::string SmallDisk::Listing() const {
  std::set<std::string> lines;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // The cut keeps the slash: a file x of 5 bytes gives "/x 5".
    std::string line = it->path().string().substr(path_.size());
    if (it->is_regular_file(ec)) line += " " + std::to_string(it->file_size(ec));
    lines.insert(line);
  }
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace testing_support

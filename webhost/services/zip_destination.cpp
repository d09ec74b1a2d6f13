/*
 * Creates folders and files below a base folder by walking descriptors one level at a time, so
 * names from an archive cannot lead outside it. MakeFolder and CreateFile both reduce the name
 * with NormalizeZipPath and then go through OpenLevels, which opens the base on first use. The
 * base and the last folder stay open, as neighbouring entries often share a folder; the object
 * owns both descriptors until Reset, SetBase or its destructor closes them.
 */
#include "webhost/services/zip_destination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "webhost/services/file_methods_readonly.h"
#include "webhost/services/zip_names.h"

namespace services {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Opens (creating when missing) one level below `parentFd` without
// following a symbolic link.
int OpenOrMakeLevel(int parentFd, const std::string& name) {
  int fd = ::openat(parentFd, name.c_str(), kFolderFlags | O_NOFOLLOW);
  if (fd >= 0 || errno != ENOENT) return fd;
  // EEXIST means someone else made the name in between; the second open then decides whether it is
  // a real folder.
  if (::mkdirat(parentFd, name.c_str(), 0777) != 0 && errno != EEXIST) return -1;
  return ::openat(parentFd, name.c_str(), kFolderFlags | O_NOFOLLOW);
}

}  // namespace

// The parts are views into `name`, which must outlive them. "a/./b\..//c" gives a, c, and
// "../../x" gives x.
std::vector<std::string_view> NormalizeZipPath(std::string_view name) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Runs once more at start == size, for the empty part after a trailing separator, which is then
  // dropped.
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !IsZipSeparator(name[end])) ++end;
    const std::string_view part = name.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  return parts;
}

ZipDestination::ZipDestination(std::string base) : base_(std::move(base)) {}

ZipDestination::~ZipDestination() { Reset(); }

void ZipDestination::SetBase(std::string base) {
  Reset();
  base_ = std::move(base);
}

void ZipDestination::Reset() {
  if (cachedFd_ >= 0) ::close(cachedFd_);
  if (baseFd_ >= 0) ::close(baseFd_);
  cachedFd_ = baseFd_ = -1;
  cachedKey_.clear();
}

int ZipDestination::OpenBase() {
  if (baseFd_ >= 0) return baseFd_;
  baseFd_ = ::open(base_.c_str(), kFolderFlags);
  if (baseFd_ < 0 && errno == ENOENT) {
    ::mkdir(base_.c_str(), 0777);
    // The result of mkdir is not tested: this open fails too if no folder came to be.
    baseFd_ = ::open(base_.c_str(), kFolderFlags);
  }
  return baseFd_;
}

int ZipDestination::OpenLevels(const std::vector<std::string_view>& parts) {
  const int base = OpenBase();
  // No parts means the base itself, so its descriptor is returned and the cache stays as it is.
  if (base < 0 || parts.empty()) return base;
  std::string key;
  // Parts hold no separators, so the joined key is unambiguous: {a, b} becomes "a/b/".
  for (std::string_view part : parts) key.append(part).push_back('/');
  if (cachedFd_ >= 0 && key == cachedKey_) return cachedFd_;

  int fd = base;
  for (std::string_view part : parts) {
    const int next = OpenOrMakeLevel(fd, std::string(part));
    // Intermediate levels are closed once the next is open or has failed, but never the base,
    // which later calls use again.
    if (fd != base) ::close(fd);
    if (next < 0) return -1;
    fd = next;
  }
  if (cachedFd_ >= 0) ::close(cachedFd_);
  cachedFd_ = fd;
  cachedKey_ = std::move(key);
  // The cache keeps ownership: callers must not close the result, and it is valid until another
  // folder is opened or Reset runs.
  return fd;
}

bool ZipDestination::MakeFolder(std::string_view folder) { return OpenLevels(NormalizeZipPath(folder)) >= 0; }

int ZipDestination::CreateFile(std::string_view path, unsigned mode, mode_t* replacedMode) {
  if (replacedMode) *replacedMode = 0;
  std::vector<std::string_view> parts = NormalizeZipPath(path);
  // A name ending in a separator, "." or ".." names no file.
  if (parts.empty() || IsZipSeparator(path.back())) return -1;
  // Checked on the raw name, since normalising would turn "a/b/.." into "a" and create a file of
  // that name.
  const std::string_view last = path.substr(path.find_last_of("/\\") + 1);
  if (last == "." || last == "..") return -1;
  const std::string fileName(parts.back());
  parts.pop_back();
  const int dirFd = OpenLevels(parts);
  if (dirFd < 0) return -1;

  struct stat st {};
  // Looks at the name itself, not at a link's target, so a symbolic link fails the S_ISREG test.
  if (::fstatat(dirFd, fileName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    // A read-only file stays, also for root, who could write it anyway.
    if (!S_ISREG(st.st_mode) || IsReadOnlyFile(st)) return -1;
    if (::unlinkat(dirFd, fileName.c_str(), 0) != 0) return -1;
    if (replacedMode) *replacedMode = st.st_mode & 0777;
  } else if (errno != ENOENT) {
    return -1;
  }
  // O_EXCL makes the call fail if anything took the name since the check. The umask still applies
  // to `mode`, and the caller closes the descriptor.
  return ::openat(dirFd, fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

}  // namespace services

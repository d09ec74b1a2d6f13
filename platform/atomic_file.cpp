/*
 * Replaces files as a whole and reads them back, so that a reader of the path meets the old or the
 * new content, not a half-written mix. WriteFileAtomically fills a temporary sibling and renames
 * it over the target. A writer killed in between leaves its sibling behind; RemoveStaleTempFiles
 * later finds such files by the name pattern that TempNameFor and IsTempNameOf share, so the two
 * must change together.
 */
#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <cstdio>
#include <ctime>
#include <random>

namespace platform {
namespace {

// The suffix keeps the file in the target's folder, since rename cannot cross file systems. The
// low 32 bits are padded to eight digits: 0x1a2b gives ".tmp00001a2b".
std::string TempNameFor(const std::string& path) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".tmp%08x", static_cast<unsigned>(rng()));
  return path + suffix;
}

}  // namespace

// write may take only part of the data, so the rest is offered again until none is left; empty
// data succeeds without a write.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view content) {
  // Keep the permissions of the file being replaced, if any.
  mode_t mode = 0644;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;

  // A name taken already (left by a killed writer, or drawn by a process
  // forked with the same generator state) is passed over.
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    tmp = TempNameFor(path);
    // O_EXCL makes an existing name fail with EEXIST, which draws another, up to 16 times; other
    // errors end the loop.
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return false;
  // Synced before the rename, or a crash could leave the new name on incomplete data.
  bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
  // close stands first so that it runs even after a failed write.
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return true;
  const int error = errno;  // the reason, for the caller's message
  ::unlink(tmp.c_str());
  errno = error;
  return false;
}

bool IsTempNameOf(std::string_view name) {
  // "<file>.tmp" + eight lower-case hex digits, as TempNameFor makes them.
  constexpr size_t kTail = 4 + 8;
  // Something must precede the 12-character tail: "a.tmp0000001f" passes, ".tmp0000001f" alone
  // does not.
  if (name.size() <= kTail) return false;
  std::string_view tail = name.substr(name.size() - kTail);
  if (!tail.starts_with(".tmp")) return false;
  for (char c : tail.substr(4))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

int RemoveStaleTempFiles(const std::string& folder, int olderThanSeconds) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  const time_t now = ::time(nullptr);
  int removed = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (!IsTempNameOf(e->d_name)) continue;
    struct stat st {};
    // Only regular files of this user that are old enough go; a younger one may belong to a writer
    // still at work. With a limit of 60, an age of 59 seconds stays and 60 goes.
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid() || now - st.st_mtime < olderThanSeconds)
      continue;
    if (::unlinkat(::dirfd(dir), e->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

// A failed open leaves `out` untouched, while a failed read leaves the part read so far.
bool ReadWholeFile(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.clear();
  struct stat st {};
  // The size is only a hint for the reservation; the loop reads to the end even if the file grows
  // or reports size 0.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace platform

/*
 * Implements file, INI and registry calls that report failure only through their return value.
 * Deleting, copying and moving first inspect the entry itself with lstat, so a symbolic link as
 * destination is replaced rather than written through. A copy is built in a temporary file and
 * renamed into place, and a move falls back on that copy when a plain rename cannot cross file
 * systems.
 */
#include "webhost/services/file_methods.h"

#include <fcntl.h>
#include <glob.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "webhost/services/empty_folder.h"
#include "webhost/services/file_methods_readonly.h"

namespace services {
namespace {

constexpr size_t kRegBufferUnits = 4096;

// True when `path` may be replaced: missing, or an entry that is not a
// read-only file.
bool Replaceable(const std::string& path) {
  // Only a definite "does not exist" counts as missing; any other lstat error, such as a folder
  // that may not be searched, refuses the replacement.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  return !S_ISDIR(st.st_mode) && !IsReadOnlyFile(st);
}

std::string FolderOrProgramFolder(const std::string& folder) {
  return folder.empty() ? common::GetModulePath(0) : folder;
}

// Counts UTF-16 units without converting: "é" (two bytes, one lead) gives 1, while an emoji of
// four bytes gives 2. Continuation bytes add nothing.
size_t Utf16Length(const std::string& utf8) {
  size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++units;  // one per lead byte
    if ((c & 0xF8) == 0xF0) ++units;  // 4-byte forms need a surrogate pair
  }
  return units;
}

// Copies the open regular file `in` into a new temporary file beside
// `destination`, then renames it over the destination.
bool CopyInto(int in, const struct stat& st, const std::string& destination) {
  // The temporary file must lie in the destination's folder, because rename replaces atomically
  // only within one file system.
  std::string temp = destination + ".XXXXXX";
  const int out = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) return false;
  bool ok = true;
  // sendfile advances `done` itself and may copy less than asked. A result of 0 means the source
  // shrank meanwhile; it counts as a failure, since otherwise the loop would never end.
  for (off_t done = 0; ok && done < st.st_size;) {
    const ssize_t n = ::sendfile(out, in, &done, static_cast<size_t>(st.st_size - done));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
  }
  // Mode and times are set after the data, as writing would change the modification time again.
  // mkostemp creates the file with mode 0600, so the source's mode has to be applied explicitly.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ok = ok && ::fchmod(out, st.st_mode & 07777) == 0 && ::futimens(out, times) == 0;
  // close stands on the left so that it runs even after a failure; its own error also fails the
  // copy.
  ok = ::close(out) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), destination.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

std::string GetAppPath() { return common::GetModulePath(0); }

std::string GetAppName() {
  const std::string name = common::GetModuleName();
  const size_t dot = name.rfind('.');
  // Only the last extension goes: "a.tar.gz" gives "a.tar", and ".name" stays whole because its
  // only dot comes first.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string GetConfigString(const std::string& section, const std::string& key, const std::string& file,
                            const std::string& appFolder) {
  return common::ReadIniString(section, key, common::ResolveIniPath(file, FolderOrProgramFolder(appFolder)));
}

int SetConfigString(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& file, const std::string& appFolder) {
  const std::string path = common::ResolveIniPath(file, FolderOrProgramFolder(appFolder));
  return common::WriteIniString(section, key, value, path) ? 1 : 0;
}

int DeleteFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) return 0;
  if (S_ISDIR(st.st_mode) || IsReadOnlyFile(st)) return 0;
  return ::unlink(path.c_str()) == 0 ? 1 : 0;
}

int CopyFile(const std::string& source, const std::string& destination) {
  if (source.empty() || destination.empty() || !Replaceable(destination)) return 0;
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return 0;
  struct stat st {};
  const bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode) && CopyInto(in, st, destination);
  ::close(in);
  return ok ? 1 : 0;
}

int MoveFile(const std::string& source, const std::string& destination) {
  struct stat st {};
  if (source.empty() || destination.empty() || ::lstat(source.c_str(), &st) != 0) return 0;
  if (!Replaceable(destination)) return 0;
  if (::rename(source.c_str(), destination.c_str()) == 0) return 1;
  // EXDEV means the two paths are on different file systems. Only a regular file is copied then; a
  // folder or symbolic link is not moved.
  if (errno != EXDEV || !S_ISREG(st.st_mode)) return 0;
  if (!CopyFile(source, destination)) return 0;
  // The copy is in place; a source that cannot be deleted stays as well.
  ::unlink(source.c_str());
  return 1;
}

int DeleteDirectory(const std::string& path) {
  if (path.empty()) return 0;
  EmptyFolder(path);
  ::rmdir(path.c_str());
  return 0;
}

std::string GetRegString(int root, const std::string& subkey, const std::string& name) {
  const platform::Registry registry;
  auto value = registry.GetValue(root, subkey, name);
  if (!value || !value->IsString()) return {};
  // The text ends at the first NUL; without one, find gives npos and substr keeps everything. The
  // length limit applies to the shortened text, and exactly 4096 units still pass.
  std::string text = value->data.substr(0, value->data.find('\0'));
  if (Utf16Length(text) > kRegBufferUnits) return {};
  return text;
}

bool SetRegString(int root, const std::string& subkey, const std::string& name, const std::string& text) {
  platform::Registry registry;
  registry.SetString(root, subkey, name, text);
  return true;
}

std::string GetFilePath(const std::string& path) {
  if (path.empty()) return {};
  struct stat st {};
  // The literal name is tried before the pattern, so an existing "a[1].txt" is found although its
  // brackets would match only "a1.txt" as a wildcard.
  bool found = ::lstat(path.c_str(), &st) == 0;
  if (!found && path.find_first_of("*?[") != std::string::npos) {
    glob_t g{};
    found =
        ::glob(path.c_str(), GLOB_NOSORT | GLOB_NOESCAPE | GLOB_PERIOD, nullptr, &g) == 0 && g.gl_pathc > 0;
    ::globfree(&g);
  }
  return found ? common::PathFolderPart(path, 1) : std::string();
}

}  // namespace services

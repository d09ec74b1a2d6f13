/*
 * Extracts the entries of an archive in index order through a ZipReader and stops at the first
 * failure. The arguments and the archive's existence are checked before any folder is made, so a
 * call with a wrong path leaves the disk as it was. The short overload is the long one without a
 * callback.
 */
#include "webhost/services/unzip_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/paths.h"
#include "webhost/services/zip_reader.h"

namespace services {

platform::Result<void> UnzipFile(const std::string& zipPath, const std::string& destination) {
  return UnzipFile(zipPath, destination, nullptr);
}

platform::Result<void> UnzipFile(const std::string& zipPath, const std::string& destination,
                                 const std::function<void(const ZipItem&)>& extracted) {
  using platform::Failure;
  // This test comes first and sets no EINVAL, so an empty destination differs from the
  // one-character one below.
  if (destination.empty() || zipPath.empty()) return Failure("UnzipFile: an empty argument");
  struct stat st {};
  // Before the length test, so a missing archive reports its own errno even when the destination
  // is too short.
  if (::stat(zipPath.c_str(), &st) != 0) return Failure::FromErrno("UnzipFile: " + zipPath);
  if (destination.size() < 2) return Failure("UnzipFile: destination too short: " + destination, EINVAL);
  // The destination's parents are made here; its last level is made by the
  // extraction itself, so a trailing "/" or none both work.
  if (!common::FolderExists(destination) && !common::CreateFolderPath(common::PathFolderPart(destination, 0)))
    return Failure("UnzipFile: " + destination + " cannot be made");

  ZipReader reader;
  if (reader.Open(zipPath) != ZipOk) return Failure("UnzipFile: " + zipPath + " is no readable archive");
  if (reader.SetBaseFolder(destination) != ZipOk)
    return Failure("UnzipFile: " + destination + " is unusable");
  ZipItem item;
  // Index -1 asks for the archive as a whole, and `index` then holds the number of entries: with
  // 3, the loop runs over 0, 1 and 2.
  if (reader.GetItem(-1, item) != ZipOk) return Failure("UnzipFile: " + zipPath + " lists no entries");
  const int32_t count = item.index;
  for (int32_t i = 0; i < count; ++i) {
    ZipItem entry;
    reader.GetItem(i, entry);  // a failure shows again in ExtractItem
    if (reader.ExtractItem(i, entry.name) != ZipOk)
      return Failure("UnzipFile: entry " + std::to_string(i) + " of " + zipPath + " cannot be extracted");
    // Reached only after the entry was extracted, so a failing entry is not reported to the
    // callback.
    if (extracted) extracted(entry);
  }
  return {};
}

}  // namespace services

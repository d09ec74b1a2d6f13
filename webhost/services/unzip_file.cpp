#include "webhost/services/unzip_file.h"

#include <sys/stat.h>

#include <stdexcept>

#include "platform/paths.h"
#include "webhost/services/zip_reader.h"

namespace services {

int UnzipFile(const std::string& zipPath, const std::string& destination) {
  return UnzipFile(zipPath, destination, nullptr);
}

int UnzipFile(const std::string& zipPath, const std::string& destination,
              const std::function<void(const ZipItem&)>& extracted) {
  if (destination.empty() || zipPath.empty()) return 0;
  struct stat st {};
  if (::stat(zipPath.c_str(), &st) != 0) return 0;
  if (destination.size() < 2) throw std::invalid_argument("UnzipFile: destination too short: " + destination);
  // The destination's parents are made here; its last level is made by the
  // extraction itself, so a trailing "/" or none both work.
  if (!common::FolderExists(destination) && !common::CreateFolderPath(common::PathFolderPart(destination, 0)))
    return 0;

  ZipReader reader;
  if (reader.Open(zipPath) != ZipOk) return 0;
  if (reader.SetBaseFolder(destination) != ZipOk) return 0;
  ZipItem item;
  if (reader.GetItem(-1, item) != ZipOk) return 0;
  const int32_t count = item.index;
  for (int32_t i = 0; i < count; ++i) {
    ZipItem entry;
    reader.GetItem(i, entry);  // a failure shows again in ExtractItem
    if (reader.ExtractItem(i, entry.name) != ZipOk) return 0;
    if (extracted) extracted(entry);
  }
  return 1;
}

}  // namespace services

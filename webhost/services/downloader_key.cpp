/*
 * Packs the page's two ids into one 64-bit key and back, computes percentages, and turns folder
 * and file names into paths below a base folder. It works on integers and text alone and never
 * touches the disk. MakeDownloadTarget sends both names through Slashed and SplitRelative before
 * Joined builds a path from the parts.
 */
#include "webhost/services/downloader_key.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace services {
namespace {

std::string Slashed(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// The parts of a relative path; false when it is absolute or has a ".." part.
bool SplitRelative(const std::string& path, std::vector<std::string>& parts) {
  if (!path.empty() && path.front() == '/') return false;
  std::stringstream in(path);
  for (std::string part; std::getline(in, part, '/');) {
    if (part == "..") return false;
    if (part.empty() || part == ".") continue;
    parts.push_back(part);
  }
  return true;
}

std::string Joined(const std::string& base, const std::vector<std::string>& parts) {
  std::string out = base;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  for (const std::string& part : parts) {
    if (out.empty() || out.back() != '/') out += '/';
    out += part;
  }
  return out;
}

}  // namespace

int64_t MakeDownloadKey(int32_t idHigh, int32_t idLow) {
  const uint64_t high = static_cast<uint64_t>(static_cast<uint32_t>(idHigh)) << 32;
  // Going through int64_t extends the sign: idHigh 5 with idLow -1 gives 0x00000004FFFFFFFF, which
  // KeyHigh reads as 4 and KeyLow as -1.
  const uint64_t low = static_cast<uint64_t>(static_cast<int64_t>(idLow));
  return static_cast<int64_t>(high + low);
}

int32_t KeyHigh(int64_t key) { return static_cast<int32_t>(static_cast<uint64_t>(key) >> 32); }

int32_t KeyLow(int64_t key) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(key)));
}

std::optional<int32_t> WholePercent(int64_t done, int64_t total) {
  if (total <= 0) return std::nullopt;
  // Rounding down keeps 100 for a full count: 999 of 1,000 bytes gives 99.
  const int64_t percent = std::clamp<int64_t>(done, 0, total) * 100 / total;
  return static_cast<int32_t>(percent);
}

std::optional<DownloadTarget> MakeDownloadTarget(const std::string& programFolder, const std::string& folder,
                                                 const std::string& fileName) {
  std::vector<std::string> folderParts, nameParts;
  if (!SplitRelative(Slashed(folder), folderParts)) return std::nullopt;
  const std::string name = Slashed(fileName);
  // SplitRelative drops empty parts, so "a/" would pass as the file "a" without the last test; the
  // empty check before it also keeps back() off an empty string.
  if (!SplitRelative(name, nameParts) || nameParts.empty() || name.back() == '/') return std::nullopt;
  DownloadTarget target;
  target.folder = Joined(programFolder, folderParts);
  // A fileName with folders of its own ("sub/a.zip") names a file below
  // folder; those folders are not created.
  target.file = Joined(target.folder, nameParts);
  return target;
}

}  // namespace services

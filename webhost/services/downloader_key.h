#pragma once
// The download key and the arithmetic around it: pure functions shared by the
// downloader's table and its tests.
#include <cstdint>
#include <optional>
#include <string>

namespace services {

// idHigh * 2^32 + idLow with idLow signed, wrapping like 64-bit two's
// complement (idHigh = INT32_MIN with a negative idLow would overflow a plain
// signed multiply-add).
int64_t MakeDownloadKey(int32_t idHigh, int32_t idLow);
// The halves reported back to the page: for a negative idLow the high half is
// idHigh - 1.
int32_t KeyHigh(int64_t key);
int32_t KeyLow(int64_t key);

// Whole percent of done/total in 64-bit integer arithmetic, rounded down and
// kept within 0..100; nullopt when total is unknown (0 or less).
std::optional<int32_t> WholePercent(int64_t done, int64_t total);

// The target file of a download: programFolder + folder + "/" + fileName.
// nullopt when folder or fileName would leave the program folder (absolute,
// or with a ".." part) or when fileName names no file. "\" counts as a
// separator too: pages written for Windows pass "Downloads\Soft".
struct DownloadTarget {
  std::string folder;  // programFolder + folder, to be created; ends without "/"
  std::string file;    // the full path of the file
};
std::optional<DownloadTarget> MakeDownloadTarget(const std::string& programFolder, const std::string& folder,
                                                 const std::string& fileName);

// URLs longer than this are refused.
inline constexpr size_t kMaxDownloadUrlLength = 4095;

}  // namespace services

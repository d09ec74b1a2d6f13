// Game pictures from Windows programs: how many icons SaveIcon extracts per
// second from a folder of PE files, and the longest time one call held the
// calling (UI) thread. The folder mixes the test programs' icon kinds with a
// few 512 MB programs (an installer-style payload after the image), which
// must cost no more than small ones because only the resources are read.
#include <fcntl.h>
#include <unistd.h>

#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/game_entry/save_icon.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kSmallFiles = 240;
constexpr int kLargeFiles = 4;
constexpr off_t kLargeBytes = off_t{512} << 20;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::vector<std::string> MakeFolder(const fs::path& fixtures, const fs::path& folder) {
  const char* kinds[] = {"alpha32.exe", "paletted.exe", "png256.exe"};
  std::vector<std::string> files;
  for (int i = 0; i < kSmallFiles + kLargeFiles; ++i) {
    const fs::path file = folder / ("game" + std::to_string(i) + ".exe");
    fs::copy_file(fixtures / kinds[i % 3], file, fs::copy_options::overwrite_existing);
    if (i >= kSmallFiles && truncate(file.c_str(), kLargeBytes) != 0) std::perror("truncate");
    files.push_back(file);
  }
  return files;
}

}  // namespace

int main() {
  const fs::path fixtures = VELTO_PE_FIXTURE_DIR;
  if (fixtures.empty() || !fs::exists(fixtures / "png256.exe")) {
    std::fprintf(stderr, "bench icons: no PE fixtures (they need the tests and mingw-w64)\n");
    return 1;
  }
  char pattern[] = "/tmp/velto-icons-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path root = pattern;
  fs::create_directories(root / "games");
  fs::create_directories(root / "program");
  const std::vector<std::string> files = MakeFolder(fixtures, root / "games");
  const std::string program = (root / "program").string() + "/";

  // Synchronous: what the bridge does inside the page's call.
  double longest = 0;
  double longestLarge = 0;
  double firstCall = 0;
  const Clock::time_point start = Clock::now();
  for (size_t i = 0; i < files.size(); ++i) {
    const Clock::time_point before = Clock::now();
    game_entry::SaveIcon(program, files[i], "s" + std::to_string(i));
    const double ms = Ms(Clock::now() - before);
    longest = std::max(longest, ms);
    if (i == 0) firstCall = ms;  // loads the image decoders once
    if (i >= kSmallFiles) longestLarge = std::max(longestLarge, ms);
  }
  const double totalMs = Ms(Clock::now() - start);

  // Asynchronous: the UI thread only submits and receives completions.
  double longestAsync = 0;
  size_t completed = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const Clock::time_point before = Clock::now();
    game_entry::SaveIconAsync(program, files[i], "a" + std::to_string(i), [&completed, &longestAsync] {
      const Clock::time_point began = Clock::now();
      ++completed;
      longestAsync = std::max(longestAsync, Ms(Clock::now() - began));
    });
    longestAsync = std::max(longestAsync, Ms(Clock::now() - before));
  }
  while (completed < files.size()) g_main_context_iteration(nullptr, TRUE);

  size_t written = 0;
  for (const auto& entry : fs::directory_iterator(root / "program" / "GamePic"))
    written += entry.path().extension() == ".png";
  fs::remove_all(root);

  std::printf("files: %zu (%d of %lld MB)\n", files.size(), kLargeFiles,
              static_cast<long long>(kLargeBytes >> 20));
  std::printf("pictures_written: %zu\n", written);
  std::printf("first_call_ms: %.2f\n", firstCall);
  std::printf("max_large_file_ms: %.2f\n", longestLarge);
  std::printf("max_ui_block_async_ms: %.3f\n", longestAsync);
  std::printf("icons_per_s: %.0f\n", files.size() * 1000.0 / totalMs);
  std::printf("max_ui_block_ms: %.2f\n", longest);
  return written == 2 * files.size() ? 0 : 1;
}

// Downloads one URL with the downloader into <folder>/<file> and prints the
// wall time. bench/download.sh runs it against `curl -o` on the same file.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "webhost/services/downloader.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s URL PROGRAM_FOLDER FILE_NAME\n", argv[0]);
    return 2;
  }
  std::mutex mutex;
  std::condition_variable finished;
  // 0 stands for "still running", which the wait below relies on. The mutex guards this and
  // progressCalls, since the sink may run on another thread.
  int final = 0;
  int progressCalls = 0;
  services::DownloaderOptions options;
  options.programFolder = argv[2];
  options.sink = [&](int32_t event, int32_t, int32_t, int32_t) {
    std::lock_guard lock(mutex);
    // Progress is only counted; whatever other event comes is taken as the end of the download.
    if (event == services::kEventProgress) {
      ++progressCalls;
      return;
    }
    final = event;
    finished.notify_all();
  };
  // Declared after the state its sink refers to, so it is destroyed before that state.
  services::Downloader downloader(options);
  const auto start = std::chrono::steady_clock::now();
  if (downloader.DownloadFile(argv[1], argv[3], "", 1, 1) != 1) {
    std::fprintf(stderr, "download not started\n");
    return 1;
  }
  std::unique_lock lock(mutex);
  // The condition is tested before sleeping, so an end that came before this line is not missed.
  finished.wait(lock, [&] { return final != 0; });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("final event %d after %d progress calls in %.3f s\n", final, progressCalls, seconds);
  return final == services::kEventComplete ? 0 : 1;
}

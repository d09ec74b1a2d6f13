// Extraction of a ~300 MB archive of 5,000 files: UnzipFile against
// Info-ZIP's "unzip -o -q" on the same archive, each run three times into a
// fresh folder, the best run of each counted. Prints the ratio last.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/services/zip_builder.h"
#include "webhost/services/unzip_file.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 5000;

// Game-release-like content: mostly incompressible (packed assets), with
// stretches of text; sizes from 1 KB to ~120 KB in a few folders.
void MakeArchive(const std::string& path) {
  // The fixed seed gives the same names, sizes and contents on every run, so results can be
  // compared.
  std::mt19937_64 rng(42);
  const std::string text = "function OnDownloadProgress(event, high, low, percent) { return percent; }\n";
  std::vector<testing_support::ZipEntrySpec> entries;
  for (int i = 0; i < kFiles; ++i) {
    testing_support::ZipEntrySpec e;
    // 20 and 7 share no factor, so the files spread over 140 folders; file 21 goes to data1/sub0.
    // The index in the name keeps each entry unique.
    e.name = "game/data" + std::to_string(i % 20) + "/sub" + std::to_string(i % 7) + "/file" +
             std::to_string(i) + ".bin";
    // From 1024 to 123,903 bytes, about 62 KB on average, which over 5,000 files makes roughly 310
    // MB.
    const size_t size = 1024 + rng() % (120 * 1024);
    e.data.reserve(size);
    while (e.data.size() < size) {
      // About one chunk in three is the 75-byte text and the others are 4096 random bytes, so by
      // size nearly all of the data resists compression.
      if (rng() % 3 == 0) {
        e.data += text;
      } else {
        for (int k = 0; k < 512; ++k) {
          const uint64_t r = rng();
          e.data.append(reinterpret_cast<const char*>(&r), sizeof r);
        }
      }
    }
    // The last chunk may run past the chosen size; this cuts it back.
    e.data.resize(size);
    entries.push_back(std::move(e));
  }
  testing_support::BuildZip(path, entries);
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// User plus system time so far, for this process or for its children; callers subtract two
// readings to get the cost of one run.
double CpuSeconds(int who) {
  struct rusage ru {};
  ::getrusage(who, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The wall time includes starting the process, which RunOurs does not have to pay.
double RunInfoZip(const std::string& zip, const std::string& dest) {
  const auto start = Clock::now();
  // Children count here only once they have been waited for, so the second reading has to come
  // after waitpid.
  const double cpu = CpuSeconds(RUSAGE_CHILDREN);
  const pid_t pid = ::fork();
  // If unzip cannot be started the child exits with 127, which the status check below turns into a
  // failed benchmark.
  if (pid == 0) {
    ::execlp("unzip", "unzip", "-o", "-q", zip.c_str(), "-d", dest.c_str(), nullptr);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double s = Seconds(start);
  std::printf("  unzip cpu %.3f s\n", CpuSeconds(RUSAGE_CHILDREN) - cpu);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "unzip failed\n");
    std::exit(1);
  }
  return s;
}

double RunOurs(const std::string& zip, const std::string& dest) {
  const auto start = Clock::now();
  // Counts all threads of this process, so the CPU time can exceed the wall time if the extraction
  // runs in parallel.
  const double cpu = CpuSeconds(RUSAGE_SELF);
  const int ok = services::UnzipFile(zip, dest).ok() ? 1 : 0;
  const double s = Seconds(start);
  std::printf("  UnzipFile cpu %.3f s\n", CpuSeconds(RUSAGE_SELF) - cpu);
  if (ok != 1) {
    std::fprintf(stderr, "UnzipFile failed\n");
    std::exit(1);
  }
  return s;
}

}  // namespace

int main() {
  // VELTO_BENCH_DIR (default /tmp) picks the file system measured.
  const char* base = std::getenv("VELTO_BENCH_DIR");
  // An empty variable counts as unset. The string is changed in place by mkdtemp, so work must be
  // built after that call.
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/velto-bench-unzip-XXXXXX";
  if (!::mkdtemp(tmpl.data())) return 1;
  const fs::path work(tmpl);
  const std::string zip = (work / "release.zip").string();
  MakeArchive(zip);
  std::printf("archive: %.1f MB, %d files\n", fs::file_size(zip) / 1e6, kFiles);

  // Start values above any real run, so the first result replaces them.
  double ours = 1e9, infozip = 1e9;
  for (int run = 0; run < 3; ++run) {
    const std::string a = (work / "ours").string(), b = (work / "infozip").string();
    // Both folders are emptied and the disk flushed before the timing starts. The second sync
    // writes out what UnzipFile left behind, so that unzip does not compete with it.
    fs::remove_all(a);
    fs::remove_all(b);
    ::sync();
    const double o = RunOurs(zip, a);
    ::sync();
    const double i = RunInfoZip(zip, b);
    std::printf("run %d: UnzipFile %.3f s, unzip %.3f s\n", run + 1, o, i);
    ours = std::min(ours, o);
    infozip = std::min(infozip, i);
  }
  fs::remove_all(work);
  std::printf("unzipfile_seconds: %.3f\n", ours);
  std::printf("infozip_seconds: %.3f\n", infozip);
  // Below 1 means UnzipFile was faster: 1.5 s against 2.0 s prints 0.750.
  std::printf("unzip_vs_infozip_time_ratio: %.3f\n", ours / infozip);
  return 0;
}

// Reads and writes the game library value (GameData/Data) of 100 and of
// 10,000 games and reports the time per operation.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ini_file.h"

namespace {

// Builds one JSON object with the keys Game1 to GameN, a comma before each entry but the first.
// The names and paths hold multi-byte UTF-8, so the size reported later is in bytes, not
// characters.
std::string Library(int games) {
  std::string json = "{";
  for (int id = 1; id <= games; ++id) {
    if (id > 1) json += ",";
    json += "\"Game" + std::to_string(id) + "\":{\"Name\":\"游戏" + std::to_string(id) +
            "\",\"Type\":\"1\",\"Path\":\"/home/玩家/Games/游戏" + std::to_string(id) +
            "/game.exe\",\"Img\":\"GamePic/AbCdEf.png\"}";
  }
  return json + "}";
}

// Needs at least one run, as the middle element is read without a check. The 31 runs used here
// give index 15, the true middle.
template <class F>
double MedianMicros(int runs, F&& f) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    auto a = std::chrono::steady_clock::now();
    f();
    auto b = std::chrono::steady_clock::now();
    t.push_back(std::chrono::duration<double, std::micro>(b - a).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

struct Figures {
  double read_us, write_us;
  size_t bytes;
};

Figures Measure(const std::string& folder, int games) {
  const std::string file = folder + "/GameData" + std::to_string(games) + ".ini";
  const std::string data = Library(games);
  // The large value lies between two small sections, so the timed calls work on a file that holds
  // more than the value itself.
  common::WriteIniString("GameId", "ids", "1,2,3", file);
  common::WriteIniString("GameData", "Data", data, file);
  common::WriteIniString("LastRunId", "ids", "3,2,1", file);
  Figures f{};
  f.bytes = data.size();
  // Adding up the sizes, and testing the sum below, keeps the results of the timed reads in use.
  size_t sink = 0;
  f.read_us = MedianMicros(31, [&] { sink += common::ReadIniString("GameData", "Data", file).size(); });
  // The appended digit goes 1, 0, 1 and so on, so each write differs from the value stored before
  // it and cannot pass as unchanged. The byte count reported leaves this digit out.
  int n = 0;
  f.write_us = MedianMicros(
      31, [&] { common::WriteIniString("GameData", "Data", data + std::to_string(++n % 2), file); });
  if (sink == 0) std::puts("");
  return f;
}

}  // namespace

int main() {
  // A writable array, because mkdtemp replaces the X characters in place.
  char tmpl[] = "/tmp/velto-bench-ini-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  const Figures small = Measure(tmpl, 100);
  const Figures large = Measure(tmpl, 10000);
  std::filesystem::remove_all(tmpl);
  std::printf("ini_100_bytes: %zu\nini_10000_bytes: %zu\n", small.bytes, large.bytes);
  std::printf("ini_100_read_us: %.1f\nini_100_write_us: %.1f\n", small.read_us, small.write_us);
  std::printf("ini_10000_read_us: %.1f\nini_10000_write_us: %.1f\n", large.read_us, large.write_us);
  // The large library has 100 times as many games, so a ratio near 100 means the time grows in
  // step with the size, and a much higher one that it grows faster.
  const double ratio = (large.read_us + large.write_us) / (small.read_us + small.write_us);
  std::printf("ini_10000_vs_100_ratio: %.1f\n", ratio);
  return 0;
}

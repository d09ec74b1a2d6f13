// Round trips of the page bridge with the real engine: a trivial bridge call
// (page -> program), a page call (program -> page, from the UI thread and
// from a worker), and a raw socket ping-pong with the same framing between
// two processes. Needs a display (bench/bridge.sh starts Xvfb).
#include <gtk/gtk.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "webhost/bridge/channel.h"
#include "webhost/gtk/host_window.h"
#include "webhost/gtk/html_ctrl.h"
#include "webhost/gtk/web_context.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 3000;
// The first 300 rounds of the raw, bridge and UI-thread page loops run but are not kept, so
// one-time start costs stay out of the medians. The worker loop has no warm-up of its own, as it
// comes after the others.
constexpr int kWarmUp = 300;

// Takes a copy, so sorting leaves the caller's samples in order. An even count gives the upper of
// the two middle values: 3000 samples give index 1500. No samples give 0.
double MedianMicros(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Turns the default main context on the calling thread until the condition holds. Each iteration
// may sleep until a source is ready, so a condition made true by another thread needs a wakeup of
// the context to be noticed.
bool RunUntil(const std::function<bool()>& done) {
  auto end = Clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (Clock::now() > end) return false;
    g_main_context_iteration(nullptr, TRUE);
  }
  return true;
}

// Two processes, one frame each way per round, as the bridge frames them.
double RawRoundTrip() {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  // main runs this before gtk_init, so the child does not inherit a display connection or threads
  // GTK has started.
  pid_t child = fork();
  if (child == 0) {
    // Each process closes the end it does not use. If the child kept a copy of the parent's end,
    // it would not see the stream end when the parent closes.
    close(fds[0]);
    webhost::Channel echo(fds[1]);
    echo.SetHandler([](const webhost::wire::Message& m) {
      return webhost::wire::Message(webhost::wire::Kind::Reply, m.seq, m.page, m.serial, "",
                                    webhost::wire::Args({g_variant_new_boolean(TRUE)}));
    });
    while (echo.ServeOne()) {
    }
    // Leaves without running exit handlers or flushing stdio buffers copied from the parent.
    _exit(0);
  }
  close(fds[1]);
  // The inner block ends the life of ping before waitpid, because the child leaves its loop only
  // once ServeOne returns false.
  std::vector<double> times;
  {
    webhost::Channel ping(fds[0]);
    for (int i = 0; i < kRounds + kWarmUp; ++i) {
      auto t0 = Clock::now();
      ping.Request(webhost::wire::Message(webhost::wire::Kind::PageCall, 0, 1, 1, "Trivial", nullptr));
      if (i >= kWarmUp) times.push_back(Micros(Clock::now() - t0));
    }
  }
  waitpid(child, nullptr, 0);
  return MedianMicros(times);
}

}  // namespace

int main() {
  double raw = RawRoundTrip();

  gtk_init(nullptr, nullptr);
  webhost::SetWebExtensionDirectory(VELTO_PROGRAM_DIR "/webext");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* placeholder = gtk_label_new("");
  // The same number, 1000, is passed to CreateFromPlaceholder below; change both together.
  gtk_widget_set_name(placeholder, "1000");
  gtk_widget_set_size_request(placeholder, 400, 300);
  gtk_container_add(GTK_CONTAINER(box), placeholder);
  gtk_container_add(GTK_CONTAINER(window), box);
  webhost::HostWindow::Attach(GTK_WINDOW(window));

  std::vector<Clock::time_point> pings;
  // Room for every expected ping up front, so the handler does not reallocate in the middle of a
  // measurement.
  pings.reserve(kRounds + kWarmUp + 1);
  auto table = std::make_shared<webhost::MethodTable>();
  table->AddVoid("Ping", {}, [&](const webhost::CallArgs&) { pings.push_back(Clock::now()); });
  webhost::CHtmlCtrl ctrl;
  ctrl.SetMethodTable(table);
  bool loaded = false;
  ctrl.onDocumentComplete = [&](const std::string&) { loaded = true; };
  ctrl.CreateFromPlaceholder(1000, window);
  gtk_widget_show_all(window);
  ctrl.Navigate("res:///bench/Velto/1");
  // Both conditions are needed: the callback tells that loading ended, and the document is
  // dereferenced right below.
  if (!RunUntil([&] { return loaded && ctrl.CurrentDocument(); })) {
    std::fprintf(stderr, "the bench page did not load\n");
    return 1;
  }
  auto page = ctrl.CurrentDocument();

  // Bridge call: the time between consecutive Ping handlers is one round
  // trip (answer back to the page, next call in).
  page->CallPageFunction("Loop", {kRounds + kWarmUp + 1});
  // 3301 pings give 3300 gaps. Starting at index 301 drops the first 300 and keeps 3000. Nothing
  // waits here, so the pings must have been handled by the time the Loop call returns.
  std::vector<double> bridge;
  for (size_t i = kWarmUp + 1; i < pings.size(); ++i) bridge.push_back(Micros(pings[i] - pings[i - 1]));

  std::vector<double> pageCalls;
  for (int i = 0; i < kRounds + kWarmUp; ++i) {
    auto t0 = Clock::now();
    page->CallPageFunction("Trivial", {});
    if (i >= kWarmUp) pageCalls.push_back(Micros(Clock::now() - t0));
  }

  std::vector<double> workerCalls;
  bool workerDone = false;
  // The UI thread keeps its main loop turning while this runs, so work the calls hand to that loop
  // can proceed. Only the worker touches workerCalls until the join.
  std::thread worker([&] {
    for (int i = 0; i < kRounds / 3; ++i) {
      auto t0 = Clock::now();
      page->CallPageFunction("Trivial", {});
      workerCalls.push_back(Micros(Clock::now() - t0));
    }
    workerDone = true;
    // The UI thread may be asleep inside an iteration; without this it could stay there with the
    // flag already set.
    g_main_context_wakeup(nullptr);
  });
  RunUntil([&] { return workerDone; });
  worker.join();

  double bridgeMedian = MedianMicros(bridge), pageMedian = MedianMicros(pageCalls);
  std::printf("rounds: %d\n", kRounds);
  std::printf("bridge_call_median_us: %.1f\n", bridgeMedian);
  std::printf("page_call_median_us: %.1f\n", pageMedian);
  std::printf("page_call_from_worker_median_us: %.1f\n", MedianMicros(workerCalls));
  std::printf("raw_socket_round_trip_median_us: %.1f\n", raw);
  // A raw time of 0 means that no socket pair could be made; the ratios then print as 0 instead of
  // dividing by it.
  std::printf("bridge_call_vs_raw_ratio: %.2f\n", raw > 0 ? bridgeMedian / raw : 0);
  std::printf("page_call_vs_raw_ratio: %.2f\n", raw > 0 ? pageMedian / raw : 0);
  gtk_widget_destroy(window);
  return 0;
}

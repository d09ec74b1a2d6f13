// The UI queue: calls from workers reach the UI thread in order, no poster
// ever waits for it, and a queue destroyed with calls pending drops them.
#include "platform/ui_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace common {
namespace {

// A private main context standing in for the UI thread's, run by the test's
// thread only when the test says so (a UI thread that is busy meanwhile).
class UiContext {
 public:
  UiContext() : context_(g_main_context_new()) {}
  ~UiContext() {
    RunPending();
    g_main_context_unref(context_);
  }
  GMainContext* get() const { return context_; }
  void RunPending() {
    while (g_main_context_iteration(context_, FALSE)) {
    }
  }
  // Runs fn from inside a dispatch of the context, as UI code does.
  void RunInside(std::function<void()> fn) {
    GSource* source = g_idle_source_new();
    g_source_set_callback(
        source,
        [](gpointer data) {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        &fn, nullptr);
    g_source_attach(source, context_);
    g_source_unref(source);
    RunPending();
  }

 private:
  GMainContext* context_;
};

class Record {
 public:
  void Add(std::string item) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    items_.clear();
  }
  std::vector<std::string> Items() {
    std::lock_guard lock(mutex_);
    return items_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> items_;
};

TEST(UiQueue, WorkersPostWithoutWaitingAndCallsRunInOrderOnTheUiThread) {
  UiContext ui;
  UiQueue queue(ui.get());
  Record ran;
  std::vector<std::string> expected;
  std::atomic<bool> onUiThread{true};
  const std::thread::id uiThread = std::this_thread::get_id();
  // Two workers one after the other, then the UI thread runs its loop once:
  // nothing has run before that, and every call keeps its place.
  for (const char* worker : {"a", "b"}) {
    std::thread([&, worker] {
      for (int i = 0; i < 50; ++i)
        queue.Post([&, item = std::string(worker) + std::to_string(i)] {
          if (std::this_thread::get_id() != uiThread) onUiThread = false;
          ran.Add(item);
        });
    }).join();
    for (int i = 0; i < 50; ++i) expected.push_back(std::string(worker) + std::to_string(i));
  }
  EXPECT_TRUE(ran.Items().empty()) << "nothing runs before the UI thread's loop";
  ui.RunPending();
  EXPECT_EQ(ran.Items(), expected);
  EXPECT_TRUE(onUiThread.load());
}

TEST(UiQueue, APostOnTheUiThreadRunsAtOnceAfterWhatWasQueued) {
  UiContext ui;
  UiQueue queue(ui.get());
  Record ran;
  std::thread([&] { queue.Post([&] { ran.Add("worker"); }); }).join();
  ui.RunInside([&] {
    queue.Post([&] { ran.Add("ui"); });
    ran.Add("after the post");
  });
  EXPECT_EQ(ran.Items(), (std::vector<std::string>{"worker", "ui", "after the post"}));

  // A call that posts again from inside the queue keeps the order too.
  ran.Clear();
  std::thread([&] {
    queue.Post([&] {
      ran.Add("first");
      queue.Post([&] { ran.Add("nested"); });
    });
    queue.Post([&] { ran.Add("second"); });
  }).join();
  ui.RunPending();
  EXPECT_EQ(ran.Items(), (std::vector<std::string>{"first", "second", "nested"}));
}

// A window that has to draw again after each call, as a page does after
// each report: its redraw waits at GTK's redraw priority.
class Window {
 public:
  Window(GMainContext* context, Record& record) : context_(context), record_(record) {}
  void Invalidate() {
    if (pending_) return;
    pending_ = true;
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_HIGH_IDLE + 20);  // GDK_PRIORITY_REDRAW
    g_source_set_callback(
        source,
        [](gpointer data) {
          auto* self = static_cast<Window*>(data);
          self->pending_ = false;
          self->record_.Add("draw");
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_source_attach(source, context_);
    g_source_unref(source);
  }

 private:
  GMainContext* context_;
  Record& record_;
  bool pending_ = false;
};

TEST(UiQueue, ABurstBelowDrawingLetsTheWindowDrawBetweenCalls) {
  const struct {
    const char* name;
    int priority;
    std::vector<std::string> expected;
  } cases[] = {
      // Each call the window must show is shown before the next one runs.
      {"below drawing", G_PRIORITY_DEFAULT_IDLE, {"found 0", "draw", "found 1", "draw", "found 2", "draw"}},
      // Above drawing the burst still runs one call per turn, in order; the
      // window draws once it is through.
      {"default", G_PRIORITY_DEFAULT, {"found 0", "found 1", "found 2", "draw"}},
  };
  for (const auto& c : cases) {
    UiContext ui;
    UiQueue queue(ui.get(), c.priority);
    Record ran;
    Window window(ui.get(), ran);
    // The worker posts its whole burst while the UI thread is busy.
    std::thread([&] {
      for (int i = 0; i < 3; ++i)
        queue.Post([&, i] {
          ran.Add("found " + std::to_string(i));
          window.Invalidate();
        });
    }).join();
    ui.RunPending();
    EXPECT_EQ(ran.Items(), c.expected) << c.name;
  }
}

TEST(UiQueue, DestroyedWithCallsPendingDropsThemAndLeavesNothingBehind) {
  UiContext ui;
  auto capture = std::make_shared<int>(0);
  Record ran;
  {
    UiQueue queue(ui.get());
    std::thread([&] {
      for (int i = 0; i < 10; ++i) queue.Post([&, capture] { ran.Add("late"); });
    }).join();
    EXPECT_EQ(capture.use_count(), 11);
  }
  EXPECT_EQ(capture.use_count(), 1) << "the dropped calls are freed with the queue";
  EXPECT_FALSE(g_main_context_pending(ui.get())) << "no idle source outlives the queue";
  ui.RunPending();
  EXPECT_TRUE(ran.Items().empty());

  // Closed on another thread while the UI thread is busy: later posts are
  // ignored, nothing runs.
  UiQueue queue(ui.get());
  queue.Post([&] { ran.Add("before close"); });
  std::thread([&] { queue.Close(); }).join();
  queue.Post([&] { ran.Add("after close"); });
  ui.RunPending();
  EXPECT_TRUE(ran.Items().empty());
}

}  // namespace
}  // namespace common

#pragma once
// Calls handed from worker threads to the UI thread (the thread that runs the
// main context, by default GLib's default one) without the worker waiting.
// Calls run in the order they were posted, from whatever threads: they go
// into one queue that a single idle source of the queue's priority drains,
// one call per turn of the main loop, so that sources of higher priority
// (input, drawing) run between the calls of a burst. A queue below drawing
// (G_PRIORITY_DEFAULT_IDLE) lets the window draw between every two calls. A
// post from the thread that runs the context first drains what is queued and
// then runs at once, so a call made on the UI thread never overtakes one
// posted before it, nor waits for the loop.
//
// Closing the queue (or destroying it) drops what has not run yet: the idle
// source holds only the shared state, never the owner, so a queue may be
// destroyed from any thread while calls are pending.
//
//   common::UiQueue events;                 // a member of the owner
//   events.Post([=] { FirePageEvent(e); }); // any thread, never waits
//   common::UiQueue found(nullptr, G_PRIORITY_DEFAULT_IDLE);  // after drawing
#include <glib.h>

#include <functional>
#include <memory>

namespace common {

class UiQueue {
 public:
  // context: the UI thread's main context; nullptr means the default one.
  // priority: the idle source's (GLib's G_PRIORITY_*).
  explicit UiQueue(GMainContext* context = nullptr, int priority = G_PRIORITY_DEFAULT);
  ~UiQueue();
  UiQueue(const UiQueue&) = delete;
  UiQueue& operator=(const UiQueue&) = delete;

  // Any thread; never waits for the UI thread. Ignored once closed.
  void Post(std::function<void()> call);
  // Drops every call that has not run; later posts are ignored. Any thread.
  void Close();

 private:
  struct State;
  static void Drain(State& state);
  static gboolean OnIdle(gpointer data);
  std::shared_ptr<State> state_;
};

}  // namespace common

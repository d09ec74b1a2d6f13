#include "platform/ui_queue.h"

#include <deque>
#include <mutex>
#include <utility>

namespace common {

struct UiQueue::State {
  GMainContext* context = nullptr;  // a reference
  int priority = G_PRIORITY_DEFAULT;
  std::mutex mutex;  // guards what follows
  std::deque<std::function<void()>> calls;
  GSource* source = nullptr;  // the pending idle source (a reference), if any
  bool closed = false;
};

// Runs the queued calls one by one; a call may post again (even re-enter
// Drain through a post on this thread): each call is taken off the queue
// before it runs, so nothing runs twice and the order holds.
void UiQueue::Drain(State& state) {
  for (;;) {
    std::function<void()> call;
    {
      std::lock_guard lock(state.mutex);
      if (state.closed || state.calls.empty()) return;
      call = std::move(state.calls.front());
      state.calls.pop_front();
    }
    try {
      call();
    } catch (...) {
      // Nothing crosses the main loop; the next call still runs.
    }
  }
}

// One call per dispatch: the loop looks at its other sources in between.
gboolean UiQueue::OnIdle(gpointer data) {
  auto& state = **static_cast<std::shared_ptr<State>*>(data);
  std::function<void()> call;
  GSource* self = nullptr;
  {
    std::lock_guard lock(state.mutex);
    if (!state.closed && !state.calls.empty()) {
      call = std::move(state.calls.front());
      state.calls.pop_front();
    }
    // The last call: from here on a post needs a new source.
    if (state.calls.empty()) self = std::exchange(state.source, nullptr);
  }
  // The context keeps its own reference until this dispatch returns.
  if (self) g_source_unref(self);
  if (call) {
    try {
      call();
    } catch (...) {
      // Nothing crosses the main loop; the next call still runs.
    }
  }
  return self ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

UiQueue::UiQueue(GMainContext* context, int priority) : state_(std::make_shared<State>()) {
  state_->context = g_main_context_ref(context ? context : g_main_context_default());
  state_->priority = priority;
}

UiQueue::~UiQueue() {
  Close();
  g_main_context_unref(state_->context);
}

void UiQueue::Post(std::function<void()> call) {
  if (g_main_context_is_owner(state_->context)) {
    Drain(*state_);
    {
      std::lock_guard lock(state_->mutex);
      if (state_->closed) return;
    }
    try {
      call();
    } catch (...) {
    }
    return;
  }
  std::lock_guard lock(state_->mutex);
  if (state_->closed) return;
  state_->calls.push_back(std::move(call));
  if (state_->source) return;  // the pending source will run it
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, state_->priority);
  g_source_set_callback(source, OnIdle, new std::shared_ptr<State>(state_),
                        [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
  state_->source = source;  // keeps the reference until it runs or is closed
  g_source_attach(source, state_->context);
}

void UiQueue::Close() {
  GSource* source = nullptr;
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    dropped.swap(state_->calls);
    source = std::exchange(state_->source, nullptr);
  }
  // Outside the lock: destroying runs the source's destroy notification, and
  // the dropped calls' captures may have destructors of their own.
  if (source) {
    g_source_destroy(source);
    g_source_unref(source);
  }
}

}  // namespace common

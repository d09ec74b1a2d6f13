#include "webhost/gtk/ui_thread.h"

#include <glib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace webhost {
namespace {

std::atomic<std::thread::id> g_uiThread{};

struct Pending {
  const std::function<bool()>* fn;
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  bool result = false;
};

gboolean RunPending(gpointer data) {
  auto* p = static_cast<Pending*>(data);
  bool result = false;
  try {
    result = (*p->fn)();
  } catch (...) {
    result = false;  // nothing crosses the main loop
  }
  std::lock_guard guard(p->lock);
  p->result = result;
  p->finished = true;
  p->done.notify_one();
  return G_SOURCE_REMOVE;
}

}  // namespace

void MarkUiThread() { g_uiThread = std::this_thread::get_id(); }

bool OnUiThread() { return g_uiThread.load() == std::this_thread::get_id(); }

bool RunOnUiThread(const std::function<bool()>& fn) {
  if (OnUiThread()) return fn();
  if (g_uiThread.load() == std::thread::id()) return false;  // no kit running
  Pending pending;
  pending.fn = &fn;
  // An idle source, not g_main_context_invoke: that would run fn on this
  // thread whenever the UI thread happens not to hold the context.
  g_autoptr(GSource) source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, RunPending, &pending, nullptr);
  g_source_attach(source, g_main_context_default());
  std::unique_lock lock(pending.lock);
  pending.done.wait(lock, [&] { return pending.finished; });
  return pending.result;
}

}  // namespace webhost

#include "webhost/gtk/ui_thread.h"

#include <glib.h>

#include <atomic>
#include <thread>

#include "platform/ui_queue.h"

namespace webhost {
namespace {

std::atomic<std::thread::id> g_uiThread{};

}  // namespace

void MarkUiThread() { g_uiThread = std::this_thread::get_id(); }

bool OnUiThread() { return g_uiThread.load() == std::this_thread::get_id(); }

void PostToUiThread(std::function<void()> call) {
  // Never destroyed: posts may come from workers until the process ends.
  static auto* queue = new common::UiQueue();
  queue->Post(std::move(call));
}

}  // namespace webhost

/*
 * Keeps one process-wide handler and two texts behind a single mutex, fills in a missing caption
 * and hands each request to the handler.
 */
#include "webhost/window/message_box.h"

#include <mutex>

#include "platform/paths.h"

namespace webhost {
namespace {
std::mutex g_lock;
MessageBoxHandler g_handler;
std::string g_appName;
std::string g_noBrowserText;
}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard guard(g_lock);
  std::swap(g_handler, handler);
  return handler;
}

int ShowMessageBox(const MessageBoxRequest& request) {
  MessageBoxHandler handler;
  {
    std::lock_guard guard(g_lock);
    // The copy lets the lock go before the handler runs: ApplicationName below takes the same
    // non-recursive mutex, and a handler may itself call these functions.
    handler = g_handler;
  }
  MessageBoxRequest r = request;
  if (r.caption.empty()) r.caption = ApplicationName();
  return handler ? handler(r) : IDOK;
}

void SetApplicationName(std::string name) {
  std::lock_guard guard(g_lock);
  g_appName = std::move(name);
}

std::string ApplicationName() {
  std::lock_guard guard(g_lock);
  return g_appName.empty() ? common::GetModuleName() : g_appName;
}

void SetNoBrowserText(std::string text) {
  std::lock_guard guard(g_lock);
  g_noBrowserText = std::move(text);
}

std::string NoBrowserText() {
  std::lock_guard guard(g_lock);
  return g_noBrowserText;
}

}  // namespace webhost

/*
 * Hands out integer handles for registered windows and turns them back into pointers under one
 * lock. Sending, posting and showing look the handle up first and do nothing when it is gone. The
 * lock covers the table alone, so a window's own code runs with it released and may call back in
 * here.
 */
#include "webhost/window/window_table.h"

#include <map>
#include <mutex>

namespace webhost {
namespace {

struct Table {
  std::mutex lock;
  // The pointers are not owned: a window has to be unregistered before it is destroyed, or lookups
  // would return a dangling pointer.
  std::map<int32_t, TableWindow*> windows;
  // Only counts up, so a closed window's handle is not passed on to the next one; starts at 1
  // because 0 names no window.
  int32_t next = 1;
  int32_t main = 0;
  std::function<void(std::function<void()>)> dispatcher;
};

Table& GetTable() {
  static Table table;
  return table;
}

}  // namespace

int32_t RegisterWindow(TableWindow* window) {
  Table& t = GetTable();
  std::lock_guard guard(t.lock);
  int32_t handle = t.next++;
  t.windows[handle] = window;
  return handle;
}

void UnregisterWindow(int32_t handle) {
  Table& t = GetTable();
  std::lock_guard guard(t.lock);
  t.windows.erase(handle);
  if (t.main == handle) t.main = 0;
}

TableWindow* FindWindow(int32_t handle) {
  Table& t = GetTable();
  std::lock_guard guard(t.lock);
  auto it = t.windows.find(handle);
  return it == t.windows.end() ? nullptr : it->second;
}

void SetMainWindow(int32_t handle) {
  Table& t = GetTable();
  std::lock_guard guard(t.lock);
  t.main = handle;
}

int32_t MainWindow() {
  Table& t = GetTable();
  std::lock_guard guard(t.lock);
  return t.windows.count(t.main) ? t.main : 0;
}

intptr_t SendWindowMessage(int32_t handle, uint32_t msg, intptr_t wParam, intptr_t lParam) {
  TableWindow* w = FindWindow(handle);
  return w ? w->HandleMessage(msg, wParam, lParam) : 0;
}

void SetPostDispatcher(std::function<void(std::function<void()>)> dispatcher) {
  Table& t = GetTable();
  std::lock_guard guard(t.lock);
  t.dispatcher = std::move(dispatcher);
}

void PostWindowMessage(int32_t handle, uint32_t msg, intptr_t wParam, intptr_t lParam) {
  std::function<void(std::function<void()>)> dispatcher;
  {
    Table& t = GetTable();
    std::lock_guard guard(t.lock);
    dispatcher = t.dispatcher;
  }
  // Captures the handle, not the pointer, so the lookup happens on delivery and a window
  // unregistered meanwhile is skipped.
  auto deliver = [=] { SendWindowMessage(handle, msg, wParam, lParam); };
  if (dispatcher) dispatcher(deliver);
  else deliver();
}

int32_t ShowTableWindow(int32_t handle, int32_t command) {
  TableWindow* w = FindWindow(handle);
  return w && w->Show(command) ? 1 : 0;
}

}  // namespace webhost

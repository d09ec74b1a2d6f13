#pragma once
// The process-wide table of our own windows. Pages see windows as small
// integer handles (GetMainWindow, GetParentWindow, SendMessage, ShowWindow
// accept each other's values); 0 names no window. UI thread only, except
// PostWindowMessage.
#include <cstdint>
#include <functional>

namespace webhost {

// Window messages that our windows understand.
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_HOST_COMMAND = 2026;  // WM_USER + 1002
inline constexpr int32_t SC_MOVE = 0xF010;         // WM_SYSCOMMAND wParam & 0xFFF0

// Show commands of ShowWindow.
enum ShowCommand : int32_t {
  SW_HIDE = 0,
  SW_SHOWNORMAL = 1,
  SW_SHOWMINIMIZED = 2,
  SW_SHOWMAXIMIZED = 3,
  SW_SHOWNOACTIVATE = 4,
  SW_SHOW = 5,
  SW_MINIMIZE = 6,
  SW_SHOWMINNOACTIVE = 7,
  SW_SHOWNA = 8,
  SW_RESTORE = 9,
  SW_SHOWDEFAULT = 10,
  SW_FORCEMINIMIZE = 11,
};

// One of our windows, as the table sees it (the GTK layer implements it).
class TableWindow {
 public:
  virtual ~TableWindow() = default;
  // Handles a message synchronously and returns its result.
  virtual intptr_t HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) = 0;
  // Applies a show command; true when the window was visible before.
  virtual bool Show(int32_t command) = 0;
  virtual bool IsZoomed() const = 0;
};

int32_t RegisterWindow(TableWindow* window);
void UnregisterWindow(int32_t handle);
TableWindow* FindWindow(int32_t handle);

void SetMainWindow(int32_t handle);
int32_t MainWindow();  // 0 when none is set or it is gone

// Synchronous delivery; 0 for a handle that names no window.
intptr_t SendWindowMessage(int32_t handle, uint32_t msg, intptr_t wParam, intptr_t lParam);
// Delivery after the current script call has returned, on the UI thread;
// callable from any thread. Dropped when the window is gone by then.
void PostWindowMessage(int32_t handle, uint32_t msg, intptr_t wParam, intptr_t lParam);
// How posted work reaches the UI thread (the GTK layer installs an idle
// callback); without one, posted messages are delivered at once.
void SetPostDispatcher(std::function<void(std::function<void()>)> dispatcher);
// 0 for a handle that names no window.
int32_t ShowTableWindow(int32_t handle, int32_t command);

}  // namespace webhost

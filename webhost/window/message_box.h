#pragma once
// Message boxes of the kit and its services (RunExe and CopyStr failures,
// TestCall, the page's alert and confirm). The GTK layer installs a handler
// that shows a modal GTK message dialog; tests install their own.
#include <cstdint>
#include <functional>
#include <string>

namespace webhost {

inline constexpr int MB_OK = 0x0;
inline constexpr int MB_OKCANCEL = 0x1;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

struct MessageBoxRequest {
  int32_t owner = 0;  // window-table handle of the owning window, 0 for none
  std::string text;
  std::string caption;  // empty: the application's name
  int type = MB_OK;     // MB_ buttons and icon
};

using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// Replaces the handler; returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
// Shows the box and returns the button that closed it (IDOK, IDCANCEL); IDOK
// without a handler.
int ShowMessageBox(const MessageBoxRequest& request);

// The caption of boxes that have none of their own; until a program names
// itself, its program file's name.
void SetApplicationName(std::string name);
std::string ApplicationName();

// The box a view shows when the user's browser cannot be started for a link
// of its page (CHtmlCtrl without onBrowserFailed), in the program's words
// and language; until set, no box (the log says it).
void SetNoBrowserText(std::string text);
std::string NoBrowserText();

}  // namespace webhost

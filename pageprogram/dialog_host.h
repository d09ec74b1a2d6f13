#pragma once
// What the updater's and the companion's own logic asks of their window:
// small enough to be faked in tests, so that the order of their steps is
// checked without a display.
#include <cstdint>
#include <string>

namespace pageprogram {

class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // Starts a program file the way the desktop would open it; false when it
  // could not be started.
  virtual bool StartProgram(const std::string& path) = 0;
  // A message box owned by the window; returns webhost::IDOK or IDCANCEL.
  virtual int ShowMessage(const std::string& text, const std::string& caption, int type) = 0;
  // "OnCallBack"(code) on the page that registered with SetCallBack.
  virtual void CallBack(int32_t code) = 0;
  // Asks the window to close once the current message has been handled.
  virtual void PostClose() = 0;
};

// Empties `folder` and removes it; failures are silent and leave what could
// not be deleted in place. A symbolic link is removed, never followed.
void RemoveFolder(const std::string& folder);

}  // namespace pageprogram

#pragma once
// A host window with a CHtmlCtrl showing the test pages of the res scheme,
// with a method table that records what the page does.
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "webhost/gtk/host_window.h"
#include "webhost/gtk/html_ctrl.h"
#include "webhost/window/message_box.h"

namespace webhost::test {

// Iterates the main loop until done() holds; false when it did not within a
// generous limit (a hang, not a speed check).
bool RunUntil(const std::function<bool()>& done, int limitMs = 20000);
// Starts GTK and points the kit at the build's web extension (once).
void StartKit();
// A top-level window (not shown) holding, in a GtkFixed at x,y, a
// placeholder widget of the given size named `name`.
GtkWidget* WindowWithPlaceholder(const char* name, int x, int y, int width, int height);

class WebFixture {
 public:
  WebFixture();
  ~WebFixture();

  // Loads res page `number` and waits for its bridge.
  bool Load(const std::string& number);
  bool CallPage(const std::string& name, const std::vector<common::PageArg>& args = {});
  std::string Report(const std::string& key);
  bool WaitReport(const std::string& key);

  static std::string ResUrl(const std::string& tail);

  GtkWidget* window = nullptr;
  HostWindow* host = nullptr;
  CHtmlCtrl ctrl;
  std::shared_ptr<MethodTable> table = std::make_shared<MethodTable>();
  std::map<std::string, std::string> reports;
  std::vector<MessageBoxRequest> boxes;
  int boxAnswer = IDOK;
  std::vector<std::string> nativeLog;
  std::vector<std::string> completed;
  std::vector<std::pair<uint32_t, intptr_t>> messages;
  std::function<void()> onBlock;

 private:
  MessageBoxHandler previousBox_;
};

}  // namespace webhost::test

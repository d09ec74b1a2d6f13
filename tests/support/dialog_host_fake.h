#pragma once
// A window for the updater's and the companion's logic that records what was
// asked of it, in order, and what the program folder looked like then.
#include <functional>
#include <string>
#include <vector>

#include "pageprogram/dialog_host.h"
#include "tests/support/temp_dir.h"
#include "webhost/window/message_box.h"

namespace testing_support {

// A temporary folder as a program folder ("/" at the end).
inline std::string Folder(const TempDir& dir) { return dir.path() + "/"; }

inline std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

class FakeDialogHost : public pageprogram::DialogHost {
 public:
  bool StartProgram(const std::string& path) override {
    steps.push_back("start " + path);
    return startSucceeds;
  }
  int ShowMessage(const std::string& text, const std::string& caption, int type) override {
    steps.push_back("box " + caption + "|" + text + "|" + std::to_string(type));
    return answer;
  }
  void CallBack(int32_t code) override {
    steps.push_back("callback " + std::to_string(code) + (probe ? probe() : ""));
  }
  void PostClose() override { steps.push_back("close"); }

  bool startSucceeds = true;
  int answer = webhost::IDOK;
  // Appended to the callback step: the state of the folder at that moment.
  std::function<std::string()> probe;
  std::vector<std::string> steps;
};

}  // namespace testing_support

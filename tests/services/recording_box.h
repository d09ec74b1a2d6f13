#pragma once
// A warning box that keeps what it was asked to show, for the runner's and
// the clipboard's tests.
#include <string>
#include <vector>

#include "webhost/services/program_runner.h"

namespace services {

class RecordingBox : public WarningBox {
 public:
  void ShowWarning(const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

}  // namespace services

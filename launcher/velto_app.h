#pragma once
// The launcher process from start-up to exit.
#include "launcher/settings_store.h"

namespace launcher {

class CVeltoApp {
 public:
  // Runs the launcher; the process exit code. A second launcher of the same
  // session asks the first one to come forward and returns at once.
  // `--verbose` shows the debug lines of the log on stderr.
  int InitInstance(int argc, char** argv);

  const SettingsStore& Settings() const { return settings_; }

 private:
  SettingsStore settings_;
};

}  // namespace launcher

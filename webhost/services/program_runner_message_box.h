#pragma once
// The warning box of RunExe and CopyStr: a modal GTK message dialog.
#include <gtk/gtk.h>

#include "webhost/services/program_runner.h"

namespace services {

class GtkWarningBox : public WarningBox {
 public:
  // `owner` (may be null) is the application's main window; the caption is
  // the application's name (g_get_application_name()).
  explicit GtkWarningBox(GtkWindow* owner) : owner_(owner) {}
  void ShowWarning(const std::string& text) override;

 private:
  GtkWindow* owner_;
};

}  // namespace services

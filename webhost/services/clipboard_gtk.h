#pragma once
// The GTK clipboard behind CopyStr.
#include <gtk/gtk.h>

#include "webhost/services/clipboard.h"

namespace services {

class GtkTextClipboard : public TextClipboard {
 public:
  bool Open() override;
  bool Replace(const std::string& utf8) override;

 private:
  GtkClipboard* clipboard_ = nullptr;
};

}  // namespace services

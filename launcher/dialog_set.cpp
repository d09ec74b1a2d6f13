#include "launcher/dialog_set.h"

#include "launcher/own_page.h"
#include "launcher/settings_bridge.h"
#include "product/ui_text.h"

namespace launcher {

// The drag strip lies over the page's title bar, left of its close button.
CDialogSet::CDialogSet(const SettingsStore& settings, GtkWindow* owner)
    : settings_(settings),
      window_({.title = common::UiText(common::TextId::SettingsWindowTitle),
               .width = 462,
               .height = 312,
               .dragId = 1001,
               .dragWidth = 427,
               .dragHeight = 40,
               .owner = owner,
               .dialog = true}) {}

void CDialogSet::DoModal() {
  // Its page runs in a process of its own (the main page's waits for this
  // window): a reopened window takes the last one's view and process back.
  window_.Html().SetShelf("settings");
  window_.Html().SetMethodTable(BuildSettingsWindowTable(settings_, [this] { EndDialog(); }));
  if (!window_.Create()) return;
  PrepareOwnPage(window_.Html().View());
  window_.Navigate(OwnPageAddress("103"));
  window_.RunModal();
}

}  // namespace launcher

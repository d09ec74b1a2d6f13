#pragma once
// The window of the updater and of the companion: a kit PageWindow of a
// fixed size, centred on the screen, whose whole area is a server page, with
// a drag area (control 1013) along its top over the page (control 1000). The
// window is the application's main window; closing it ends RunModal.
//
//   pageprogram::PageDialog dialog({398, 229, 360, 30, "update"});
//   dialog.Create(table, [](uint32_t msg, intptr_t, intptr_t) -> std::optional<intptr_t> {
//     if (msg == webhost::WM_HOST_COMMAND) { ...; return 0; }
//     return std::nullopt;
//   });
//   dialog.Navigate(url);
//   dialog.SetIcon();
//   dialog.RunModal();
#include <cstdint>
#include <memory>
#include <string>

#include "pageprogram/dialog_host.h"
#include "webhost/bridge/method_table.h"
#include "webhost/gtk/page_window.h"

namespace pageprogram {

inline constexpr int kPagePlaceholderId = 1000;
inline constexpr int kDragAreaId = 1013;

struct PageDialogLayout {
  int width = 0, height = 0;          // the window, in pixels
  int dragWidth = 0, dragHeight = 0;  // the drag area at 0,0
  const char* iconBase = "";          // icons/<base>-<size>.png in the program folder
};

class PageDialog : public DialogHost {
 public:
  explicit PageDialog(PageDialogLayout layout);

  // The window with the page control of `table`, at its final size and
  // centred; not shown yet. Messages for the window (WM_HOST_COMMAND,
  // WM_COMMAND) go to `onMessage`; those it leaves get the defaults
  // (WM_CLOSE closes). False when the page control could not be made.
  bool Create(std::shared_ptr<const webhost::MethodTable> table,
              webhost::PageWindow::MessageHandler onMessage);
  void SetTitle(const std::string& title) { window_.SetTitle(title); }
  void Navigate(const std::string& url) { window_.Navigate(url); }
  // The program's icon as the window's large and small icon.
  void SetIcon();
  // Shows the window and handles events until it is closed.
  void RunModal() { window_.RunModal(); }

  int32_t Handle() const { return window_.Handle(); }

  // DialogHost
  bool StartProgram(const std::string& path) override;
  int ShowMessage(const std::string& text, const std::string& caption, int type) override;
  void CallBack(int32_t code) override;
  void PostClose() override;

 private:
  const char* iconBase_;
  webhost::PageWindow window_;
};

}  // namespace pageprogram

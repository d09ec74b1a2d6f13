#pragma once
// The window of the updater and of the companion: a borderless dialog of a
// fixed size, centred on the screen, whose whole area is a server page in
// the kit's CHtmlCtrl, with a drag area along its top. Built as the dialog
// template describes it: a placeholder for the page (control 1000) and a
// drag area (control 1013) above it. The window is the application's main
// window; closing it ends RunModal.
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pageprogram/dialog_host.h"
#include "webhost/bridge/method_table.h"

namespace webhost {
class CHtmlCtrl;
class HostWindow;
}  // namespace webhost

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
  using MessageHandler = std::function<std::optional<intptr_t>(uint32_t msg, intptr_t wParam, intptr_t lParam)>;

  explicit PageDialog(PageDialogLayout layout);
  ~PageDialog() override;
  PageDialog(const PageDialog&) = delete;
  PageDialog& operator=(const PageDialog&) = delete;

  // The window from its template, at its final size and centred; not shown
  // yet. Messages for the window (WM_HOST_COMMAND, WM_COMMAND) go to
  // `onMessage`; those it leaves get the defaults (WM_CLOSE closes).
  void Create(MessageHandler onMessage);
  void SetTitle(const std::string& title);
  // The drag area at 0,0 in its size.
  void PlaceDragArea();
  // The page control in place of the placeholder, over the whole window.
  bool CreateBrowser(std::shared_ptr<const webhost::MethodTable> table);
  void Navigate(const std::string& url);
  // The program's icon as the window's large and small icon.
  void SetIcon();
  // Shows the window and handles events until it is closed.
  void RunModal();

  int32_t Handle() const;

  // DialogHost
  bool StartProgram(const std::string& path) override;
  int ShowMessage(const std::string& text, const std::string& caption, int type) override;
  void CallBack(int32_t code) override;
  void PostClose() override;

 private:
  PageDialogLayout layout_;
  GtkWidget* window_ = nullptr;
  GtkWidget* dragArea_ = nullptr;
  webhost::HostWindow* host_ = nullptr;
  std::unique_ptr<webhost::CHtmlCtrl> html_;
};

}  // namespace pageprogram

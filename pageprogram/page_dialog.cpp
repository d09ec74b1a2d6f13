/*
 * Wraps one webhost::PageWindow, so that logic which knows only DialogHost can drive a real
 * window.
 */
#include "pageprogram/page_dialog.h"

#include "platform/icons/program_icons.h"
#include "platform/paths.h"
#include "webhost/services/program_runner.h"
#include "webhost/window/message_box.h"
#include "webhost/window/window_table.h"

namespace pageprogram {

// iconBase_ keeps the layout's pointer, not a copy of the text, so the string must outlive the
// dialog, as a literal does.
PageDialog::PageDialog(PageDialogLayout layout)
    : iconBase_(layout.iconBase),
      window_({.width = layout.width,
               .height = layout.height,
               .placeholderId = kPagePlaceholderId,
               .dragId = kDragAreaId,
               .dragWidth = layout.dragWidth,
               .dragHeight = layout.dragHeight,
               .mainWindow = true}) {}

bool PageDialog::Create(std::shared_ptr<const webhost::MethodTable> table,
                        webhost::PageWindow::MessageHandler onMessage) {
  // Handler and method table are set before the window is created, so creation already finds both.
  window_.onMessage = std::move(onMessage);
  window_.Html().SetMethodTable(std::move(table));
  return window_.Create();
}

void PageDialog::SetIcon() {
  g_autolist(GdkPixbuf) icons = platform::LoadProgramIcons(common::GetModulePath(0), iconBase_);
  // GTK takes its own references to the pixbufs, so g_autolist may free this list on return.
  // Without icons or a window nothing changes.
  if (icons && window_.Window()) gtk_window_set_icon_list(window_.Window(), icons);
}

bool PageDialog::StartProgram(const std::string& path) { return services::OpenWithShell(path, ""); }

int PageDialog::ShowMessage(const std::string& text, const std::string& caption, int type) {
  return webhost::ShowMessageBox({Handle(), text, caption, type});
}

void PageDialog::CallBack(int32_t code) { window_.Html().FireCallBack(code); }

void PageDialog::PostClose() { webhost::PostWindowMessage(Handle(), webhost::WM_CLOSE, 0, 0); }

}  // namespace pageprogram

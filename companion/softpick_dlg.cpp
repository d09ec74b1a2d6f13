#include "companion/softpick_dlg.h"

#include "companion/softpick_logic.h"
#include "companion/softpick_table.h"
#include "platform/paths.h"
#include "product/state_folder.h"
#include "webhost/window/message_box.h"
#include "webhost/window/window_table.h"

namespace companion {

namespace {
constexpr pageprogram::PageDialogLayout kLayout{586, 502, 530, 30, "softpick"};

// WM_COMMAND carries the command identifier in the low word of wParam.
int CommandId(intptr_t wParam) { return static_cast<int>(wParam & 0xFFFF); }
}  // namespace

// Downloads go where this user may write (an installed, read-only program
// folder sends them to the user's own folder); vt.cfg ships with the program.
CSoftpickDlg::CSoftpickDlg()
    : programFolder_(common::GetModulePath(0)),
      stateFolder_(common::SelectStateFolder().folder),
      dialog_(kLayout) {}

void CSoftpickDlg::DoModal() {
  OnInitDialog();
  dialog_.RunModal();
}

void CSoftpickDlg::OnInitDialog() {
  const SoftpickConfig config = ReadSoftpickConfig(programFolder_);
  gameId_ = config.gameId;
  windowTitle_ = SoftpickTitle(config.btnText);
  dialog_.SetTitle(windowTitle_);
  dialog_.Create(BuildSoftpickTable(),
                 [this](uint32_t msg, intptr_t wParam, intptr_t) -> std::optional<intptr_t> {
                   if (msg == webhost::WM_HOST_COMMAND) {
                     ConfirmClose(stateFolder_, dialog_);
                     return 0;
                   }
                   if (msg == webhost::WM_COMMAND && CommandId(wParam) == kCleanAndCloseCommand) {
                     CleanAndClose(stateFolder_, dialog_);
                     return 0;
                   }
                   return std::nullopt;
                 });
  // From here on, message boxes carry this caption; GetAppName of the bridge
  // still reports the program file's name.
  webhost::SetApplicationName(kApplicationName);
  dialog_.Navigate(ChooseSoftAddress(gameId_));
  dialog_.SetIcon();
}

}  // namespace companion

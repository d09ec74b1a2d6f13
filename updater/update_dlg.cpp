#include "updater/update_dlg.h"

#include "common/paths.h"
#include "updater/update_logic.h"
#include "webhost/web_control_table.h"
#include "webhost/window/window_table.h"

namespace updater {

namespace {
constexpr PageDialogLayout kLayout{398, 229, 360, 30, "update"};
}

CUpdateDlg::CUpdateDlg() : m_programFolder(common::GetModulePath(0)), m_dialog(kLayout) {}

void CUpdateDlg::DoModal() {
  OnInitDialog();
  m_dialog.RunModal();
}

void CUpdateDlg::OnInitDialog() {
  m_dialog.Create([this](uint32_t msg, intptr_t, intptr_t) -> std::optional<intptr_t> {
    if (msg != webhost::WM_HOST_COMMAND) return std::nullopt;
    RunFinishingSequence(m_programFolder, m_dialog);
    return 0;
  });
  m_installedVersion = ReadInstalledVersion(m_programFolder);
  StopLauncher(m_programFolder);
  m_dialog.PlaceDragArea();
  m_dialog.CreateBrowser(webhost::BuildWebControlTable(webhost::Program::Updater));
  m_dialog.Navigate(UpdatePageAddress(m_installedVersion));
  m_dialog.SetIcon();
}

}  // namespace updater

#include "updater/update_dlg.h"

#include "common/paths.h"
#include "common/update_public_key.h"
#include "updater/release_guard.h"
#include "updater/staged_install.h"
#include "updater/update_logic.h"
#include "updater/update_table.h"
#include "webhost/window/window_table.h"

namespace updater {

namespace {
constexpr pageprogram::PageDialogLayout kLayout{398, 229, 360, 30, "update"};
}

CUpdateDlg::CUpdateDlg() : m_programFolder(common::GetModulePath(0)), m_dialog(kLayout) {}

void CUpdateDlg::DoModal() {
  OnInitDialog();
  m_dialog.RunModal();
}

void CUpdateDlg::OnInitDialog() {
  m_installedVersion = ReadInstalledVersion(m_programFolder);
  StopLauncher(m_programFolder);
  // An update cut off in an earlier run is finished or undone first.
  RecoverInterruptedRelease(m_programFolder);
  auto table = std::make_shared<webhost::MethodTable>(*BuildUpdateTable());
  GuardUpdaterTable(*table, {m_programFolder, common::UpdatePublicKey(), &m_dialog});
  m_dialog.Create(std::move(table), [this](uint32_t msg, intptr_t, intptr_t) -> std::optional<intptr_t> {
    if (msg != webhost::WM_HOST_COMMAND) return std::nullopt;
    RunFinishingSequence(m_programFolder, m_dialog);
    return 0;
  });
  m_dialog.Navigate(UpdatePageAddress(m_installedVersion));
  m_dialog.SetIcon();
}

}  // namespace updater

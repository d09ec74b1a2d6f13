/*
 * Ties together the updater's window, downloader and release checks. DoModal first prepares
 * everything and then blocks in the dialog's loop until the window closes. Preparation has a fixed
 * order: the launcher is stopped and an interrupted release settled before the page, which can
 * start new downloads, is loaded. The page reports back through a host command, which runs the
 * finishing sequence.
 */
#include "updater/update_dlg.h"

#include "platform/paths.h"
#include "product/update_public_key.h"
#include "updater/release_guard.h"
#include "updater/staged_install.h"
#include "updater/update_logic.h"
#include "updater/update_table.h"
#include "webhost/window/window_table.h"

namespace updater {

namespace {
constexpr pageprogram::PageDialogLayout kLayout{398, 229, 360, 30, "update"};
}

CUpdateDlg::CUpdateDlg(bool allowOlder)
    : programFolder_(common::GetModulePath(0)),
      allowOlder_(allowOlder),
      signatures_(std::make_shared<SignatureFetches>()),
      downloader_({services::StopPolicy::KeepFile, signatures_->Sink(), programFolder_}),
      dialog_(kLayout) {}

void CUpdateDlg::DoModal() {
  OnInitDialog();
  dialog_.RunModal();
}

void CUpdateDlg::OnInitDialog() {
  installedVersion_ = ReadInstalledVersion(programFolder_);
  StopLauncher(programFolder_);
  // An update cut off in an earlier run is finished or undone first.
  RecoverInterruptedRelease(programFolder_);
  // The builder returns a const table, so a copy is made for GuardUpdaterTable to change before
  // the dialog takes it over.
  auto table = std::make_shared<webhost::MethodTable>(*BuildUpdateTable({.downloader = &downloader_}));
  GuardUpdaterTable(*table, {programFolder_, common::UpdatePublicKey(), &dialog_, signatures_,
                             installedVersion_, allowOlder_});
  dialog_.Create(std::move(table), [this](uint32_t msg, intptr_t, intptr_t) -> std::optional<intptr_t> {
    if (msg != webhost::WM_HOST_COMMAND) return std::nullopt;
    RunFinishingSequence(programFolder_, dialog_);
    return 0;
  });
  dialog_.Navigate(UpdatePageAddress(installedVersion_));
  dialog_.SetIcon();
}

}  // namespace updater

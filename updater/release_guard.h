#pragma once
// What the update page may do through the updater's bridge, narrowed to the
// updater's own program folder and to signed releases:
//   - UnzipFile with a destination outside the program folder fails (0), and
//     so does RunExe with a program outside it (the kit's failure box, then
//     false);
//   - with a release key (common/update_public_key.h), UnzipFile unpacks
//     only an archive that DownloadFile fetched in this run and whose
//     signature, served at its address + ".sig", verifies; otherwise the user
//     is told (TextId::ReleaseUnverified) and nothing is replaced;
//   - a release into the program folder is installed staged, with roll-back
//     (staged_install.h).
// Each refusal is logged with its reason.
//
//   auto table = std::make_shared<webhost::MethodTable>(
//       *updater::BuildUpdateTable());
//   updater::GuardUpdaterTable(*table, {folder, common::UpdatePublicKey(), &dialog});
#include <optional>
#include <string>

#include "common/update_public_key.h"
#include "pageprogram/dialog_host.h"
#include "webhost/bridge/method_table.h"

namespace updater {

struct UpdaterGuardSetup {
  std::string programFolder;  // ends in "/"
  std::optional<common::PublicKey> key;
  pageprogram::DialogHost* host = nullptr;  // tells the user; must outlive the table
};

void GuardUpdaterTable(webhost::MethodTable& table, UpdaterGuardSetup setup);

// Whether `path` lies inside `folder` (absolute paths; "." and ".." and the
// symbolic links along the existing part of the path resolved). A link
// inside the folder that leads out of it is outside.
bool IsInsideFolder(const std::string& path, const std::string& folder);

}  // namespace updater

#pragma once
// What the update page may do through the updater's bridge, narrowed to the
// updater's own program folder and to signed releases:
//   - UnzipFile with a destination outside the program folder fails (0), and
//     so does RunExe with a program outside it (the kit's failure box, then
//     false);
//   - with a release key (product/update_public_key.h), UnzipFile unpacks
//     only an archive that DownloadFile fetched in this run and whose
//     signature, served at its address + ".sig" and fetched while it
//     downloaded (signature_fetches.h), verifies; otherwise the user is told
//     (TextId::ReleaseUnverified) and nothing is replaced. A signed version
//     older than the installed one is refused the same way
//     (TextId::ReleaseOlder) unless the user asked for it;
//   - a release into the program folder is installed staged, with roll-back
//     (staged_install.h);
//   - with a release key, the page's other file methods and RunExe are
//     confined as signed_page_rules.h says (the page itself is not signed).
// Each refusal is logged with its reason.
//
//   auto table = std::make_shared<webhost::MethodTable>(
//       *updater::BuildUpdateTable());
//   updater::GuardUpdaterTable(*table, {folder, common::UpdatePublicKey(), &dialog, fetches,
//                                       ReadInstalledVersion(folder), allowOlder});
#include <memory>
#include <optional>
#include <string>

#include "pageprogram/dialog_host.h"
#include "product/update_public_key.h"
#include "webhost/bridge/method_table.h"

namespace updater {

class SignatureFetches;

struct UpdaterGuardSetup {
  std::string programFolder;  // ends in "/"
  std::optional<common::PublicKey> key;
  pageprogram::DialogHost* host = nullptr;  // tells the user; must outlive the table
  // The signatures of DownloadFile's files, fetched as they download (the
  // downloader's sink must be signatures->Sink()); needed with a key.
  std::shared_ptr<SignatureFetches> signatures;
  // veltover/version of config.ini: a release older than it is refused
  // (told to the user) unless `allowOlder` (Update --allow-older).
  std::string installedVersion;
  bool allowOlder = false;
};

void GuardUpdaterTable(webhost::MethodTable& table, UpdaterGuardSetup setup);

// Whether `path` lies inside `folder` (absolute paths; "." and ".." and the
// symbolic links along the existing part of the path resolved). A link
// inside the folder that leads out of it is outside.
bool IsInsideFolder(const std::string& path, const std::string& folder);

// realpath of `path`, or of its longest existing part followed by the rest
// ("." and ".." taken out first); empty for a relative path or when nothing
// of it exists.
std::string ResolvedPath(const std::string& path);

}  // namespace updater

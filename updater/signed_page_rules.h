#pragma once
// With a release key the update page is still code from the network that no
// signature covers: a server or mirror taken over serves whatever page it
// likes. So the page is not trusted with more than the update needs:
//   - it writes, moves and deletes files only inside the updater's
//     "Downloads" folder (DeleteFile, CopyFile's destination, both ends of
//     MoveFile, SetConfigString's file) and reads them only inside the
//     program folder (CopyFile's source, GetConfigString's file); relative
//     names are refused;
//   - SetRegString writes nothing (the registry store lies outside the
//     program folder, and its import key names games the launcher runs);
//   - RunExe starts only a file that a verified release put in place in this
//     run (VerifiedFiles); anything else, downloads included, is refused
//     before its mode is touched, with the kit's failure box.
// The release itself reaches the program folder only through UnzipFile of a
// signed archive (release_guard.h), and RunTool starts the program folder's
// launcher, which the page can no longer replace. Each refusal gives the
// method's failure result and is logged (domain "Velto-Update").
//
//   auto verified = std::make_shared<updater::VerifiedFiles>();
//   updater::ConfineUnsignedPage(table, programFolder, verified);
//   ... after a verified install: verified->paths.insert(placed.begin(), placed.end());
#include <memory>
#include <set>
#include <string>

#include "webhost/bridge/method_table.h"

namespace updater {

// The files that a release whose signature verified put in place in this
// run: absolute paths, symbolic links resolved.
struct VerifiedFiles {
  std::set<std::string> paths;
};

// `programFolder` ends in "/".
void ConfineUnsignedPage(webhost::MethodTable& table, const std::string& programFolder,
                         std::shared_ptr<const VerifiedFiles> verified);

}  // namespace updater

#pragma once
// Installing a release archive into the program folder so that an update
// that is cut off (a failure, a kill, a power loss) never leaves a mix of
// old and new files behind:
//
//   1. the archive is unpacked into ".update-staging/" inside the program
//      folder; every entry must be written whole (CRC checked), else the
//      staging folder is removed and nothing else changed;
//   2. each staged file is moved into place with one rename (the place never
//      lacks a whole file, old or new); before that, the file it replaces is
//      linked into ".update-backup/" and a line is written ahead into
//      ".update-journal";
//   3. the journal ends with "moved" once every file is in place;
//   4. when the new launcher has started, CommitRelease drops the backup and
//      the journal; RollBackRelease puts the replaced files back instead.
//
// RecoverInterruptedRelease, at every start of the updater and before every
// install, finishes what an interrupted run left: an unfinished journal is
// rolled back, a finished one ("moved") is kept and committed, and staging
// debris is removed. While an install runs it holds a lock on the journal, so
// a second updater does not recover under its feet.
//
//   RecoverInterruptedRelease(folder);
//   if (auto placed = InstallRelease(zip, folder, folder)) { ...start the launcher...;
//     started ? CommitRelease(folder) : RollBackRelease(folder);
//   } else {
//     g_warning("no update: %s", placed.reason().c_str());   // nothing changed
//   }
//
// The display tests stop the process at a named step with
// VELTO_TEST_UPDATE_KILL_AT=<step> (SIGKILL, as a power loss would):
// "staging" (before unpacking), "staged" (unpacked, nothing moved),
// "move:<n>" (after the n-th file was moved), "moved" (journal finished).
#include <chrono>
#include <string>
#include <vector>

#include "platform/result.h"

namespace updater {

inline constexpr char kStagingFolder[] = ".update-staging";
inline constexpr char kBackupFolder[] = ".update-backup";
inline constexpr char kJournalFile[] = ".update-journal";

// Unpacks `zipPath` as UnzipFile would into `destination` (the program
// folder or a folder inside it, `programFolder` ending in "/"). The full
// paths of the files put in place when the whole release is; a failure, with
// its reason, when nothing was changed.
platform::Result<std::vector<std::string>> InstallRelease(const std::string& zipPath,
                                                          const std::string& destination,
                                                          const std::string& programFolder);

// The new launcher has started: the replaced files are no longer needed.
void CommitRelease(const std::string& programFolder);
// Puts every replaced file back and removes the new ones; true when a
// release was rolled back.
bool RollBackRelease(const std::string& programFolder);
// See above; true when something was left to recover.
bool RecoverInterruptedRelease(const std::string& programFolder);

enum class Recovered {
  Nothing,     // no journal, no debris (or the folder could not be checked)
  Debris,      // staging or backup folders of a finished or failed run removed
  Completed,   // every file had been put in place: the new release is kept
  RolledBack,  // an unfinished install: the previous files are back
};
// The launcher's first step: RecoverInterruptedRelease, waiting up to `wait`
// for an updater that is installing into the folder right now, and telling
// the log what was found.
//   if (RecoverBeforeLaunch(folder, std::chrono::seconds(30)) == Recovered::RolledBack) ...
Recovered RecoverBeforeLaunch(const std::string& programFolder, std::chrono::milliseconds wait);

}  // namespace updater

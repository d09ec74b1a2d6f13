#pragma once
// The updater's own decisions, free of the toolkit: the installed version,
// the update page's address, stopping the launcher and the finishing
// sequence after the page has installed the release.
#include <string>

#include "pageprogram/dialog_host.h"

namespace updater {

// The launcher's program file, in the program folder and in the process list.
inline constexpr char kLauncherFileName[] = "Velto";
// The updater's download folder below the program folder.
inline constexpr char kDownloadsFolder[] = "Downloads";
inline constexpr int kUpdaterCallBackCode = 9;

// veltover/version of config.ini in `programFolder` (ending in "/"), at most
// 255 characters; empty when the file, section or key is missing.
std::string ReadInstalledVersion(const std::string& programFolder);

// Takes "--allow-older" out of the arguments: true when it was there.
bool TakeAllowOlderOption(int& argc, char** argv);

// The update page for that version; the version goes in unescaped.
std::string UpdatePageAddress(const std::string& installedVersion);

// Kills the first running process (lowest pid) of this user that runs this
// program folder's "Velto" (also when that file has since been replaced); a
// "Velto" of another folder or another user is never touched. The
// launcher's files are written atomically, so killing it at once loses
// nothing. Nothing is reported; true when a process was signalled.
bool StopLauncher(const std::string& programFolder);

// The finishing sequence, in this order: start the launcher from the program
// folder and drop the files a staged install kept aside (when it cannot
// start, put the previous release back and start that; when that fails too,
// tell the user it cannot run, then go on); empty and remove "Downloads";
// call the page back with 9; close the window.
void RunFinishingSequence(const std::string& programFolder, pageprogram::DialogHost& host);

}  // namespace updater

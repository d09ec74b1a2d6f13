#pragma once
// The companion's own decisions, free of the toolkit: what vt.cfg says, the
// window title, the choose-software address, the close confirmation and the
// clean-up of its download folder.
#include <string>

#include "pageprogram/dialog_host.h"

namespace companion {

// The folder the choose-software page downloads into, below the program
// folder; only it is removed, "Downloads" above it stays.
inline constexpr char kSoftDownloadsFolder[] = "Downloads/Soft";
inline constexpr char kApplicationName[] = "Tavoro";
inline constexpr int kCompanionCallBackCode = 5;
// The command that closes with clean-up and without asking.
inline constexpr int kCleanAndCloseCommand = 1001;

struct SoftpickConfig {
  std::string btnText;  // "GameInfo"/"BtnText", at most 255 characters
  std::string gameId;   // "GameInfo"/"GameId", at most 255 characters
};

// vt.cfg in `programFolder` (ending in "/"); missing values are empty.
SoftpickConfig ReadSoftpickConfig(const std::string& programFolder);
// "安装" for an empty text, else "安装-" + text.
std::string SoftpickTitle(const std::string& btnText);
// The choose-software page for the game; the id goes in unescaped.
std::string ChooseSoftAddress(const std::string& gameId);

// Empties and removes "Downloads/Soft", calls the page back with 5 and
// closes the window.
void CleanAndClose(const std::string& programFolder, pageprogram::DialogHost& host);
// Asks "是否关闭窗口？" (OK / Cancel); OK cleans and closes, Cancel (or
// closing the box) leaves everything as it was.
void ConfirmClose(const std::string& programFolder, pageprogram::DialogHost& host);

}  // namespace companion

#include "updater/update_logic.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "platform/ini_file.h"
#include "platform/process_list.h"
#include "platform/text_limits.h"
#include "product/tools_server.h"
#include "product/ui_text.h"
#include "updater/staged_install.h"
#include "webhost/window/message_box.h"

namespace updater {

// The size of the buffer the version was always read into, less its NUL.
constexpr size_t kVersionMaxChars = 255;

std::string ReadInstalledVersion(const std::string& programFolder) {
  return common::CutToCharacters(common::ReadIniString("veltover", "version", programFolder + "config.ini"),
                                 kVersionMaxChars);
}

bool TakeAllowOlderOption(int& argc, char** argv) {
  bool found = false;
  int kept = argc > 0 ? 1 : 0;
  for (int i = kept; i < argc; ++i) {
    if (argv[i] && std::string_view(argv[i]) == "--allow-older") found = true;
    else argv[kept++] = argv[i];
  }
  if (kept < argc) argv[kept] = nullptr;
  argc = kept;
  return found;
}

std::string UpdatePageAddress(const std::string& installedVersion) {
  return common::UpdatePageUrl(installedVersion);
}

bool StopLauncher(const std::string& programFolder) {
  auto pid = platform::FindProcessByExePath(programFolder + kLauncherFileName, ::getuid());
  return pid && platform::TerminateProcess(*pid);
}

void RunFinishingSequence(const std::string& programFolder, pageprogram::DialogHost& host) {
  // The files that a release replaced are kept until its launcher has
  // started; when it cannot, the previous release comes back and is started.
  const std::string launcher = programFolder + kLauncherFileName;
  bool started = host.StartProgram(launcher);
  if (started) CommitRelease(programFolder);
  else if (RollBackRelease(programFolder)) started = host.StartProgram(launcher);
  if (!started)
    host.ShowMessage(common::UiText(common::TextId::LauncherCannotRun),
                     common::UiText(common::TextId::UpdateCaption), webhost::MB_OK);
  pageprogram::RemoveFolder(programFolder + kDownloadsFolder);
  host.CallBack(kUpdaterCallBackCode);
  host.PostClose();
}

}  // namespace updater

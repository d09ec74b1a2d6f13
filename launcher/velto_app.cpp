#include "launcher/velto_app.h"

#include <curl/curl.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include "launcher/client_version.h"
#include "launcher/command_line.h"
#include "launcher/instance_requests.h"
#include "launcher/updater_fetch.h"
#include "launcher/velto_dlg.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/single_instance.h"
#include "product/state_folder.h"
#include "product/ui_text.h"
#include "webhost/gtk/engine_settings.h"
#include "webhost/gtk/sandbox_restart.h"
#include "webhost/gtk/web_sandbox.h"
#include "webhost/window/message_box.h"

namespace launcher {

int CVeltoApp::InitInstance(int argc, char** argv) {
  // `--verbose`: the debug lines of the log on stderr (platform/log.h).
  platform::InstallLogWriter(platform::TakeVerboseOption(argc, argv));
  webhost::LeaveOpenGlToWebProcesses();
  // WebKit has one rendering mode: there is no browser-mode value to set.
  // Before the store builds its paths: a read-only program folder sends this
  // user's state to a folder of their own. Chosen before the instance lock,
  // whose last resorts are that folder and the program folder: two launchers
  // never run on one library.
  common::SelectStateFolder();
  const std::vector<std::string> lockFolders{common::GetStatePath(), common::GetModulePath(0)};
  // `--list`, `--run ID`, `--stop ID` (command_line.h): answered, by the
  // running launcher where there is one, and the process ends.
  if (const CommandLine command = ParseCommandLine(argc, argv); command.action != CommandAction::None) {
    g_autofree gchar* program = g_file_read_link("/proc/self/exe", nullptr);
    return RunCommandLine(command, kInstanceLockName, lockFolders, program ? program : argv[0],
                          SettingsStore().GameDataPath());
  }
  const bool hidden = TakeHiddenOption(argc, argv);
  auto instance = platform::SingleInstance::Acquire(kInstanceLockName, lockFolders);
  if (!instance) {
    platform::SingleInstance::NotifyRunning(kInstanceLockName, platform::SingleInstance::StartupToken(),
                                            lockFolders);
    return 0;
  }
  // Should the sandbox fail at start, the program starts again in place
  // (webhost/gtk/sandbox_restart.h) still holding its lock.
  if (instance->LockFd() >= 0)
    webhost::KeepDescriptorAcrossRestart(instance->LockFd(),
                                         platform::SingleInstance::kInheritedLockVariable);
  // Answers while the window is being built, before the first web process.
  webhost::StartWebSandboxCheck();
  settings_ = SettingsStore();
  // Temporary files of writes that a killed launcher, plug-in window,
  // Softpick or Update left half done.
  platform::RemoveStaleTempFiles(common::GetStatePath());
  RemoveUpdaterPartials(common::GetModulePath(0));
  platform::RemoveStaleTempFiles(platform::Registry::DefaultFolder());
  gtk_init(&argc, &argv);
  // The pages, the native texts and GTK's own speak the user's language.
  common::ApplyUiLanguage();
  webhost::SetApplicationName(common::GetModuleName());
  webhost::SetNoBrowserText(common::UiText(common::TextId::NoBrowser));

  CVeltoDlg dialog(settings_);
  if (hidden) dialog.StartHidden();
  // A later launcher of this session asks us to come forward, or sends a
  // command line.
  InstanceRequests requests(*instance, [&dialog](const std::string& token) { dialog.BringForward(token); });
  requests.OnCommand([&dialog](const std::string& line) { return dialog.AnswerCommand(line); });
  dialog.DoModal();
  // libcurl is loaded by the first download only (platform/curl_library.h).
  curl_global_cleanup();
  return 0;
}

}  // namespace launcher

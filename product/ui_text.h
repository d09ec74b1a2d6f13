#pragma once
// The programs' own texts (message boxes, window titles, the tray menu, the
// file pickers) in each language they speak, and the choice of that
// language. Chinese is the default; English is used when the user's
// language is not Chinese. The pages have a table of their own
// (launcher/pages/src/texts.js) and are told the same choice.
//
// The language is chosen once at start-up from the environment, the way
// gettext chooses a catalogue: LANGUAGE (a list, first match wins; ignored
// when the messages locale is "C" or "POSIX"), then the first set of
// LC_ALL, LC_MESSAGES, LANG. GTK's own texts (picker buttons, places) are
// made to follow the same language.
//
//   common::ApplyUiLanguage();          // after gtk_init, before any window
//   ShowMessageBox({.., common::UiText(common::TextId::RunFailed), ..});
//   // children started by the programs get the user's own LANGUAGE back
//   // (platform/own_environment.h):
//   g_auto(GStrv) env = common::UserEnviron();
#include <gio/gio.h>
#include <glib.h>

#include <functional>
#include <string>

namespace common {

enum class UiLanguage { Chinese, English };

// Every text of the table. Add an id here and its line in ui_text.cpp (same
// order; the build checks it).
enum class TextId {
  MainWindowTitle,
  TrayHideWindow,
  TrayShowWindow,
  TrayMakerSite,
  TrayExit,
  SettingsWindowTitle,
  PluginWindowTitle,
  PickOpenTitle,
  PickGameTitle,
  PickOpenButton,
  PickCancelButton,
  FilterGames,
  FilterAllFiles,
  FilterPictures,
  NotAGame,
  UpdaterFetchFailed,
  UpdaterUnverified,
  RunFailed,
  GameCannotRun,
  StartMissing,
  StartNoWine,
  StartNotExecutable,
  StartNoHandler,
  StartCannotStart,
  ClipboardOpenFailed,
  ClipboardClearFailed,
  PageProgramStartFailed,
  SoftpickCloseQuestion,
  SoftpickCloseCaption,
  SoftpickTitle,
  SoftpickTitlePrefix,
  ReleaseUnverified,
  ReleaseOlder,
  UpdateCaption,
  LauncherCannotRun,
  LaunchBadArguments,
  LaunchBadEnvironment,
  LaunchNoWorkingFolder,
  LaunchPrefixNotAbsolute,
  LaunchNoWineCommand,
  LaunchBadSettings,
  LaunchNotForDesktopEntry,
  PrefixNotMade,
  PrefixNotPrepared,
  PrefixNotDeleted,
  RunnerNotExecutable,
  RunnerNeedsUmu,
  LaunchSwitchMissing,
  LaunchBadGamescopeSize,
  LaunchNoHookCommand,
  LaunchBeforeFailed,
  LaunchPrefixInsidePrefix,
  LaunchPrefixNotWritable,
  LaunchPrefixDiskFull,
  PickFolderTitle,
  PickFolderButton,
  StartNeeds32BitWine,
  StartWineFolderOrLocale,
  StartMissingDll,
  StartExecFormat,
  StartMissingFile,
  StartFailedOutput,
  StartFailedNoOutput,
  GameLogUnwritable,
  TrayStopGame,
  NoBrowser,
  Count
};

// The text of `id` in the chosen language, or in `language`.
const char* UiText(TextId id);
const char* UiText(TextId id, UiLanguage language);

// What the environment asks for. `gettextLanguage` is the LANGUAGE value
// that makes gettext (GTK's own texts) speak the same language; `reason`
// says which variable decided, for the log.
struct UiLanguageChoice {
  UiLanguage language = UiLanguage::Chinese;
  std::string gettextLanguage;
  std::string reason;
};
// `env(name)` is the variable's value, nullptr when it is not set.
UiLanguageChoice ChooseUiLanguage(const std::function<const char*(const char*)>& env);

// Chooses from this process's environment, logs the choice once, and makes
// GTK's texts agree: sets LANGUAGE, and lets it take effect when the
// messages locale is "C" (it is switched to "C.UTF-8"). Call after gtk_init.
UiLanguage ApplyUiLanguage();
UiLanguage CurrentUiLanguage();
// For tests.
void SetUiLanguage(UiLanguage language);

}  // namespace common

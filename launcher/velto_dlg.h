#pragma once
// The launcher's main window: a borderless 1000 x 600 kit PageWindow titled
// "星岚" showing the main page with the main-window bridge, its tray icon, the
// navigation guard (dropped files arrive here) and the header drag areas.
// Minimised until the page has completed. Its modal run is the launcher's
// life.
//
//   launcher::CVeltoDlg dialog(settings);
//   dialog.DoModal();          // returns when the launcher ends
#include <gtk/gtk.h>

#include "launcher/game_sessions.h"
#include "launcher/hidden_page.h"
#include "launcher/main_bridge.h"
#include "launcher/page_slot.h"
#include "launcher/settings_store.h"
#include "platform/tray/tray_icon.h"
#include "webhost/gtk/page_window.h"
#include "webhost/services/clipboard_gtk.h"

namespace launcher {

class CDialogSet;

class CVeltoDlg : private MainWindowActions {
 public:
  explicit CVeltoDlg(const SettingsStore& settings);
  ~CVeltoDlg() override;
  CVeltoDlg(const CVeltoDlg&) = delete;
  CVeltoDlg& operator=(const CVeltoDlg&) = delete;

  // Opens the window and runs until it ends (OnCancel or the update hand-off).
  void DoModal();
  // A second launcher asked for us, with its activation token ("" when it
  // had none): come to the front when the window is visible and not
  // minimised. A window in the tray stays hidden, unless no tray shows our
  // icon: then nothing else could bring it back, and it is shown.
  void BringForward(const std::string& activationToken);
  // Starts in the tray: the window hides once its page is up (minimised
  // when no tray shows the icon). Before DoModal.
  void StartHidden() { startHidden_ = true; }
  // A command line of a later start (command_requests.h); "starting" until
  // the page is up, so that it hears of the game as after a click.
  std::string AnswerCommand(const std::string& request);

  // Tray menu commands.
  static constexpr int kToggleCommand = 32774;
  static constexpr int kSiteCommand = 32775;
  static constexpr int kExitCommand = 32776;
  static constexpr int kStopGameCommand = 33000;  // and up: the running games in the tray's menu

 private:
  bool OnInitDialog();
  void OnCancel();
  bool OnBeforeNavigate(const webhost::NavigationRequest& request);
  void PostDroppedFile(const std::string& path);
  void OnElementEvent(const webhost::ElementEvent& event);
  void OnCommand(int id);
  void Toggle();
  bool IsWindowVisible() const;
  void InitTray();
  void ScheduleTray(unsigned delayMs);
  void CancelTraySchedule();
  void EnsureTray();  // now, when not yet

  // MainWindowActions
  void LoadPage(const std::string& url) override;
  void Minimize() override;
  void Hide() override;
  void Close() override { OnCancel(); }
  void RunSettingsWindow() override;
  void OpenGamePlugin() override;
  void EndForUpdate() override;
  std::string PickFile(const FilePick& pick) override;
  std::string PickFolder() override;

  const SettingsStore& settings_;
  PageSlot page_;
  platform::TrayIcon tray_{"Velto"};
  static constexpr unsigned kTrayAfterPageMs = 1000;
  static constexpr unsigned kTrayLatestMs = 5000;
  static constexpr unsigned kTrayGoneSeconds = 3;  // a restarting panel's time to take the icon again
  guint traySource_ = 0;
  bool trayStarted_ = false;
  bool startHidden_ = false;
  bool pageUp_ = false;
  CDialogSet* settingsWindow_ = nullptr;  // while the settings window runs
  std::shared_ptr<GameSessions> sessions_;
  std::vector<std::string> trayGames_;  // the ids of the menu's "停止游戏" entries
  services::GtkTextClipboard clipboard_;
  // Last: the page and its bridge go before what the bridge works with.
  webhost::PageWindow window_;
  std::unique_ptr<HiddenPage> hiddenPage_;  // lets the page go while nobody sees it
  void ShowWindow();                        // from the tray, a second start: the page back first
  void OnTrayShownChanged(bool shown);
  guint trayGoneSource_ = 0;
};

}  // namespace launcher

#define G_LOG_DOMAIN "Velto"

#include "launcher/velto_dlg.h"

#include "launcher/client_version.h"
#include "launcher/command_line.h"
#include "launcher/command_requests.h"
#include "launcher/dialog_set.h"
#include "launcher/entry_methods.h"
#include "launcher/game_methods.h"
#include "launcher/game_plugin.h"
#include "launcher/navigation_guard.h"
#include "launcher/own_page.h"
#include "launcher/pick_folder.h"
#include "launcher/pick_open_file.h"
#include "platform/icons/program_icons.h"
#include "platform/own_environment.h"
#include "platform/paths.h"
#include "product/state_folder.h"
#include "product/tools_server.h"
#include "product/ui_text.h"

#ifndef VELTO_UPDATER_SHA256
#define VELTO_UPDATER_SHA256 ""
#endif

namespace launcher {
namespace {

// The page's header areas: a left press on one of them moves the window.
const std::vector<std::string> kCaptionAreas{"header", "navcite", "nav"};

}  // namespace

// Minimised until the page has completed: the user never sees it empty.
CVeltoDlg::CVeltoDlg(const SettingsStore& settings)
    : settings_(settings),
      window_({.title = common::UiText(common::TextId::MainWindowTitle),
               .width = 1000,
               .height = 600,
               .mainWindow = true,
               .firstShow = webhost::FirstShow::MinimisedUntilComplete}) {}

CVeltoDlg::~CVeltoDlg() {
  CancelTraySchedule();
  if (trayGoneSource_) g_source_remove(trayGoneSource_);
  hiddenPage_.reset();
  tray_.Remove();
}

void CVeltoDlg::DoModal() {
  if (!OnInitDialog()) return;
  window_.RunModal();
}

bool CVeltoDlg::OnInitDialog() {
  window_.onMessage = [this](uint32_t msg, intptr_t wParam, intptr_t) -> std::optional<intptr_t> {
    const int id = static_cast<int>(wParam & 0xFFFF);
    if (msg == webhost::WM_COMMAND && (id == kToggleCommand || id == kSiteCommand || id == kExitCommand)) {
      OnCommand(id);
      return 0;
    }
    return std::nullopt;
  };
  // The system's close request ends the launcher the regular way.
  window_.onCloseRequest = [this] {
    OnCancel();
    return true;
  };

  webhost::CHtmlCtrl& html = window_.Html();
  sessions_ = std::make_shared<GameSessions>(&page_, settings_.GameDataPath());
  sessions_->SetOnChange([this] { tray_.RefreshMenu(); });
  MainBridgeSetup setup{this,
                        &page_,
                        settings_,
                        common::GetModulePath(0),
                        VELTO_UPDATER_SHA256,
                        common::GetStatePath(),
                        sessions_,
                        &clipboard_};
  html.SetMethodTable(BuildMainWindowTable(setup));
  html.SetElementEvents({}, {"ButtonOK", "ButtonCancel"});
  // Files dropped on the window are games to add; anything else dropped (a
  // link, a text) is refused before the engine sees it.
  html.SetDrops(webhost::Drops::FilesOnly);
  html.onRefusedDrop = [this] { PostDroppedFile(""); };
  html.onBeforeNavigate = [this](const webhost::NavigationRequest& r) { return OnBeforeNavigate(r); };
  html.onElementEvent = [this](const webhost::ElementEvent& e) { OnElementEvent(e); };
  // The page's links and banner open in the user's browser; without one,
  // the page's message box says so.
  html.onBrowserFailed = [this](const std::string&) {
    page_.AlertBox(common::UiText(common::TextId::NoBrowser));
  };
  // The tray icon comes once the page is on screen: setting it up (its
  // menu, the bus, the host or the XEmbed fallback) takes tens of
  // milliseconds of this thread that the web process's start needs more.
  html.onDocumentComplete = [this](const std::string&) {
    pageUp_ = true;
    // A page loaded again (its window shown after the page was let go)
    // learns which games run.
    if (common::PageCaller* page = page_.Page())
      for (const auto& [id, path] : sessions_->RunningGames())
        page->CallPageFunction("OnGameRunning", {id, int32_t{1}});
    if (hiddenPage_) hiddenPage_->PageCompleted();
    if (startHidden_) {
      startHidden_ = false;
      Hide();
    }
    if (!trayStarted_) ScheduleTray(kTrayAfterPageMs);
  };
  // The page first: its web process starts while the window is built.
  html.CreateUnplaced();
  PrepareOwnPage(html.View());
  window_.WatchCaptionPresses(kCaptionAreas);
  AddPageStateScript(html.View());
  window_.Navigate(OwnPageAddress("104"));
  // The program's icon for every window, the taskbar and the switcher.
  platform::SetDefaultProgramIcons(common::GetModulePath(0), "velto");
  if (!window_.Create()) return false;
  hiddenPage_ = std::make_unique<HiddenPage>(
      window_, HiddenPage::Options{.delaySeconds = HiddenPageDelaySeconds(),
                                   .pageUrl = OwnPageAddress("104"),
                                   .busy = [this] { return settingsWindow_ != nullptr; },
                                   // Page calls meanwhile find no page: the launcher does their work.
                                   .onRelease = [this] { page_.Register(nullptr); },
                                   .prepareView =
                                       [this](WebKitWebView* view) {
                                         PrepareOwnPage(view);
                                         window_.WatchCaptionPresses(kCaptionAreas);
                                         AddPageStateScript(view);
                                       }});
  hiddenPage_->Watch();
  // A page that never completes still gets the icon.
  ScheduleTray(kTrayLatestMs);
  return true;
}

void CVeltoDlg::ScheduleTray(unsigned delayMs) {
  CancelTraySchedule();
  traySource_ = g_timeout_add(
      delayMs,
      +[](gpointer self) {
        static_cast<CVeltoDlg*>(self)->traySource_ = 0;
        static_cast<CVeltoDlg*>(self)->EnsureTray();
        return G_SOURCE_REMOVE;
      },
      this);
}

void CVeltoDlg::CancelTraySchedule() {
  if (traySource_) g_source_remove(traySource_);
  traySource_ = 0;
}

void CVeltoDlg::EnsureTray() {
  CancelTraySchedule();
  if (trayStarted_) return;
  trayStarted_ = true;
  InitTray();
}

void CVeltoDlg::InitTray() {
  tray_.SetTooltip(common::UiText(common::TextId::MainWindowTitle));
  if (g_autolist(GdkPixbuf) icons = platform::LoadProgramIcons(common::GetModulePath(0), "velto"))
    tray_.SetIconList(icons);
  tray_.SetMenuProvider([this] {
    std::vector<platform::TrayMenuItem> items{
        {kToggleCommand,
         common::UiText(IsWindowVisible() ? common::TextId::TrayHideWindow : common::TextId::TrayShowWindow)},
        platform::TrayMenuItem::Separator()};
    // A "停止游戏" entry for each running game.
    trayGames_.clear();
    for (const auto& [id, path] : sessions_->RunningGames()) {
      items.push_back({kStopGameCommand + static_cast<int>(trayGames_.size()),
                       std::string(common::UiText(common::TextId::TrayStopGame)) + " " +
                           LibraryGameName(settings_.GameDataPath(), id, path)});
      trayGames_.push_back(id);
    }
    if (!trayGames_.empty()) items.push_back(platform::TrayMenuItem::Separator());
    items.push_back({kSiteCommand, common::UiText(common::TextId::TrayMakerSite)});
    items.push_back({kExitCommand, common::UiText(common::TextId::TrayExit)});
    return items;
  });
  tray_.SetOnActivate([this] { Toggle(); });
  tray_.SetOnShownChanged([this](bool shown) { OnTrayShownChanged(shown); });
  tray_.SetOnMenuItem([this](int id) {
    const size_t game = static_cast<size_t>(id - kStopGameCommand);
    if (id >= kStopGameCommand && game < trayGames_.size()) sessions_->Stop(trayGames_[game]);
    else OnCommand(id);
  });
  // Hosts that keep a copy of the menu see the toggle's text change.
  for (const char* signal : {"map", "unmap"})
    g_signal_connect_swapped(window_.Window(), signal,
                             G_CALLBACK(+[](CVeltoDlg* self) { self->tray_.RefreshMenu(); }), this);
  tray_.Show();
}

bool CVeltoDlg::IsWindowVisible() const { return window_.IsVisible(); }

void CVeltoDlg::Toggle() {
  // A minimised window counts as visible: it goes to the tray.
  if (IsWindowVisible()) window_.Host()->Show(webhost::SW_HIDE);
  else ShowWindow();
}

void CVeltoDlg::ShowWindow() {
  if (!hiddenPage_ || !hiddenPage_->BringBack()) window_.Host()->Show(webhost::SW_SHOWNORMAL);
}

void CVeltoDlg::OnTrayShownChanged(bool shown) {
  if (trayGoneSource_) g_source_remove(trayGoneSource_);
  trayGoneSource_ = 0;
  if (shown || IsWindowVisible()) return;
  // The tray host went while the window was in it: nothing could bring the
  // window back, so it comes back itself, unless a host (a panel that
  // restarts) takes the icon again meanwhile.
  trayGoneSource_ = g_timeout_add_seconds(
      kTrayGoneSeconds,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<CVeltoDlg*>(data);
        self->trayGoneSource_ = 0;
        if (self->tray_.IsShown() || self->IsWindowVisible()) return G_SOURCE_REMOVE;
        g_info("no tray shows the launcher's icon any more: the hidden window comes back");
        self->ShowWindow();
        return G_SOURCE_REMOVE;
      },
      this);
}

void CVeltoDlg::OnCommand(int id) {
  switch (id) {
    case kToggleCommand: Toggle(); break;
    case kSiteCommand: {
      g_autoptr(GAppLaunchContext) context = common::UserLaunchContext();
      g_app_info_launch_default_for_uri(common::MakerSite().c_str(), context, nullptr);
      break;
    }
    case kExitCommand: OnCancel(); break;
    default: break;
  }
}

void CVeltoDlg::OnCancel() {
  CancelTraySchedule();
  trayStarted_ = true;  // and never comes
  tray_.Remove();
  // An open settings window ends with us.
  if (settingsWindow_) settingsWindow_->EndDialog();
  window_.EndModal();
}

bool CVeltoDlg::OnBeforeNavigate(const webhost::NavigationRequest& request) {
  switch (JudgeNavigation(request.url, request.dropped, common::GetModulePath(1))) {
    case GuardAnswer::Admit: return true;
    case GuardAnswer::Refuse: g_message("navigation refused: %s", request.url.c_str()); return false;
    case GuardAnswer::DroppedFile: break;
  }
  PostDroppedFile(request.localPath);
  return false;
}

void CVeltoDlg::PostDroppedFile(const std::string& path) {
  // The game rules (an empty path is no game); the page is called once the
  // drop or the browser has its answer.
  using Drop = std::pair<CVeltoDlg*, std::string>;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        auto* drop = static_cast<Drop*>(data);
        OnDroppedFile(drop->second, drop->first->page_);
        return G_SOURCE_REMOVE;
      },
      new Drop(this, path), +[](gpointer data) { delete static_cast<Drop*>(data); });
}

void CVeltoDlg::OnElementEvent(const webhost::ElementEvent& event) {
  if (event.type != "click") return;
  if (event.id == "ButtonOK") LoadPage(OwnPageAddress("136"));
  else if (event.id == "ButtonCancel") OnCancel();
}

void CVeltoDlg::BringForward(const std::string& activationToken) {
  if (!window_.Window()) return;
  // A request that is not followed still ends the desktop's busy cursor.
  auto ignore = [&activationToken] {
    if (!activationToken.empty()) gdk_notify_startup_complete_with_id(activationToken.c_str());
  };
  if (!IsWindowVisible()) {
    if (tray_.IsShown()) return ignore();
    g_info("a second start shows the hidden window: no tray shows its icon");
    // Presented with the token once its page is back.
    if (hiddenPage_ && hiddenPage_->BringBack(activationToken)) return;
    window_.Host()->Show(webhost::SW_SHOWNORMAL);
  } else {
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window_.Window()));
    if (w && (gdk_window_get_state(w) & GDK_WINDOW_STATE_ICONIFIED)) return ignore();
  }
  // The token lets desktops with focus stealing prevention accept the
  // request; on a mapped window setting it also presents.
  if (!activationToken.empty()) gtk_window_set_startup_id(window_.Window(), activationToken.c_str());
  gtk_window_present(window_.Window());
}

std::string CVeltoDlg::AnswerCommand(const std::string& request) {
  if (!pageUp_ || !sessions_) return FormatAnswer({"starting", {}});
  return launcher::AnswerCommand(request, settings_.GameDataPath(), *sessions_, &page_);
}

void CVeltoDlg::LoadPage(const std::string& url) {
  if (WebKitWebView* view = window_.Html().View()) webkit_web_view_load_uri(view, url.c_str());
}

void CVeltoDlg::Minimize() { window_.Host()->Show(webhost::SW_MINIMIZE); }

void CVeltoDlg::Hide() {
  // Hidden without an icon in a tray, the window could not be brought back:
  // it is minimised instead.
  EnsureTray();
  if (tray_.IsShown()) {
    window_.Host()->Show(webhost::SW_HIDE);
    return;
  }
  g_info("no tray shows the launcher's icon: the window is minimised instead of hidden");
  window_.Host()->Show(webhost::SW_MINIMIZE);
}

void CVeltoDlg::RunSettingsWindow() {
  CDialogSet dialog(settings_, window_.Window());
  settingsWindow_ = &dialog;
  dialog.DoModal();
  settingsWindow_ = nullptr;
}

void CVeltoDlg::OpenGamePlugin() { GamePlugin::Open(); }

void CVeltoDlg::EndForUpdate() {
  // The modal run ends as soon as this call has answered; no OnCancel.
  window_.EndModal();
}

std::string CVeltoDlg::PickFile(const FilePick& pick) { return PickOpenFile(pick, window_.Window()); }

std::string CVeltoDlg::PickFolder() { return launcher::PickFolder(window_.Window()); }

}  // namespace launcher

#include "launcher/game_plugin.h"

#include "launcher/own_page.h"
#include "launcher/plugin_table.h"
#include "product/tools_server.h"
#include "product/ui_text.h"
#include "webhost/gtk/load_error_page.h"

namespace launcher {
namespace {

// A slow server's page still comes within this; a silent one is told.
constexpr unsigned kPluginPageTimeoutSeconds = 15;

}  // namespace

// No caption; the title names the window in the taskbar.
GamePlugin::GamePlugin()
    : window_({.title = common::UiText(common::TextId::PluginWindowTitle),
               .width = 860,
               .height = 600,
               .placeholderId = 1002,
               .firstShow = webhost::FirstShow::Minimised}) {}

void GamePlugin::Open() {
  auto* plugin = new GamePlugin();
  if (!plugin->OnInitDialog()) {
    delete plugin;
    return;
  }
  // The window owns its object from here on.
  plugin->window_.onDestroyed = [plugin] { delete plugin; };
}

bool GamePlugin::OnInitDialog() {
  window_.Html().SetMethodTable(BuildPluginTable());
  // The server's page may lead to its other pages; only the page it was
  // opened on keeps the bridge.
  window_.Html().SetMainFrame(webhost::MainFrame::Any);
  // The server's page runs in a web process of its own: a window reopened
  // soon after takes the last one's view and process back.
  window_.Html().SetShelf("plug-in");
  // A page that cannot be loaded (no server, no network, a server that
  // does not answer) shows the launcher's error page in the pages'
  // language, and the window shows.
  window_.Html().SetLoadTimeout(kPluginPageTimeoutSeconds);
  const bool english = common::CurrentUiLanguage() == common::UiLanguage::English;
  webhost::ShowErrorPageOnLoadFailure(window_, OwnPageAddress("230") + (english ? "?lang=en" : ""));
  if (!window_.Create()) return false;
  window_.Navigate(common::GamePluginUrl());
  window_.Show();
  return true;
}

}  // namespace launcher

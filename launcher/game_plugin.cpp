#include "launcher/game_plugin.h"

#include "common/tools_server.h"
#include "common/ui_text.h"
#include "webhost/gtk/host_window.h"
#include "webhost/web_control_table.h"

namespace launcher {
namespace {
constexpr int kWidth = 860, kHeight = 600;
constexpr int kPlaceholderId = 1002;
}  // namespace

void GamePlugin::Open() {
  auto* plugin = new GamePlugin();
  if (!plugin->OnInitDialog()) {
    delete plugin;
    return;
  }
  // The window owns its object from here on.
  g_signal_connect_swapped(plugin->window_, "destroy", G_CALLBACK(+[](GamePlugin* self) {
                             self->window_ = nullptr;
                             delete self;
                           }),
                           plugin);
}

GamePlugin::~GamePlugin() {
  html_.reset();
  if (window_) gtk_widget_destroy(window_);
}

bool GamePlugin::OnInitDialog() {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  // No caption; the title names the window in the taskbar.
  gtk_window_set_title(window, common::UiText(common::TextId::kPluginWindowTitle));
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_default_size(window, kWidth, kHeight);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  webhost::HostWindow::Attach(window);

  GtkWidget* fixed = gtk_fixed_new();
  GtkWidget* placeholder = gtk_drawing_area_new();
  gtk_widget_set_name(placeholder, std::to_string(kPlaceholderId).c_str());
  gtk_fixed_put(GTK_FIXED(fixed), placeholder, 0, 0);
  gtk_container_add(GTK_CONTAINER(window), fixed);

  html_ = std::make_unique<webhost::CHtmlCtrl>();
  html_->SetMethodTable(webhost::BuildWebControlTable(webhost::Program::Launcher));
  // The server's page may lead to its other pages; only the page it was
  // opened on keeps the bridge.
  html_->SetMainFrame(webhost::MainFrame::Any);
  if (!html_->CreateFromPlaceholder(kPlaceholderId, window_)) return false;
  html_->MoveWindow(0, 0, kWidth, kHeight);
  html_->Navigate(common::GamePluginUrl());
  gtk_widget_show_all(fixed);
  gtk_window_iconify(window);
  gtk_widget_show(window_);
  return true;
}

}  // namespace launcher

#include "pageprogram/page_dialog.h"

#include "common/paths.h"
#include "common/ui_text.h"
#include "platform/icons/program_icons.h"
#include "webhost/gtk/host_window.h"
#include "webhost/gtk/html_ctrl.h"
#include "webhost/gtk/my_static.h"
#include "webhost/services/program_runner.h"
#include "webhost/window/message_box.h"
#include "webhost/window/window_table.h"

namespace pageprogram {

PageDialog::PageDialog(PageDialogLayout layout) : layout_(layout) {}

PageDialog::~PageDialog() {
  if (window_) gtk_widget_destroy(window_);
}

void PageDialog::Create(MessageHandler onMessage) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);

  // The template: the page placeholder fills the window, the drag area lies
  // above it (an overlay child has an input window of its own on top).
  GtkWidget* overlay = gtk_overlay_new();
  gtk_widget_set_size_request(overlay, layout_.width, layout_.height);
  GtkWidget* placeholder = gtk_label_new(common::UiText(common::TextId::kPagePlaceholder));
  gtk_widget_set_name(placeholder, std::to_string(kPagePlaceholderId).c_str());
  gtk_widget_set_size_request(placeholder, layout_.width, layout_.height);
  GtkWidget* pageBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(pageBox), placeholder, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(overlay), pageBox);
  dragArea_ = gtk_event_box_new();
  gtk_widget_set_name(dragArea_, std::to_string(kDragAreaId).c_str());
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(dragArea_), FALSE);
  gtk_widget_set_halign(dragArea_, GTK_ALIGN_START);
  gtk_widget_set_valign(dragArea_, GTK_ALIGN_START);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), dragArea_);
  gtk_container_add(GTK_CONTAINER(window_), overlay);
  gtk_widget_show_all(overlay);
  gtk_window_resize(GTK_WINDOW(window_), layout_.width, layout_.height);

  host_ = webhost::HostWindow::Attach(GTK_WINDOW(window_));
  host_->onMessage = std::move(onMessage);
  webhost::SetMainWindow(host_->Handle());
}

void PageDialog::SetTitle(const std::string& title) {
  gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
}

void PageDialog::PlaceDragArea() {
  gtk_widget_set_size_request(dragArea_, layout_.dragWidth, layout_.dragHeight);
  webhost::CMyStatic::SubclassDlgItem(kDragAreaId, window_);
}

bool PageDialog::CreateBrowser(std::shared_ptr<const webhost::MethodTable> table) {
  html_ = std::make_unique<webhost::CHtmlCtrl>();
  html_->SetMethodTable(std::move(table));
  if (!html_->CreateFromPlaceholder(kPagePlaceholderId, window_)) return false;
  html_->MoveWindow(0, 0, layout_.width, layout_.height);
  return true;
}

void PageDialog::Navigate(const std::string& url) {
  if (html_) html_->Navigate(url);
}

void PageDialog::SetIcon() {
  if (GList* icons = platform::LoadProgramIcons(common::GetModulePath(0), layout_.iconBase)) {
    gtk_window_set_icon_list(GTK_WINDOW(window_), icons);
    g_list_free_full(icons, g_object_unref);
  }
}

void PageDialog::RunModal() {
  if (!window_) return;
  gtk_widget_show(window_);
  gtk_main();
}

int32_t PageDialog::Handle() const { return host_ ? host_->Handle() : 0; }

bool PageDialog::StartProgram(const std::string& path) { return services::OpenWithShell(path, ""); }

int PageDialog::ShowMessage(const std::string& text, const std::string& caption, int type) {
  return webhost::ShowMessageBox({Handle(), text, caption, type});
}

void PageDialog::CallBack(int32_t code) {
  if (html_) html_->FireCallBack(code);
}

void PageDialog::PostClose() { webhost::PostWindowMessage(Handle(), webhost::WM_CLOSE, 0, 0); }

}  // namespace pageprogram

#include "launcher/dialog_set.h"

#include "common/ui_text.h"
#include "launcher/own_page.h"
#include "launcher/settings_bridge.h"
#include "webhost/gtk/my_static.h"

namespace launcher {
namespace {
constexpr int kWidth = 462, kHeight = 312;
constexpr int kDragWidth = 427, kDragHeight = 40;
constexpr int kDragStripId = 1001;
}  // namespace

CDialogSet::CDialogSet(const SettingsStore& settings, GtkWindow* owner)
    : settings_(settings), owner_(owner) {}

CDialogSet::~CDialogSet() {
  if (endSource_) g_source_remove(endSource_);
  html_.reset();
  if (window_) gtk_widget_destroy(window_);
  if (loop_) g_main_loop_unref(loop_);
}

void CDialogSet::DoModal() {
  loop_ = g_main_loop_new(nullptr, FALSE);
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, common::UiText(common::TextId::kSettingsWindowTitle));
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  if (owner_) gtk_window_set_transient_for(window, owner_);
  gtk_window_set_modal(window, TRUE);  // the main window takes no input meanwhile
  gtk_window_set_position(window, owner_ ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  g_signal_connect_swapped(window_, "destroy", G_CALLBACK(+[](CDialogSet* self) {
                             self->window_ = nullptr;
                             g_main_loop_quit(self->loop_);
                           }),
                           this);

  html_ = std::make_unique<webhost::CHtmlCtrl>();
  html_->SetMethodTable(BuildSettingsWindowTable(settings_, [this] { EndDialog(); }));
  GtkWidget* overlay = HostPage(window, *html_, kWidth, kHeight);
  if (!overlay) return;
  // The drag strip over the page's title bar, left of its close button.
  GtkWidget* strip = gtk_event_box_new();
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(strip), FALSE);
  gtk_widget_set_name(strip, std::to_string(kDragStripId).c_str());
  gtk_widget_set_size_request(strip, kDragWidth, kDragHeight);
  gtk_widget_set_halign(strip, GTK_ALIGN_START);
  gtk_widget_set_valign(strip, GTK_ALIGN_START);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), strip);
  gtk_widget_show(strip);
  webhost::CMyStatic::SubclassDlgItem(kDragStripId, window_);

  html_->Navigate(OwnPageAddress("103"));
  gtk_widget_show(window_);
  g_main_loop_run(loop_);
}

void CDialogSet::EndDialog() {
  if (endSource_ || !window_) return;
  // Not inside the page's own call: its view must outlive the call.
  endSource_ = g_idle_add(+[](gpointer data) -> gboolean {
    auto* self = static_cast<CDialogSet*>(data);
    self->endSource_ = 0;
    if (self->window_) gtk_widget_destroy(self->window_);
    return G_SOURCE_REMOVE;
  }, this);
}

}  // namespace launcher

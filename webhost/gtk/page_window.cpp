/*
 * Builds a frameless, fixed-size window around a web view and runs it, modally if wanted, until it
 * is destroyed. Create builds the widgets, attaches the host window and then puts the view in its
 * placeholder; Show and RunModal do nothing before that. However the window goes, OnDestroy clears
 * the pointers to it and ends the modal loop, so the other methods test window_ or host_ first.
 */
#include "webhost/gtk/page_window.h"

#include <string>

#include "webhost/gtk/find_widget.h"
#include "webhost/gtk/host_window.h"
#include "webhost/gtk/my_static.h"
#include "webhost/gtk/window_fitter.h"
#include "webhost/res/kit_resources.h"
#include "webhost/window/window_table.h"

namespace webhost {

PageWindow::PageWindow(PageWindowLayout layout)
    : layout_(std::move(layout)),
      html_(std::make_unique<CHtmlCtrl>()),
      loop_(g_main_loop_new(nullptr, FALSE)) {}

PageWindow::~PageWindow() {
  // The idle callback holds a plain pointer to this object and must not run after it.
  if (closeSource_) g_source_remove(closeSource_);
  // The control before its view's window: its bridge may still be asked.
  html_.reset();
  if (window_) {
    // Without this, destroying the window would call OnDestroy, which uses the html_ just reset.
    // So onDestroyed is not called when the owner deletes this object with the window still open.
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
  }
  g_main_loop_unref(loop_);
}

bool PageWindow::Create() {
  BuildTemplate();
  // Attached before the view is created, so that the page's window methods find their host.
  host_ = HostWindow::Attach(GTK_WINDOW(window_));
  host_->onMessage = onMessage;
  if (layout_.mainWindow) SetMainWindow(host_->Handle());

  if (layout_.firstShow == FirstShow::MinimisedUntilComplete) {
    // The handler set so far is moved into the wrapper and runs after the window is shown. One
    // assigned after Create would replace the wrapper, and the window would stay minimised.
    html_->onDocumentComplete = [this, then = std::move(html_->onDocumentComplete)](const std::string& url) {
      if (host_) host_->Show(SW_SHOWNORMAL);
      if (then) then(url);
    };
  }
  // On failure the window stays built but hidden; the destructor takes it down.
  if (!html_->CreateFromPlaceholder(layout_.placeholderId, window_)) return false;
  html_->MoveWindow(0, 0, layout_.width, layout_.height);
  GtkWidget* strip = nullptr;
  if (layout_.dragWidth > 0 && layout_.dragHeight > 0) {
    CMyStatic::SubclassDlgItem(layout_.dragId, window_);
    strip = FindNamedWidget(window_, std::to_string(layout_.dragId));
  }
  KeepOnWorkArea(GTK_WINDOW(window_), {.view = html_->View(),
                                       .width = layout_.width,
                                       .height = layout_.height,
                                       .dragStrip = strip,
                                       .dragWidth = layout_.dragWidth,
                                       .dragHeight = layout_.dragHeight});
  return true;
}

void PageWindow::BuildTemplate() {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  if (!layout_.title.empty()) gtk_window_set_title(window, layout_.title.c_str());
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_default_size(window, layout_.width, layout_.height);
  if (layout_.dialog) {
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_modal(window, TRUE);
  }
  if (layout_.owner) gtk_window_set_transient_for(window, layout_.owner);
  gtk_window_set_position(window, layout_.owner ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  g_signal_connect(window_, "destroy", G_CALLBACK(OnDestroy), this);
  // TRUE from onCloseRequest keeps the window open. Without a handler, or on FALSE, GTK goes on to
  // destroy it, which leads to OnDestroy.
  g_signal_connect(window_, "delete-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, PageWindow* self) -> gboolean {
                     return self->onCloseRequest && self->onCloseRequest();
                   }),
                   this);

  // The page's placeholder fills the window; the drag strip lies above it
  // (an overlay child has an input window of its own on top).
  GtkWidget* overlay = gtk_overlay_new();
  GtkWidget* pageBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* placeholder = gtk_drawing_area_new();
  gtk_widget_set_name(placeholder, std::to_string(layout_.placeholderId).c_str());
  gtk_widget_set_size_request(placeholder, layout_.width, layout_.height);
  gtk_box_pack_start(GTK_BOX(pageBox), placeholder, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(overlay), pageBox);
  if (layout_.dragWidth > 0 && layout_.dragHeight > 0) {
    GtkWidget* strip = gtk_event_box_new();
    gtk_widget_set_name(strip, std::to_string(layout_.dragId).c_str());
    // An invisible event box still takes the presses but paints nothing, so the page shows through
    // the strip.
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(strip), FALSE);
    gtk_widget_set_size_request(strip, layout_.dragWidth, layout_.dragHeight);
    gtk_widget_set_halign(strip, GTK_ALIGN_START);
    gtk_widget_set_valign(strip, GTK_ALIGN_START);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), strip);
  }
  gtk_container_add(GTK_CONTAINER(window_), overlay);
  // Shows only the contents; the window itself stays hidden until Show.
  gtk_widget_show_all(overlay);
}

void PageWindow::OnDestroy(GtkWidget*, PageWindow* self) {
  // Before the window takes its children down with it.
  self->html_->ShelveView();
  self->window_ = nullptr;
  self->host_ = nullptr;
  if (self->closeSource_) {
    g_source_remove(self->closeSource_);
    self->closeSource_ = 0;
  }
  // A RunModal in progress returns once control is back in its loop. It touches no member after
  // that, so the object may be gone by then.
  g_main_loop_quit(self->loop_);
  // The handler may delete this object, and the handler with it.
  if (auto then = std::move(self->onDestroyed)) then();
}

void PageWindow::SetTitle(const std::string& title) {
  layout_.title = title;
  if (window_) gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
}

// Works once: later calls return early and leave a window the user has minimised alone. Iconifying
// comes before showing, so that the window does not first appear at full size.
void PageWindow::Show() {
  if (!window_ || shown_) return;
  shown_ = true;
  if (layout_.firstShow != FirstShow::Normal) gtk_window_iconify(GTK_WINDOW(window_));
  gtk_widget_show(window_);
}

void PageWindow::RunModal() {
  if (!window_) return;
  Show();
  g_main_loop_run(loop_);
}

// Ends the loop only; the window stays. It has no effect on a RunModal that starts later.
void PageWindow::EndModal() { g_main_loop_quit(loop_); }

// Destroys the window from the main loop, so a caller inside one of the view's callbacks can
// return first. Repeated calls share one pending source. Destroying sends no delete-event, so
// onCloseRequest is not asked.
void PageWindow::CloseLater() {
  if (closeSource_ || !window_) return;
  closeSource_ = g_idle_add(
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<PageWindow*>(data);
        // Cleared first, or OnDestroy would remove the source that is running now. The object may
        // be deleted during the destroy, so nothing of it is used afterwards.
        self->closeSource_ = 0;
        if (self->window_) gtk_widget_destroy(self->window_);
        return G_SOURCE_REMOVE;
      },
      this);
}

int32_t PageWindow::Handle() const { return host_ ? host_->Handle() : 0; }

namespace {

constexpr const char* kCaptionMessage = "captionPress";

// ["a","b"]: the ids as a script's array of strings.
std::string ScriptArray(const std::vector<std::string>& items) {
  std::string out = "[";
  for (const std::string& item : items) {
    g_autofree gchar* escaped = g_strescape(item.c_str(), nullptr);
    // The size is 1 while only the bracket is there, so the first item gets no comma; an empty
    // list gives []. Escaping keeps a quote or backslash in an id from ending the string early.
    out += (out.size() > 1 ? ",\"" : "\"") + std::string(escaped) + "\"";
  }
  return out + "]";
}

}  // namespace

// Needs the view, so call it after Create, and before the page loads, as the script goes in at
// document start. The script's text is called as a function with the ids as its argument.
void PageWindow::WatchCaptionPresses(const std::vector<std::string>& areaIds) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(html_->View());
  const std::string source = KitText("caption_press.js") + "(" + ScriptArray(areaIds) + ");";
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  // Connected before the name is registered, so that no message arrives without a listener. The
  // signal's detail must be the registered name.
  g_signal_connect(content, (std::string("script-message-received::") + kCaptionMessage).c_str(),
                   G_CALLBACK(&PageWindow::OnCaptionPress), this);
  webkit_user_content_manager_register_script_message_handler(content, kCaptionMessage);
}

void PageWindow::OnCaptionPress(WebKitUserContentManager*, WebKitJavascriptResult*, PageWindow* self) {
  // Only while the button is still down: a late message must not start a
  // move that nobody holds.
  GtkWidget* window = self->window_;
  if (!window || !self->host_) return;
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  GdkModifierType mask{};
  gdk_window_get_device_position(gtk_widget_get_window(window), pointer, nullptr, nullptr, &mask);
  if (mask & GDK_BUTTON1_MASK) self->host_->BeginMoveDrag();
}

}  // namespace webhost

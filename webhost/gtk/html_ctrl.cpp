#define G_LOG_DOMAIN "Velto-Web"

#include "webhost/gtk/html_ctrl.h"

#include <malloc.h>

#include <string_view>
#include <utility>

#include "platform/own_environment.h"
#include "webhost/bridge/messages.h"
#include "webhost/bridge/page_address.h"
#include "webhost/bridge/served_page.h"
#include "webhost/gtk/bridge_host.h"
#include "webhost/gtk/document_caller.h"
#include "webhost/gtk/engine_settings.h"
#include "webhost/gtk/find_widget.h"
#include "webhost/gtk/host_window.h"
#include "webhost/gtk/sandbox_restart.h"
#include "webhost/gtk/toplevel_input_method.h"
#include "webhost/gtk/view_shelf.h"
#include "webhost/gtk/web_context.h"
#include "webhost/gtk/window_fitter.h"
#include "webhost/res/kit_resources.h"
#include "webhost/window/message_box.h"
#include "webhost/window/window_table.h"

namespace webhost {

using wire::Kind;
using wire::Message;

namespace {

ScriptValue FromWire(wire::Tagged v) {
  using wire::ValueTag;
  switch (v.tag) {
    case ValueTag::Null: return ScriptValue::Null();
    case ValueTag::Number: return ScriptValue::Number(v.number);
    case ValueTag::Boolean: return ScriptValue::Boolean(v.number != 0);
    case ValueTag::String: return ScriptValue::String(std::move(v.text));
    case ValueTag::EscapedString: return ScriptValue::String(wire::UnescapeBytes(v.text));
    case ValueTag::Array: return ScriptValue::Array(std::move(v.text));
    case ValueTag::Object: return ScriptValue::Object(std::move(v.text));
    case ValueTag::Document: return ScriptValue::Document();
    case ValueTag::Undefined: break;
  }
  return ScriptValue::Undefined();
}

wire::Tagged ToWire(const MethodResult& r) {
  using wire::ValueTag;
  if (auto* i = std::get_if<int32_t>(&r)) return {ValueTag::Number, static_cast<double>(*i), ""};
  if (auto* b = std::get_if<bool>(&r)) return {ValueTag::Boolean, *b ? 1.0 : 0.0, ""};
  if (auto* s = std::get_if<std::string>(&r)) return {ValueTag::String, 0, *s};
  return {};
}

bool IsWebAddress(const std::string& url) {
  const std::string scheme = OriginOf(url).scheme;
  return scheme == "http" || scheme == "https";
}

// Only web addresses: a page must not reach the handlers of other schemes
// (file:, custom schemes of other programs) through the user's desktop.
// A browser that cannot be started (none installed) is told to the user by
// `failed`, else in a message box.
void OpenInDefaultBrowser(const std::string& url, const std::function<void(const std::string&)>& failed) {
  if (!IsWebAddress(url)) {
    g_message("not opened in the browser (not a web address): %s", url.c_str());
    return;
  }
  g_autoptr(GError) error = nullptr;
  g_autoptr(GAppLaunchContext) context = common::UserLaunchContext();
  if (g_app_info_launch_default_for_uri(url.c_str(), context, &error)) return;
  g_warning("could not open %s in the browser: %s", url.c_str(), error->message);
  // Told after the engine's signal has returned: the page that asked waits
  // for its answer, and would not take a call in the meantime.
  auto* tell = new std::function<void()>([failed, url] {
    if (failed) failed(url);
    else if (const std::string text = NoBrowserText(); !text.empty())
      ShowMessageBox({.text = text, .type = MB_OK | MB_ICONWARNING});
  });
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      +[](gpointer call) -> gboolean {
        (*static_cast<std::function<void()>*>(call))();
        return G_SOURCE_REMOVE;
      },
      tell, +[](gpointer call) { delete static_cast<std::function<void()>*>(call); });
}

void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory"
                                                                         : "was ended";
  g_warning("the web process of a view %s", why);
  OnWebProcessEnded(why);
}

// The own page's dialogs come through the bridge. Those that come this way
// may be any frame's, which the engine does not tell: none is shown, leaving
// a page is allowed.
gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  auto kind = webkit_script_dialog_get_dialog_type(dialog);
  if (kind == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
  else if (kind == WEBKIT_SCRIPT_DIALOG_CONFIRM) webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
  g_message("a page dialog outside the bridge dropped");
  return TRUE;
}

}  // namespace

// The view's side of the bridge socket.
class CHtmlCtrl::Endpoint : public BridgeEndpoint {
 public:
  explicit Endpoint(CHtmlCtrl* owner) : owner_(owner) {}

  uint64_t PageId() const override { return owner_->view_ ? webkit_web_view_get_page_id(owner_->view_) : 0; }

  Message OnRequest(const std::shared_ptr<BridgeConnection>& connection, const Message& m) override {
    if (wire::DocumentRequest document; wire::Decode(m, document)) return OnDocument(connection, m, document);
    if (wire::CallRequest call; wire::Decode(m, call)) return OnCall(m, call);
    if (wire::DialogRequest dialog; wire::Decode(m, dialog)) return OnDialog(m, dialog);
    if (wire::EventRequest event; wire::Decode(m, event)) return OnEvent(m, event);
    return ErrorAnswer(m, 0x80004001, "not supported");
  }

 private:
  // Only a main-frame document at one of the window's own pages, as served
  // there, gets the bridge (the extension asks for main-frame documents only).
  Message OnDocument(const std::shared_ptr<BridgeConnection>& connection, const Message& m,
                     const wire::DocumentRequest& document) {
    bool trusted =
        owner_->table_ && IsServedOwnPage(document.address, owner_->ownPages_, owner_->lastResponse_);
    if (!trusted && owner_->table_ && owner_->IsOwnPage(document.address))
      g_message("no bridge for %s: not the page as its server served it", document.address.c_str());
    grantedSerial_ = trusted ? m.serial : 0;
    owner_->current_ = trusted ? std::make_shared<DocumentCaller>(connection, m.page, m.serial) : nullptr;
    wire::DocumentReply reply;
    if (trusted) reply = {owner_->table_->Names(), owner_->mouseDownIds_, owner_->clickIds_};
    return wire::Encode(reply, m);
  }

  Message OnCall(const Message& m, const wire::CallRequest& call) {
    if (!owner_->table_ || grantedSerial_ == 0 || m.serial != grantedSerial_)
      return ErrorAnswer(m, static_cast<uint32_t>(CallError::UnknownName), "no bridge for this document");
    std::vector<ScriptValue> args;
    args.reserve(call.args.size());
    for (const wire::Tagged& a : call.args) args.push_back(FromWire(a));
    CallContext context{owner_->ParentWindow(), MainWindow(), owner_->current_};
    // Keep the table alive even if the handler replaces it.
    std::shared_ptr<const MethodTable> table = owner_->table_;
    CallOutcome out = table->Invoke(call.method, args, context);
    if (!out.Ok()) return ErrorAnswer(m, static_cast<uint32_t>(out.error), out.message);
    return wire::Encode(wire::CallReply{ToWire(out.result)}, m);
  }

  Message OnDialog(const Message& m, const wire::DialogRequest& dialog) {
    const std::string& text = dialog.text;
    bool confirm = dialog.kind == "confirm", prompt = dialog.kind == "prompt";
    // Only the window's own page speaks through the program's message box.
    if (grantedSerial_ == 0 || m.serial != grantedSerial_) {
      g_message("%s of a page that is not the window's own dropped", dialog.kind.c_str());
      return wire::Encode(wire::DialogReply{}, m);
    }
    // Browser notices about ActiveX are never shown.
    if (text.find(" ActiveX ") != std::string::npos) return wire::Encode(wire::DialogReply{}, m);
    // A box needs its window on screen: never one before the window shows.
    if (HostWindow* host = owner_->view_ ? HostWindow::FromWidget(GTK_WIDGET(owner_->view_)) : nullptr) {
      GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(host->Window()));
      if (!gtk_widget_get_visible(GTK_WIDGET(host->Window())) || !w ||
          (gdk_window_get_state(w) & GDK_WINDOW_STATE_ICONIFIED))
        host->Show(SW_SHOWNORMAL);
    }
    const char* title = owner_->view_ ? webkit_web_view_get_title(owner_->view_) : nullptr;
    int button = ShowMessageBox({owner_->ParentWindow(), text, title ? title : "",
                                 (confirm || prompt) ? MB_OKCANCEL : MB_OK | MB_ICONWARNING});
    bool ok = button == IDOK;
    return wire::Encode(wire::DialogReply{ok, prompt && ok ? dialog.defaultText : ""}, m);
  }

  Message OnEvent(const Message& m, const wire::EventRequest& event) {
    if (grantedSerial_ != 0 && m.serial == grantedSerial_ && owner_->onElementEvent) {
      ElementEvent e{event.elementId, event.type, event.screenX, event.screenY, event.button};
      owner_->onElementEvent(e);
    }
    return wire::EmptyReply(m);
  }

  CHtmlCtrl* owner_;
  uint32_t grantedSerial_ = 0;
};

CHtmlCtrl::CHtmlCtrl() : endpoint_(std::make_unique<Endpoint>(this)) {}

CHtmlCtrl::~CHtmlCtrl() {
  // A view no window took goes with its control.
  if (GtkWidget* view = std::exchange(unplaced_, nullptr)) {
    gtk_widget_destroy(view);
    g_object_unref(view);
  }
  if (standIn_) g_signal_handlers_disconnect_by_data(standIn_, this);
  Detach();
}

void CHtmlCtrl::SetElementEvents(std::vector<std::string> mouseDownIds, std::vector<std::string> clickIds) {
  mouseDownIds_ = std::move(mouseDownIds);
  clickIds_ = std::move(clickIds);
}

namespace {

// Handlers of the view's signals; C callbacks, so nothing may throw out.
gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return TRUE;  // no context menu, whatever is clicked
}

}  // namespace

bool CHtmlCtrl::CreateFromPlaceholder(int nID, GtkWidget* parent) {
  GtkWidget* placeholder = FindNamedWidget(parent, std::to_string(nID));
  if (!placeholder || placeholder == parent) return false;
  return Create(placeholder);
}

bool CHtmlCtrl::CreateFromPlaceholder(GtkWidget* placeholder) { return placeholder && Create(placeholder); }

bool CHtmlCtrl::CreateUnplaced() {
  if (view_) return false;
  MakeView();
  return true;
}

bool CHtmlCtrl::Create(GtkWidget* placeholder) {
  GtkWidget* parent = gtk_widget_get_parent(placeholder);
  if (!parent || !GTK_IS_CONTAINER(parent) || (view_ && !unplaced_)) return false;

  // Take the placeholder's place: its packing (position, x/y, attach...),
  // its size and its name.
  guint count = 0;
  g_autofree GParamSpec** specs =
      gtk_container_class_list_child_properties(G_OBJECT_GET_CLASS(parent), &count);
  std::vector<GValue> values(count);
  for (guint i = 0; i < count; ++i) {
    values[i] = G_VALUE_INIT;
    g_value_init(&values[i], specs[i]->value_type);
    gtk_container_child_get_property(GTK_CONTAINER(parent), placeholder, specs[i]->name, &values[i]);
  }
  int width = -1, height = -1;
  gtk_widget_get_size_request(placeholder, &width, &height);
  if (width < 0 || height < 0) {
    GtkAllocation a;
    gtk_widget_get_allocation(placeholder, &a);
    if (width < 0 && a.width > 1) width = a.width;
    if (height < 0 && a.height > 1) height = a.height;
  }
  std::string name = gtk_widget_get_name(placeholder);
  if (!view_) MakeView();

  gtk_widget_destroy(placeholder);
  gtk_widget_set_name(GTK_WIDGET(view_), name.c_str());
  gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
  gtk_container_add(GTK_CONTAINER(parent), GTK_WIDGET(view_));
  for (guint i = 0; i < count; ++i) {
    if (specs[i]->flags & G_PARAM_WRITABLE)
      gtk_container_child_set_property(GTK_CONTAINER(parent), GTK_WIDGET(view_), specs[i]->name, &values[i]);
    g_value_unset(&values[i]);
  }
  // The window holds the view now.
  g_object_unref(std::exchange(unplaced_, nullptr));
  return true;
}

namespace {

// Puts `fresh` into `old`'s container with `old`'s packing, size request and
// name.
void TakePlaceOf(GtkWidget* old, GtkWidget* fresh) {
  GtkWidget* parent = gtk_widget_get_parent(old);
  guint count = 0;
  g_autofree GParamSpec** specs =
      gtk_container_class_list_child_properties(G_OBJECT_GET_CLASS(parent), &count);
  int width = -1, height = -1;
  gtk_widget_get_size_request(old, &width, &height);
  gtk_widget_set_size_request(fresh, width, height);
  gtk_widget_set_name(fresh, gtk_widget_get_name(old));
  gtk_container_add(GTK_CONTAINER(parent), fresh);
  for (guint i = 0; i < count; ++i) {
    if (!(specs[i]->flags & G_PARAM_WRITABLE)) continue;
    GValue value = G_VALUE_INIT;
    g_value_init(&value, specs[i]->value_type);
    gtk_container_child_get_property(GTK_CONTAINER(parent), old, specs[i]->name, &value);
    gtk_container_child_set_property(GTK_CONTAINER(parent), fresh, specs[i]->name, &value);
    g_value_unset(&value);
  }
}

}  // namespace

bool CHtmlCtrl::ReleaseView() {
  if (!view_ || unplaced_ || standIn_) return false;
  GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view_));
  if (!parent || !GTK_IS_CONTAINER(parent)) return false;
  standIn_ = gtk_drawing_area_new();
  TakePlaceOf(GTK_WIDGET(view_), standIn_);
  gtk_widget_show(standIn_);
  g_signal_connect(standIn_, "destroy",
                   G_CALLBACK(+[](GtkWidget*, CHtmlCtrl* self) { self->standIn_ = nullptr; }), this);
  current_ = nullptr;
  lastResponse_ = {};
  gtk_widget_destroy(GTK_WIDGET(view_));  // OnViewDestroyed detaches us
  return true;
}

bool CHtmlCtrl::RestoreView() {
  GtkWidget* standIn = standIn_;
  if (!standIn || view_) return false;
  g_signal_handlers_disconnect_by_data(standIn, this);
  standIn_ = nullptr;
  if (!Create(standIn)) return false;
  if (GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view_)); GTK_IS_WINDOW(top))
    FitNewView(GTK_WINDOW(top), view_);
  return true;
}

// A new view, or the shelf's of this kind of window. Our reference until a
// window holds it: the shelf's, or the new widget's floating one, sunk.
WebKitWebView* CHtmlCtrl::TakeOrMakeView() {
  if (WebKitWebView* shelved = shelf_.empty() ? nullptr : TakeShelvedView(shelf_)) {
    unplaced_ = GTK_WIDGET(shelved);
    return shelved;
  }
  g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
  // The dialog look and no scroll bars (res/kit/host_style.css).
  static const std::string kHostStyle = KitText("host_style.css");
  WebKitUserStyleSheet* style =
      webkit_user_style_sheet_new(kHostStyle.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                  WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(content, style);
  webkit_user_style_sheet_unref(style);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", SharedWebContext(),
                                            "user-content-manager", content, nullptr));
  unplaced_ = GTK_WIDGET(g_object_ref_sink(view));
  UseToplevelInputMethod(view);
  return view;
}

void CHtmlCtrl::MakeView() {
  view_ = TakeOrMakeView();
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // A document restored from the page cache would come back without its
  // bridge; the pages never go back, so every document is loaded anew.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  ApplyViewSettings(settings);

  g_signal_connect(view_, "destroy", G_CALLBACK(&CHtmlCtrl::OnViewDestroyed), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(OnContextMenu), nullptr);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&CHtmlCtrl::OnDecidePolicy), this);
  g_signal_connect(view_, "create", G_CALLBACK(&CHtmlCtrl::OnCreateWindow), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&CHtmlCtrl::OnLoadChanged), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), nullptr);
  g_signal_connect(view_, "load-failed", G_CALLBACK(&CHtmlCtrl::OnLoadFailedSignal), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(OnScriptDialog), nullptr);
  dropGate_ = std::make_unique<DropGate>(GTK_WIDGET(view_));
  dropGate_->policy = drops_;
  dropGate_->onFile = [this](const std::string& uri, const std::string& path) { OnDroppedFile(uri, path); };
  dropGate_->onRefused = [this] {
    if (onRefusedDrop) onRefusedDrop();
  };
  BridgeHost::Instance().AddEndpoint(endpoint_.get());
  gtk_widget_show(GTK_WIDGET(view_));
}

gboolean CHtmlCtrl::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, CHtmlCtrl* self) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    return self->OnResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  NavigationRequest r;
  r.url = webkit_uri_request_get_uri(request);
  r.newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  if (r.url.rfind("file:", 0) == 0) {
    g_autofree gchar* path = g_filename_from_uri(r.url.c_str(), nullptr, nullptr);
    if (path) r.localPath = path;
  }
  if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
      webkit_navigation_action_is_user_gesture(action))
    self->lastClickedLink_ = r.url;
  try {
    if (r.newWindow) {
      // Never in our window: the user's browser shows it.
      webkit_policy_decision_ignore(decision);
      if (self->onNewWindow) self->onNewWindow(r.url);
      else OpenInDefaultBrowser(r.url, self->onBrowserFailed);
      return TRUE;
    }
    if (self->onBeforeNavigate && !self->onBeforeNavigate(r)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  } catch (...) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

GtkWidget* CHtmlCtrl::OnCreateWindow(WebKitWebView*, WebKitNavigationAction* action, CHtmlCtrl* self) {
  std::string url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  try {
    if (self->onNewWindow) self->onNewWindow(url);
    else OpenInDefaultBrowser(url, self->onBrowserFailed);
  } catch (...) {
  }
  return nullptr;
}

void CHtmlCtrl::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, CHtmlCtrl* self) {
  if (event == WEBKIT_LOAD_COMMITTED) NotePageCommitted();
  self->TimeLoad(event);
  if (event != WEBKIT_LOAD_FINISHED) {
    self->OnMainFrameLoad(event);
    return;
  }
  // Give freed memory back to the system after each page.
  malloc_trim(0);
  const char* uri = webkit_web_view_get_uri(view);
  g_debug("page loaded: %s", uri ? uri : "");
  try {
    if (self->onDocumentComplete) self->onDocumentComplete(uri ? uri : "");
  } catch (...) {
  }
}

gboolean CHtmlCtrl::OnLoadFailedSignal(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                       CHtmlCtrl* self) {
  return self->OnLoadFailed(uri, error);
}

void CHtmlCtrl::SetDrops(Drops policy) {
  drops_ = policy;
  if (dropGate_) dropGate_->policy = policy;
}

void CHtmlCtrl::OnDroppedFile(const std::string& uri, const std::string& path) {
  NavigationRequest r{uri, path, false, true};
  try {
    if (onBeforeNavigate && !onBeforeNavigate(r)) return;
  } catch (...) {
    return;
  }
  if (view_) webkit_web_view_load_uri(view_, uri.c_str());
}

// The engine does not say which frame a navigation is for, but it does say
// whether a response is the main frame's document: the main frame stays on
// the window's own pages.
gboolean CHtmlCtrl::OnResponse(WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return FALSE;
  const char* requested = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  const std::string uri = requested ? requested : "";
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  lastResponse_ = {uri, response ? static_cast<int>(webkit_uri_response_get_status_code(response)) : 0,
                   response != nullptr};
  // An own page answered with an HTTP error is a load that failed.
  if (onLoadFailed && lastResponse_.status >= 400 && IsOwnPage(uri)) {
    refusedStatus_ = lastResponse_.status;
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
  }
  if (mainFrame_ != MainFrame::OwnPagesOnly) return FALSE;
  std::string clicked;
  clicked.swap(lastClickedLink_);
  if (IsOwnPage(uri)) return FALSE;
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  g_message("main-frame load of %s stopped: not a page of this window", uri.c_str());
  // A link the user clicked: the page it leads to, in the user's browser.
  if (uri == clicked) OpenInDefaultBrowser(uri, onBrowserFailed);
  return TRUE;
}

void CHtmlCtrl::TimeLoad(WebKitLoadEvent event) {
  if (guint timer = std::exchange(loadTimer_, 0)) g_source_remove(timer);
  if (event != WEBKIT_LOAD_STARTED || !loadTimeoutSeconds_ || !onLoadFailed) return;
  loadTimer_ = g_timeout_add_seconds(
      loadTimeoutSeconds_,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<CHtmlCtrl*>(data);
        self->loadTimer_ = 0;
        const char* current = self->view_ ? webkit_web_view_get_uri(self->view_) : nullptr;
        const std::string uri = current ? current : "";
        const std::string reason = "no answer in " + std::to_string(self->loadTimeoutSeconds_) + " s";
        g_message("page %s did not load: %s", uri.c_str(), reason.c_str());
        // The handler's next load stops this one (a stop is no failure).
        try {
          self->onLoadFailed(uri, reason);
        } catch (...) {
        }
        return G_SOURCE_REMOVE;
      },
      this);
}

gboolean CHtmlCtrl::OnLoadFailed(const char* uri, GError* error) {
  if (guint timer = std::exchange(loadTimer_, 0)) g_source_remove(timer);
  // The engine's error document follows at this address: it is no page of
  // ours.
  lastResponse_.succeeded = false;
  const int status = std::exchange(refusedStatus_, 0);
  if (!status && (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                  g_error_matches(error, WEBKIT_POLICY_ERROR,
                                  WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)))
    return FALSE;
  const std::string reason = status ? "HTTP status " + std::to_string(status) : (error ? error->message : "");
  g_message("page %s did not load: %s", uri ? uri : "", reason.c_str());
  if (!onLoadFailed) return FALSE;
  try {
    onLoadFailed(uri ? uri : "", reason);
  } catch (...) {
  }
  return TRUE;  // no engine error document over the host's page
}

// Should a document of another address ever be committed in the main frame
// all the same, the window's page comes back.
void CHtmlCtrl::OnMainFrameLoad(WebKitLoadEvent event) {
  if (event != WEBKIT_LOAD_COMMITTED || mainFrame_ != MainFrame::OwnPagesOnly || !view_) return;
  const char* current = webkit_web_view_get_uri(view_);
  const std::string uri = current ? current : "";
  if (uri.empty() || IsOwnPage(uri) || ownPages_.empty()) return;
  g_warning("main frame left the window's pages for %s; own page reloaded", uri.c_str());
  webkit_web_view_load_uri(view_, ownPages_.front().c_str());
}

void CHtmlCtrl::MoveWindow(int x, int y, int width, int height) {
  if (!view_) return;
  GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view_));
  if (parent && GTK_IS_FIXED(parent)) gtk_fixed_move(GTK_FIXED(parent), GTK_WIDGET(view_), x, y);
  gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
}

void CHtmlCtrl::AddOwnPage(const std::string& url) {
  if (!IsOwnPage(url)) ownPages_.push_back(url);
}

bool CHtmlCtrl::IsOwnPage(const std::string& url) const {
  for (const auto& page : ownPages_)
    if (IsSamePage(page, url)) return true;
  return false;
}

void CHtmlCtrl::Navigate(const std::string& url) {
  trustedOrigin_ = OriginOf(url);
  AddOwnPage(url);
  if (view_) webkit_web_view_load_uri(view_, url.c_str());
}

int32_t CHtmlCtrl::ParentWindow() const {
  HostWindow* host = view_ ? HostWindow::FromWidget(GTK_WIDGET(view_)) : nullptr;
  return host ? host->Handle() : 0;
}

void CHtmlCtrl::OnViewDestroyed(GtkWidget* view, gpointer self) {
  // The window owns the view; the control object stays valid without it.
  auto* ctrl = static_cast<CHtmlCtrl*>(self);
  ctrl->dropGate_.reset();
  BridgeHost::Instance().RemoveEndpoint(ctrl->endpoint_.get());
  g_signal_handlers_disconnect_by_data(view, ctrl);
  ctrl->view_ = nullptr;
}

void CHtmlCtrl::ShelveView() {
  if (shelf_.empty() || !view_) return;
  g_autoptr(WebKitWebView) view = WEBKIT_WEB_VIEW(g_object_ref(view_));
  Detach();
  current_ = nullptr;
  // Back as it was made: the owner's user scripts and CORS allow list go.
  webkit_user_content_manager_remove_all_scripts(webkit_web_view_get_user_content_manager(view));
  webkit_web_view_set_cors_allowlist(view, nullptr);
  if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view)))
    gtk_container_remove(GTK_CONTAINER(parent), GTK_WIDGET(view));
  webhost::ShelveView(shelf_, view);
}

void CHtmlCtrl::Detach() {
  if (guint timer = std::exchange(loadTimer_, 0)) g_source_remove(timer);
  BridgeHost::Instance().RemoveEndpoint(endpoint_.get());
  dropGate_.reset();
  if (!view_) return;
  g_signal_handlers_disconnect_by_data(view_, this);
  view_ = nullptr;
}

}  // namespace webhost

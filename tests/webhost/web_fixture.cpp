/*
 * Runs a real GTK window with an embedded page and records what the page and the window do in the
 * fixture's public containers. The constructor starts GTK, takes over message boxes, fills the
 * method table and then creates the control in place of the placeholder. Load navigates, and the
 * waiting helpers turn the main loop, because completion and page calls are seen only while it
 * runs. The lambdas capture the fixture itself, so tear-down destroys the window first, while the
 * members they write to still exist.
 */
#include "tests/webhost/web_fixture.h"

#include <chrono>
#include <thread>

#include "webhost/gtk/web_context.h"
#include "webhost/window/window_methods.h"

namespace webhost::test {

bool RunUntil(const std::function<bool()>& done, int limitMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  // The condition is tested before the clock, so one that already holds succeeds even with a limit
  // of 0.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // The iteration does not block, so the deadline is still checked when no event comes. The
    // sleep keeps an idle wait from spinning.
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string WebFixture::ResUrl(const std::string& tail) { return "res:///opt/Velto%20Games/Velto/" + tail; }

void StartKit() {
  static bool started = [] {
    gtk_init(nullptr, nullptr);
    SetWebExtensionDirectory(VELTO_PROGRAM_DIR "/webext");
    SetApplicationName("Velto");
    return true;
  }();
  (void)started;
}

GtkWidget* WindowWithPlaceholder(const char* name, int x, int y, int width, int height) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* fixed = gtk_fixed_new();
  GtkWidget* placeholder = gtk_label_new("placeholder");
  gtk_widget_set_name(placeholder, name);
  gtk_widget_set_size_request(placeholder, width, height);
  gtk_fixed_put(GTK_FIXED(fixed), placeholder, x, y);
  gtk_container_add(GTK_CONTAINER(window), fixed);
  return window;
}

WebFixture::WebFixture() {
  StartKit();
  // Boxes are answered at once with boxAnswer as it stands at that moment, so a test sets it
  // before the page acts.
  previousBox_ = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
    boxes.push_back(r);
    return boxAnswer;
  });

  AddKitMethods(*table, {"GetVersion", "MoveWindow", "CloseWindow", "GetParentWindow", "SendMessage",
                         "ShowWindow", "SetCallBack"});
  using A = ArgKind;
  table->AddVoid("Report", {A::String, A::String},
                 [this](const CallArgs& a) { reports[a.Str(0)] = a.Str(1); });
  table->AddInt("AddInts", {A::Int, A::Int}, [](const CallArgs& a) { return a.Int(0) + a.Int(1); });
  table->AddString("Echo", {A::String}, [](const CallArgs& a) { return a.Str(0); });
  table->AddBool("Flag", {A::Bool}, [](const CallArgs& a) { return a.Bool(0); });
  table->AddVoid("Nothing", {}, [](const CallArgs&) {});
  table->AddString("Thrower", {}, [](const CallArgs&) -> std::string {
    throw std::invalid_argument("path without a folder");
  });
  // For 3 this logs "native3", calls Nest with 2 and returns 3. Logging comes before the page
  // call, so nested calls appear in the log in the order they were entered.
  table->AddInt("Down", {A::Int}, [this](const CallArgs& a) {
    nativeLog.push_back("native" + std::to_string(a.Int(0)));
    a.Context().document->CallPageFunction("Nest", {a.Int(0) - 1});
    return a.Int(0);
  });
  table->AddVoid("Block", {}, [this](const CallArgs&) {
    if (onBlock) onBlock();
  });

  // The name is the text form of the number given to CreateFromPlaceholder below; the two must
  // change together.
  window = WindowWithPlaceholder("1000", 10, 20, 600, 400);
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
  host = HostWindow::Attach(GTK_WINDOW(window));
  host->onMessage = [this](uint32_t msg, intptr_t w, intptr_t) -> std::optional<intptr_t> {
    messages.push_back({msg, w});
    if (msg == WM_CLOSE) return 0;  // the test window stays
    if (msg == WM_HOST_COMMAND) return 99;
    return std::nullopt;
  };
  ctrl.SetMethodTable(table);
  ctrl.onDocumentComplete = [this](const std::string& url) { completed.push_back(url); };
  ctrl.CreateFromPlaceholder(1000, window);
  gtk_widget_show_all(window);
}

WebFixture::~WebFixture() {
  gtk_widget_destroy(window);
  // Lets leftover events run while the members are alive; the limit stops a source that is always
  // ready from hanging the test.
  RunUntil([] { return !g_main_context_pending(nullptr); }, 2000);
  SetMessageBoxHandler(previousBox_);
}

bool WebFixture::Load(const std::string& number) {
  // Without this, a completion from an earlier load would end the wait too early.
  completed.clear();
  ctrl.Navigate(ResUrl(number));
  return RunUntil([&] { return !completed.empty() && ctrl.CurrentDocument(); });
}

bool WebFixture::CallPage(const std::string& name, const std::vector<common::PageArg>& args) {
  auto doc = ctrl.CurrentDocument();
  return doc && doc->CallPageFunction(name, args);
}

std::string WebFixture::Report(const std::string& key) {
  // The marker tells a key that was never reported from one reported with empty text.
  auto it = reports.find(key);
  return it == reports.end() ? "<none>" : it->second;
}

bool WebFixture::WaitReport(const std::string& key) {
  // Reports survive a new Load, so a key reported earlier satisfies this at once.
  return RunUntil([&] { return reports.count(key) > 0; });
}

}  // namespace webhost::test

// The document host with the real engine: res scheme, dialog look, script
// errors, frames and other origins, new windows, element events, window
// methods, context menu, navigation guard, a view let go and made again,
// the bridge socket's gate.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <utility>

#include "tests/support/temp_dir.h"
#include "tests/webhost/web_fixture.h"
#include "webhost/bridge/wire.h"
#include "webhost/gtk/bridge_host.h"
#include "webhost/gtk/web_context.h"

namespace webhost::test {
namespace {

// A second scheme, another origin than the trusted res pages.
void RegisterOtherScheme() {
  static bool done = [] {
    StartKit();
    webkit_web_context_register_uri_scheme(
        SharedWebContext(), "vtest",
        [](WebKitURISchemeRequest* request, gpointer) {
          static const char page[] =
              "<html><head><title>x</title></head><body><script>"
              "document.title = 'external:' + typeof window.external;</script></body></html>";
          g_autoptr(GInputStream) s = g_memory_input_stream_new_from_data(page, sizeof page - 1, nullptr);
          webkit_uri_scheme_request_finish(request, s, sizeof page - 1, "text/html");
        },
        nullptr, nullptr);
    return true;
  }();
  (void)done;
}

std::string Title(WebFixture& f) {
  const char* t = webkit_web_view_get_title(f.ctrl.View());
  return t ? t : "";
}

TEST(HostPolicyDisplay, ResSchemeAndDialogLook) {
  WebFixture f;
  ASSERT_TRUE(f.Load("1"));
  ASSERT_TRUE(f.CallPage("RunPolicies"));
  const std::pair<const char*, const char*> expected[] = {
      {"script-after-error", "ran"},  // a script error shows nothing, later scripts run
      {"script-file", "yes"},         // JS/#2
      {"css", "rgb(1, 2, 3)"},        // CSS/#3
      {"bmp", "2"},                   // JPG/#4 holds a BMP
      {"root-bmp", "2"},              // /JPG/#4
      {"png", "3"},                   // PNG/#5
      {"missing", "0"},               // JPG/#999: an error, no picture
      {"text-select", "none"},
      {"field-select", "text"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(f.Report(key), value) << key;
  EXPECT_TRUE(f.boxes.empty()) << "no dialog for the script error";
}

TEST(HostPolicyDisplay, UnknownResourceIsAnErrorNotAnEmptyPage) {
  WebFixture f;
  bool failed = false;
  g_signal_connect(f.ctrl.View(), "load-failed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError*, bool* flag) -> gboolean {
                     *flag = true;
                     return TRUE;
                   }),
                   &failed);
  f.ctrl.Navigate(WebFixture::ResUrl("999"));
  EXPECT_TRUE(RunUntil([&] { return failed; }));
}

TEST(HostPolicyDisplay, OtherOriginsGetNoBridge) {
  RegisterOtherScheme();
  WebFixture f;
  f.ctrl.SetMainFrame(MainFrame::Any);  // the page may leave, without the bridge
  ASSERT_TRUE(f.Load("1"));
  ASSERT_TRUE(f.CallPage("GoElsewhere", {std::string("vtest://other/page")}));
  ASSERT_TRUE(RunUntil([&] { return Title(f).rfind("external:", 0) == 0; }));
  EXPECT_EQ(Title(f), "external:undefined");
  EXPECT_EQ(f.ctrl.CurrentDocument(), nullptr);

  // Trusted from the start: the same page gets it when Navigate named it.
  f.ctrl.Navigate("vtest://other/page");
  ASSERT_TRUE(RunUntil([&] { return Title(f) == "external:object"; }));
}

TEST(HostPolicyDisplay, NewWindowsOpenOutside) {
  WebFixture f;
  std::vector<std::string> opened;
  f.ctrl.onNewWindow = [&](const std::string& url) { opened.push_back(url); };
  ASSERT_TRUE(f.Load("1"));
  std::string before = webkit_web_view_get_uri(f.ctrl.View());
  ASSERT_TRUE(f.CallPage("ClickNewWindowLink"));
  RunUntil([&] { return opened.size() >= 1; });
  ASSERT_TRUE(f.CallPage("OpenNewWindow"));
  ASSERT_TRUE(RunUntil([&] { return opened.size() >= 2; }));
  EXPECT_EQ(opened[0], "http://127.0.0.1:8088/new-window");
  EXPECT_EQ(opened[1], "http://127.0.0.1:8088/opened");
  EXPECT_EQ(webkit_web_view_get_uri(f.ctrl.View()), before);
}

TEST(HostPolicyDisplay, ElementEventsReachTheHostById) {
  WebFixture f;
  std::vector<ElementEvent> events;
  f.ctrl.SetElementEvents({"hdr", "nav"}, {"ok", "ButtonCancel"});
  f.ctrl.onElementEvent = [&](const ElementEvent& e) { events.push_back(e); };
  ASSERT_TRUE(f.Load("1"));
  ASSERT_TRUE(f.CallPage("Events"));
  ASSERT_EQ(events.size(), 2u);
  // The press on a child of "hdr" does not count; the one on "hdr" itself does.
  EXPECT_EQ(events[0].id, "hdr");
  EXPECT_EQ(events[0].type, "mousedown");
  EXPECT_EQ(events[1].id, "ok");
  EXPECT_EQ(events[1].type, "click");
}

TEST(HostPolicyDisplay, WindowMethodsReachTheHostWindow) {
  WebFixture f;
  ASSERT_TRUE(f.Load("1"));
  ASSERT_TRUE(f.CallPage("SendHost", {f.host->Handle()}));
  EXPECT_EQ(f.Report("send"), "99");
  ASSERT_TRUE(f.CallPage("SendHost", {12345}));
  EXPECT_EQ(f.Report("send"), "0") << "a handle that names no window";
  ASSERT_TRUE(f.CallPage("CloseMe"));
  EXPECT_EQ(f.Report("after-close"), "yes");
  ASSERT_GE(f.messages.size(), 2u);
  EXPECT_EQ(f.messages[0], (std::pair<uint32_t, intptr_t>{WM_HOST_COMMAND, 7}));
  EXPECT_EQ(f.messages.back().first, WM_CLOSE);
}

TEST(HostPolicyDisplay, RightClickOpensNoMenu) {
  WebFixture f;
  ASSERT_TRUE(f.Load("1"));
  // A real right click on the page, through the X server.
  gtk_window_present(GTK_WINDOW(f.window));
  RunUntil([] { return false; }, 300);
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(f.ctrl.Widget()), &x, &y);
  std::string command =
      "xdotool mousemove " + std::to_string(x + 40) + " " + std::to_string(y + 60) + " click 3";
  ASSERT_TRUE(g_spawn_command_line_async(command.c_str(), nullptr));
  // The page saw the right click...
  EXPECT_TRUE(RunUntil([&] {
    f.CallPage("ContextMenus");
    return f.Report("context-menus") == "1";
  }));
  RunUntil([] { return false; }, 300);  // ...and no menu appears
  bool menuShown = false;
  GList* tops = gtk_window_list_toplevels();
  for (GList* t = tops; t; t = t->next)
    if (GTK_IS_MENU(gtk_bin_get_child(GTK_BIN(t->data))) && gtk_widget_get_visible(GTK_WIDGET(t->data)))
      menuShown = true;
  g_list_free(tops);
  EXPECT_FALSE(menuShown);
}

TEST(HostPolicyDisplay, NavigationGuardSeesEveryNavigationAndCanCancel) {
  WebFixture f;
  std::vector<NavigationRequest> asked;
  f.ctrl.onBeforeNavigate = [&](const NavigationRequest& r) {
    asked.push_back(r);
    return r.url.find("/3") == std::string::npos && r.url.rfind("file:", 0) != 0;
  };
  ASSERT_TRUE(f.Load("1"));
  ASSERT_TRUE(f.CallPage("GoElsewhere", {std::string("3")}));
  ASSERT_TRUE(RunUntil([&] { return asked.size() >= 3; }));
  // A dropped file reaches the view as a load of its address.
  webkit_web_view_load_uri(f.ctrl.View(), "file:///tmp/My%20Game/game.exe");
  ASSERT_TRUE(RunUntil([&] { return asked.size() >= 4; }));
  RunUntil([] { return false; }, 300);
  EXPECT_EQ(Title(f), "Test Page") << "both navigations were cancelled";
  bool sawFrame = false, sawFile = false;
  for (const auto& r : asked) {
    if (r.url == WebFixture::ResUrl("2")) sawFrame = true;
    if (r.localPath == "/tmp/My Game/game.exe") sawFile = true;
  }
  EXPECT_TRUE(sawFrame) << "the frame's navigation is asked too";
  EXPECT_TRUE(sawFile) << "a file address arrives with its decoded path";
}

TEST(HostPolicyDisplay, MissingPlaceholderCreatesNothing) {
  WebFixture f;
  CHtmlCtrl other;
  EXPECT_FALSE(other.CreateFromPlaceholder(4242, f.window));
  EXPECT_EQ(other.View(), nullptr);
  EXPECT_FALSE(other.CreateFromPlaceholder(nullptr));
}

// A view made before its window: its page loads meanwhile, with the bridge,
// and the window takes the view as it is, page and all. A control that never
// got a window takes its view down with it.
TEST(HostPolicyDisplay, AViewMadeBeforeItsWindowLoadsMeanwhileThenTakesThePlaceholdersPlace) {
  WebFixture f;
  CHtmlCtrl early;
  early.SetMethodTable(f.table);
  int completed = 0;
  early.onDocumentComplete = [&](const std::string&) { ++completed; };
  ASSERT_TRUE(early.CreateUnplaced());
  EXPECT_FALSE(early.CreateUnplaced()) << "one view per control";
  EXPECT_EQ(gtk_widget_get_parent(early.Widget()), nullptr);
  early.Navigate(WebFixture::ResUrl("1"));
  ASSERT_TRUE(RunUntil([&] { return completed > 0 && early.CurrentDocument(); }));
  ASSERT_TRUE(early.CurrentDocument()->CallPageFunction("Args", {1, 2, 3}));
  EXPECT_EQ(f.Report("args"), "number:1,number:2,number:3") << "the bridge works before any window";

  GtkWidget* window = WindowWithPlaceholder("2000", 7, 9, 300, 200);
  GtkWidget* fixed = gtk_bin_get_child(GTK_BIN(window));
  WebKitWebView* view = early.View();
  ASSERT_TRUE(early.CreateFromPlaceholder(2000, window));
  EXPECT_EQ(early.View(), view) << "the view made before, not a new one";
  EXPECT_EQ(gtk_widget_get_parent(early.Widget()), fixed);
  EXPECT_STREQ(gtk_widget_get_name(early.Widget()), "2000");
  int x = -1, y = -1, width = 0, height = 0;
  gtk_container_child_get(GTK_CONTAINER(fixed), early.Widget(), "x", &x, "y", &y, nullptr);
  gtk_widget_get_size_request(early.Widget(), &width, &height);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(7, 9));
  EXPECT_EQ(std::make_pair(width, height), std::make_pair(300, 200));
  gtk_widget_show_all(window);
  RunUntil([] { return false; }, 200);
  EXPECT_EQ(completed, 1) << "placing the view does not load the page again";
  f.reports.clear();
  ASSERT_TRUE(early.CurrentDocument()->CallPageFunction("Args", {4, 5, 6}));
  EXPECT_EQ(f.Report("args"), "number:4,number:5,number:6") << "the same document, still with its bridge";
  EXPECT_FALSE(early.CreateFromPlaceholder(2000, window)) << "placed once";
  gtk_widget_destroy(window);
  EXPECT_EQ(early.View(), nullptr);

  bool destroyed = false;
  {
    CHtmlCtrl lone;
    ASSERT_TRUE(lone.CreateUnplaced());
    g_signal_connect(lone.Widget(), "destroy", G_CALLBACK(+[](GtkWidget*, bool* flag) { *flag = true; }),
                     &destroyed);
    lone.Navigate(WebFixture::ResUrl("1"));
    RunUntil([] { return false; }, 100);
  }
  EXPECT_TRUE(destroyed) << "a view no window took goes with its control";
}

TEST(HostPolicyDisplay, DestroyingTheWindowLeavesTheControlValid) {
  WebFixture f;
  ASSERT_TRUE(f.Load("1"));
  auto page = f.ctrl.CurrentDocument();
  gtk_widget_destroy(f.window);
  f.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);  // for the fixture's own clean-up
  EXPECT_EQ(f.ctrl.View(), nullptr);
  EXPECT_EQ(f.ctrl.ParentWindow(), 0);
  f.ctrl.Navigate(WebFixture::ResUrl("1"));  // nothing to navigate, no crash
  RunUntil([] { return false; }, 300);
  EXPECT_FALSE(page->CallPageFunction("Args", {1, 2, 3})) << "the page is gone with its view";
}

// A view let go leaves an empty stand-in in its place (packing, size,
// name), its page without its bridge, and the shared context dropped; the
// view made again there loads with a new context and has its bridge.
TEST(HostPolicyDisplay, AReleasedViewsPlaceIsKeptForTheViewMadeAgain) {
  WebFixture f;
  // The fixture's own view goes first: the context is to have ours alone.
  gtk_widget_destroy(f.window);
  f.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  CHtmlCtrl ctrl;
  ctrl.SetMethodTable(f.table);
  int completed = 0;
  ctrl.onDocumentComplete = [&](const std::string&) { ++completed; };
  GtkWidget* window = WindowWithPlaceholder("2000", 7, 9, 300, 200);
  GtkWidget* fixed = gtk_bin_get_child(GTK_BIN(window));
  EXPECT_FALSE(ctrl.ReleaseView()) << "no view yet";
  ASSERT_TRUE(ctrl.CreateFromPlaceholder(2000, window));
  gtk_widget_show_all(window);
  ctrl.Navigate(WebFixture::ResUrl("1"));
  ASSERT_TRUE(RunUntil([&] { return completed == 1 && ctrl.CurrentDocument(); }));
  auto page = ctrl.CurrentDocument();
  WebKitWebContext* context = SharedWebContext();
  g_object_add_weak_pointer(G_OBJECT(context), reinterpret_cast<gpointer*>(&context));
  EXPECT_FALSE(ctrl.RestoreView()) << "nothing was let go";

  ASSERT_TRUE(ctrl.ReleaseView());
  ReleaseSharedWebContext();
  EXPECT_EQ(ctrl.View(), nullptr);
  EXPECT_TRUE(ctrl.ViewReleased());
  EXPECT_EQ(ctrl.CurrentDocument(), nullptr);
  EXPECT_FALSE(ctrl.ReleaseView()) << "let go once";
  EXPECT_TRUE(RunUntil([&] { return context == nullptr; })) << "the context goes with its last view";
  EXPECT_FALSE(page->CallPageFunction("Args", {1, 2, 3})) << "the page is gone";
  GtkWidget* standIn = nullptr;
  g_autoptr(GList) children = gtk_container_get_children(GTK_CONTAINER(fixed));
  for (GList* c = children; c; c = c->next)
    if (g_strcmp0(gtk_widget_get_name(GTK_WIDGET(c->data)), "2000") == 0) standIn = GTK_WIDGET(c->data);
  ASSERT_NE(standIn, nullptr) << "a stand-in keeps the place";
  EXPECT_FALSE(WEBKIT_IS_WEB_VIEW(standIn));

  ASSERT_TRUE(ctrl.RestoreView());
  EXPECT_FALSE(ctrl.ViewReleased());
  EXPECT_EQ(gtk_widget_get_parent(ctrl.Widget()), fixed);
  EXPECT_STREQ(gtk_widget_get_name(ctrl.Widget()), "2000");
  int x = -1, y = -1, width = 0, height = 0;
  gtk_container_child_get(GTK_CONTAINER(fixed), ctrl.Widget(), "x", &x, "y", &y, nullptr);
  gtk_widget_get_size_request(ctrl.Widget(), &width, &height);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(7, 9));
  EXPECT_EQ(std::make_pair(width, height), std::make_pair(300, 200));
  ctrl.Navigate(WebFixture::ResUrl("1"));
  ASSERT_TRUE(RunUntil([&] { return completed == 2 && ctrl.CurrentDocument(); }));
  f.reports.clear();
  ASSERT_TRUE(ctrl.CurrentDocument()->CallPageFunction("Args", {4, 5, 6}));
  EXPECT_EQ(f.Report("args"), "number:4,number:5,number:6") << "the new page has its bridge";
  gtk_widget_destroy(window);
}

// A peer without the token gets nothing and is cut off.
TEST(HostPolicyDisplay, ForeignSocketPeerGetsNothing) {
  WebFixture f;
  ASSERT_TRUE(f.Load("1"));  // the bridge is up
  const std::string path = BridgeHost::Instance().SocketPath();
  struct Attempt {
    const char* what;
    wire::Message first;
  };
  const Attempt attempts[] = {
      {"wrong token", wire::Message(wire::Kind::Hello, 1, 0, 0, "0123456789abcdef", nullptr)},
      {"call without hello", wire::Message(wire::Kind::Call, 1, webkit_web_view_get_page_id(f.ctrl.View()), 1,
                                           "GetVersion", nullptr)},
  };
  for (const auto& a : attempts) {
    std::atomic<int> outcome{-1};  // 0: closed without answer, 1: got an answer
    std::thread peer([&] {
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
      if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        outcome = 2;
        ::close(fd);
        return;
      }
      wire::WriteFrame(fd, a.first);
      wire::Message answer;
      outcome = wire::ReadFrame(fd, answer, 10000) ? 1 : 0;
      ::close(fd);
    });
    RunUntil([&] { return outcome.load() >= 0; });
    peer.join();
    EXPECT_EQ(outcome.load(), 0) << a.what;
  }
  // The real page still works.
  EXPECT_TRUE(f.CallPage("Args", {1, 2, 3}));
}

// A folder holding a Unix socket at "socket", listening or left behind.
int PlantSocketFolder(const std::string& folder, bool listening) {
  ::mkdir(folder.c_str(), 0700);
  const std::string path = folder + "/socket";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(fd, 1);
  if (listening) return fd;
  ::close(fd);  // the socket file stays, as after a kill
  return -1;
}

TEST(BridgeFolders, OnlyFoldersOfKilledProgramsAreRemoved) {
  testing_support::TempDir base;
  PlantSocketFolder(base / "velto-bridge-stale", false);
  int live = PlantSocketFolder(base / "velto-bridge-live", true);
  ::mkdir((base / "velto-bridge-starting").c_str(), 0700);  // not bound yet
  PlantSocketFolder(base / "other-program", false);
  BridgeHost::RemoveStaleBridgeFolders(base.path().c_str());
  EXPECT_FALSE(testing_support::Exists(base / "velto-bridge-stale"));
  EXPECT_TRUE(testing_support::Exists(base / "velto-bridge-live/socket"));
  EXPECT_TRUE(testing_support::Exists(base / "velto-bridge-starting"));
  EXPECT_TRUE(testing_support::Exists(base / "other-program/socket"));
  ::close(live);
}

}  // namespace
}  // namespace webhost::test

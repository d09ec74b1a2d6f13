// Moving windows with the mouse: a CMyStatic drag area and the page's
// MoveWindow, driven by real pointer events (xdotool) under Xvfb, where GDK
// moves the window itself when no window manager does.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/drag_source.h"
#include "tests/webhost/web_fixture.h"
#include "webhost/gtk/my_static.h"

namespace webhost::test {
namespace {

void Xdotool(const std::string& args) {
  std::string command = "xdotool " + args;
  ASSERT_TRUE(g_spawn_command_line_async(command.c_str(), nullptr));
  RunUntil([] { return false; }, 400);  // let the events arrive
}

struct Point {
  int x = 0, y = 0;
};

Point WindowPosition(GtkWidget* window) {
  Point p;
  gdk_window_get_origin(gtk_widget_get_window(window), &p.x, &p.y);
  return p;
}

Point WidgetOrigin(GtkWidget* widget) {
  Point p;
  gdk_window_get_origin(gtk_widget_get_window(widget), &p.x, &p.y);
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  if (!gtk_widget_get_has_window(widget)) {
    p.x += a.x;
    p.y += a.y;
  }
  return p;
}

TEST(DragDisplay, DragAreaMovesItsWindowAndAClickDoesNot) {
  StartKit();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* area = gtk_event_box_new();
  gtk_widget_set_name(area, "1013");
  gtk_widget_set_size_request(area, 200, 40);
  gtk_container_add(GTK_CONTAINER(box), area);
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_window_move(GTK_WINDOW(window), 100, 100);
  EXPECT_FALSE(CMyStatic::SubclassDlgItem(9999, window));
  ASSERT_TRUE(CMyStatic::SubclassDlgItem(1013, window));
  gtk_widget_show_all(window);
  RunUntil([] { return false; }, 500);

  Point start = WindowPosition(window);
  Point grip = WidgetOrigin(area);
  Xdotool("mousemove " + std::to_string(grip.x + 20) + " " + std::to_string(grip.y + 10) + " click 1");
  Point afterClick = WindowPosition(window);
  EXPECT_EQ(afterClick.x, start.x);
  EXPECT_EQ(afterClick.y, start.y);

  Xdotool("mousedown 1");
  Xdotool("mousemove_relative -- 60 40");
  Xdotool("mouseup 1");
  Point moved = WindowPosition(window);
  EXPECT_EQ(moved.x - start.x, 60);
  EXPECT_EQ(moved.y - start.y, 40);
  gtk_widget_destroy(window);
}

TEST(DragDisplay, PageMoveWindowDragsTheHostWindow) {
  WebFixture f;
  gtk_window_move(GTK_WINDOW(f.window), 50, 50);
  ASSERT_TRUE(f.Load("1"));
  RunUntil([] { return false; }, 300);
  Point start = WindowPosition(f.window);
  Point view = WidgetOrigin(f.ctrl.Widget());
  // The page's header calls MoveWindow on mouse-down, as the pages do.
  ASSERT_TRUE(f.CallPage("DragFromHeader"));
  Xdotool("mousemove " + std::to_string(view.x + 20) + " " + std::to_string(view.y + 10) + " mousedown 1");
  Xdotool("mousemove_relative -- 30 20");
  Xdotool("mouseup 1");
  Point moved = WindowPosition(f.window);
  EXPECT_EQ(moved.x - start.x, 30);
  EXPECT_EQ(moved.y - start.y, 20);
}

// Which dropped lists count as files: all entries local file addresses.
TEST(DragDisplay, AFileListHoldsLocalFileAddressesOnly) {
  using List = std::vector<std::string>;
  struct {
    List uris;
    List paths;
  } cases[] = {
      {{"file:///tmp/My%20Game/game.exe"}, {"/tmp/My Game/game.exe"}},
      {{"file://localhost/tmp/a.exe", "file:///tmp/b.exe"}, {"/tmp/a.exe", "/tmp/b.exe"}},
      {{"file://example.com/share/a.exe"}, {}},            // another machine's
      {{"file:///tmp/a.exe", "javascript:alert(1)"}, {}},  // one stranger spoils the list
      {{"javascript:alert(1)"}, {}},
      {{"data:text/html,<b>x</b>"}, {}},
      {{"http://example.com/a.exe"}, {}},
      {{"file:relative.exe"}, {}},
      {{}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LocalFilesOfUriList(c.uris), c.paths) << (c.uris.empty() ? "(empty)" : c.uris.front());
}

// Real drags onto the page: the engine never sees one. A view that takes no
// drops (the default) ignores even a file; one that takes files hands on a
// file as a dropped navigation and refuses anything else.
TEST(DragDisplay, DropsReachThePageOnlyAsFiles) {
  WebFixture f;
  gtk_window_move(GTK_WINDOW(f.window), 300, 200);
  std::vector<NavigationRequest> asked;
  int refused = 0;
  f.ctrl.onBeforeNavigate = [&](const NavigationRequest& r) {
    if (!r.dropped) return true;
    asked.push_back(r);
    return false;
  };
  f.ctrl.onRefusedDrop = [&] { ++refused; };
  ASSERT_TRUE(f.Load("1"));
  RunUntil([] { return false; }, 300);
  asked.clear();
  Point view = WidgetOrigin(f.ctrl.Widget());
  const int x = view.x + 300, y = view.y + 200;
  const std::string page = webkit_web_view_get_uri(f.ctrl.View());
  auto pageUnchanged = [&] {
    RunUntil([] { return false; }, 500);
    return webkit_web_view_get_uri(f.ctrl.View()) == page && f.ctrl.CurrentDocument() != nullptr;
  };

  // Drops::None, as in the updater and the companion: a page file is ignored.
  testing_support::DragOnto({{"text/uri-list", "file:///tmp/evil.html\r\n"}}, x, y);
  EXPECT_TRUE(pageUnchanged());
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(refused, 0);

  f.ctrl.SetDrops(Drops::FilesOnly);
  // A synthetic drag now and then gets lost (no drop at all): made again.
  for (int attempt = 0; attempt < 3 && refused == 0; ++attempt) {
    testing_support::DragOnto({{"text/uri-list", "javascript:window.external.Report('ran','yes')\r\n"}}, x,
                              y);
    RunUntil([&] { return refused > 0; }, 3000);
  }
  EXPECT_EQ(refused, 1);
  EXPECT_TRUE(pageUnchanged());
  EXPECT_EQ(f.Report("ran"), "<none>");
  for (int attempt = 0; attempt < 3 && asked.empty(); ++attempt) {
    testing_support::DragOnto({{"text/uri-list", "file:///tmp/My%20Game/game.exe\r\n"}}, x, y);
    RunUntil([&] { return !asked.empty(); }, 3000);
  }
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].dropped);
  EXPECT_EQ(asked[0].localPath, "/tmp/My Game/game.exe");
  EXPECT_TRUE(pageUnchanged()) << "the guard refused it";
}

}  // namespace
}  // namespace webhost::test

// Moving windows with the mouse: a CMyStatic drag area and the page's
// MoveWindow, driven by real pointer events (xdotool) under Xvfb, where GDK
// moves the window itself when no window manager does.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace webhost::test

// The main window at the desktop's scale and in the page's language: a
// window too large for the screen (GDK_SCALE=2 on 1600 x 1000) is zoomed to
// fit with its layout unchanged; the pictures with words come at the
// screen's scale and in the page's language, and only those are fetched;
// game pictures are saved at their icon's size and still show from older
// 48-pixel records.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "tests/launcher/display_fixture.h"
#include "tests/launcher/launcher_process.h"
#include "tests/launcher/page_driver.h"

namespace {

using launcher_test::LauncherProcess;
using launcher_test::PageDriver;
using launcher_test::Shell;
using launcher_test::WaitFor;
using namespace std::chrono_literals;

// recordOf(path): the page's record of the game at `path`.
constexpr char kRecordOf[] =
    "window.recordOf = function (path) { return gameData[Object.keys(gameData).filter("
    "function (k) { return gameData[k].Path === path; })[0]]; }; 'ok'";

class PageScaleDisplayTest : public launcher_test::DisplayFixture {
 protected:
  // A launcher past its first-run questions, with these extra environment
  // entries.
  void Start(LauncherProcess& launcher, const std::vector<std::string>& env) {
    const std::string dir = launcher.folder().path() + "/";
    common::WriteIniString("system", "setup", "false", dir + "config.ini");
    common::WriteIniString("system", "showAutoRun", "false", dir + "config.ini");
    for (const std::string& entry : env) launcher.AddEnv(entry);
    launcher.Start();
  }
  // The launcher records each resource its pages fetch here.
  static std::string ResourceLog(const LauncherProcess& launcher) {
    return launcher.config() / "resources.log";
  }
  // The pictures with words of the main page that were fetched (the
  // guide's first only), sorted: "JPG2X/#147 JPG2X/#148 ...".
  static std::string FetchedPictures(const LauncherProcess& launcher) {
    std::istringstream in(testing_support::ReadFile(ResourceLog(launcher)));
    std::set<std::string> fetched;
    std::string line;
    while (std::getline(in, line)) {
      const size_t type = line.find('/', 1);  // "/res/JPGEN/171"
      if (line.rfind("/res/JPG", 0) != 0 || type == std::string::npos) continue;
      const std::string id = line.substr(line.rfind('/') + 1);
      if (id == "147" || id == "148" || id == "153" || id == "156" || id == "171")
        fetched.insert(line.substr(type + 1, line.rfind('/') - type - 1) + "/#" + id);
    }
    std::string out;
    for (const std::string& picture : fetched) out += (out.empty() ? "" : " ") + picture;
    return out;
  }
  static std::string Screenshot(const std::string& window, const std::string& name) {
    const char* shots = std::getenv("VELTO_SCREENSHOT_DIR");
    if (!shots) return "";
    const std::string file = std::string(shots) + "/" + name;
    Shell("xdotool mousemove 1599 999 sleep 0.5");  // off the window: no tile's tooltip
    Shell("import -window " + window + " " + file);
    return file;
  }
};

// Scale 1 and 2, Chinese and English: the window's size on the screen, the
// page's own size inside it, the pictures fetched (one language, one scale).
TEST_F(PageScaleDisplayTest, TheWindowFitsTheScreenAndFetchesThePicturesOfItsScaleAndLanguage) {
  const auto [screenWidth, screenHeight] = launcher_test::ScreenSize();
  if (screenWidth != 1600 || screenHeight != 1000) GTEST_SKIP() << "needs a 1600x1000 screen";
  struct Row {
    const char* scale;
    const char* lang;
    int windowWidth, windowHeight;  // in the screen's pixels
    const char* pictures;
    const char* shot;
  } rows[] = {
      {"1", "C.UTF-8", 1000, 600, "JPG/#147 JPG/#148 JPG/#153 JPG/#156 JPG/#171", "main-zh-scale1.png"},
      {"1", "en_US.UTF-8", 1000, 600, "JPGEN/#147 JPGEN/#148 JPGEN/#153 JPGEN/#156 JPGEN/#171",
       "main-en-scale1.png"},
      // 2000 x 1200 would run off the screen: 800 x 480 at scale 2, zoom 0.8.
      {"2", "C.UTF-8", 1600, 960, "JPG2X/#147 JPG2X/#148 JPG2X/#153 JPG2X/#156 JPG2X/#171",
       "main-zh-scale2.png"},
      {"2", "en_US.UTF-8", 1600, 960, "JPGEN2X/#147 JPGEN2X/#148 JPGEN2X/#153 JPGEN2X/#156 JPGEN2X/#171",
       "main-en-scale2.png"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("GDK_SCALE=") + row.scale + " LANG=" + row.lang);
    LauncherProcess launcher(launcher_test::kPageDriverScript);
    Start(launcher, {std::string("GDK_SCALE=") + row.scale, std::string("LANG=") + row.lang,
                     "VELTO_TEST_RES_LOG=" + ResourceLog(launcher)});
    PageDriver page(launcher);
    ASSERT_EQ(page.Do(kRecordOf), "ok");
    std::vector<std::string> windows;
    ASSERT_TRUE(WaitFor([&] {
      return !(windows = launcher_test::FindWindows(launcher.pid(), "(星岚|Velto)", row.windowWidth,
                                                    row.windowHeight))
                  .empty();
    })) << Shell("xdotool search --pid " + std::to_string(launcher.pid()) + " getwindowgeometry %@");
    const auto at = launcher_test::WindowGeometry(windows.front());
    EXPECT_GE(at.x, 0);
    EXPECT_GE(at.y, 0);
    EXPECT_LE(at.x + at.width, screenWidth);
    EXPECT_LE(at.y + at.height, screenHeight);
    // The layout is the page's own: 1000 x 600 page pixels in any window.
    EXPECT_EQ(page.Do("window.innerWidth + 'x' + window.innerHeight + ' ' + window.devicePixelRatio"),
              std::string("1000x600 ") + row.scale);
    EXPECT_TRUE(WaitFor([&] { return FetchedPictures(launcher) == row.pictures; }, 20s))
        << FetchedPictures(launcher);
    // The guide's next picture comes in the same language and scale.
    const std::string type = std::string(row.pictures).substr(0, std::string(row.pictures).find('/'));
    EXPECT_EQ(page.Do("ShowUseHelp(); nextHelpImage(); $('#helpimg').attr('data-picture')"), "172");
    const std::string shown = "/Velto/" + type + "/#172";
    EXPECT_TRUE(WaitFor(
        [&] {
          const std::string src =
              page.Do("var i = $('#helpimg')[0]; i.complete && i.naturalWidth > 0 && i.currentSrc");
          return src.size() > shown.size() &&
                 src.compare(src.size() - shown.size(), shown.size(), shown) == 0;
        },
        20s))
        << page.Do("$('#helpimg')[0].currentSrc");
    if (std::string(row.shot) == "main-en-scale1.png" && std::getenv("VELTO_SCREENSHOT_DIR")) {
      Screenshot(windows.front(), "guide-en-2.png");
      page.Do("$('#usehelp').hide(); $('#nav_add').click(); 'ok'");
      Screenshot(windows.front(), "add-dialog-en.png");
      page.Do("$('#tjyx').hide(); 'ok'");
    }
    page.Do("$('#usehelp').hide(); 'ok'");
    if (std::getenv("VELTO_SCREENSHOT_DIR")) {
      // A few games with the screenshots' pictures (256 pixels, as saved now).
      std::string names;
      g_mkdir_with_parents((launcher.folder() / "GamePic").c_str(), 0755);
      for (const char* kind : {"planet", "race", "cube", "dragon", "rocket"}) {
        g_autoptr(GdkPixbuf) art = gdk_pixbuf_new_from_file_at_size(
            (std::string(PAGES_DEMO_DIR) + "/" + kind + ".svg").c_str(), 256, 256, nullptr);
        if (art)
          gdk_pixbuf_save(art, (launcher.folder() / ("GamePic/" + std::string(kind) + ".png")).c_str(), "png",
                          nullptr, nullptr);
        names += std::string(names.empty() ? "" : ", ") + "'" + kind + "'";
      }
      page.Do("[" + names +
              "].forEach(function (kind) { AddMethod('/g/' + kind + '.exe', '1', "
              "kind.charAt(0).toUpperCase() + kind.slice(1));"
              " recordOf('/g/' + kind + '.exe').Img = 'GamePic/' + kind + '.png'; }); SaveGameData(); "
              "RefreshData(); 'ok'");
      ::usleep(1500000);
      Screenshot(windows.front(), row.shot);
    }
  }
}

// A 256-pixel icon is saved at 256 (a Windows program's and a Linux game's
// own), and shows in its tile; an older record's 48-pixel picture still does.
TEST_F(PageScaleDisplayTest, GamePicturesAreSavedAtTheirIconsSizeAndOldOnesStillShow) {
  if (std::string(GAME_ENTRY_PE_DIR).empty()) GTEST_SKIP() << "no PE fixtures (mingw-w64 missing)";
  LauncherProcess launcher(launcher_test::kPageDriverScript);
  const std::string dir = launcher.folder().path() + "/";
  // A Linux game whose desktop entry names a 256-pixel icon file.
  const std::string icon = launcher.config() / "big-icon.png";
  {
    g_autoptr(GdkPixbuf) blue = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 256, 256);
    gdk_pixbuf_fill(blue, 0x2040ffff);
    ASSERT_TRUE(gdk_pixbuf_save(blue, icon.c_str(), "png", nullptr, nullptr));
  }
  const std::string entry = launcher.config() / "big.desktop";
  testing_support::WriteFile(entry,
                             "[Desktop Entry]\nType=Application\nName=Big\nExec=true\nIcon=" + icon + "\n");
  // An older record's picture: 48 pixels.
  ASSERT_EQ(g_mkdir_with_parents((launcher.folder() / "GamePic").c_str(), 0755), 0);
  {
    g_autoptr(GdkPixbuf) old = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 48, 48);
    gdk_pixbuf_fill(old, 0x30c030ff);
    ASSERT_TRUE(
        gdk_pixbuf_save(old, (launcher.folder() / "GamePic/old48.png").c_str(), "png", nullptr, nullptr));
  }
  Start(launcher, {"GDK_SCALE=2"});
  PageDriver page(launcher);
  ASSERT_EQ(page.Do(kRecordOf), "ok");
  ASSERT_EQ(page.Do("AddMethod('/g/old.exe', '1', 'Old'); recordOf('/g/old.exe').Img = 'GamePic/old48.png';"
                    " SaveGameData() ? 'ok' : 'unsaved'"),
            "ok");
  struct Row {
    std::string path;
    const char* what;
  } rows[] = {
      {std::string(GAME_ENTRY_PE_DIR) + "/png256.exe", "a Windows program with a 256-pixel icon"},
      {entry, "a Linux game's desktop entry with a 256-pixel icon"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string picture =
        page.Do("AddMethod('" + row.path + "', '1', 'Big'); recordOf('" + row.path + "').Img");
    ASSERT_EQ(picture.rfind("GamePic/", 0), 0u) << picture;
    int width = 0, height = 0;
    ASSERT_TRUE(gdk_pixbuf_get_file_info((dir + picture).c_str(), &width, &height)) << picture;
    EXPECT_EQ(width, 256);
    EXPECT_EQ(height, 256);
  }
  // Every tile's picture has loaded at its own size (no default picture).
  page.Do("RefreshData(); 'ok'");
  EXPECT_TRUE(WaitFor(
      [&] {
        return page.Do(
                   "$('#sortable2 > li img').map(function () {"
                   " return this.complete ? this.naturalWidth : 0; }).get().sort().join(' ')") ==
               "256 256 48";
      },
      20s))
      << page.Do(
             "$('#sortable2 > li img').map(function () { return this.naturalWidth + ':' + this.src; })"
             ".get().join(' ')");
}

// A panel along the bottom of the screen, reserving `height` pixels of it
// (a strut), for as long as it lives.
class Panel {
 public:
  explicit Panel(int height) : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {
    GtkWindow* window = GTK_WINDOW(window_);
    const auto [screenWidth, screenHeight] = launcher_test::ScreenSize();
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DOCK);
    gtk_window_set_default_size(window, screenWidth, height);
    gtk_window_move(window, 0, screenHeight - height);
    gtk_widget_realize(window_);
    const gulong strut[] = {0, 0, 0, static_cast<gulong>(height)};  // left, right, top, bottom
    gdk_property_change(gtk_widget_get_window(window_), gdk_atom_intern_static_string("_NET_WM_STRUT"),
                        gdk_atom_intern_static_string("CARDINAL"), 32, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(strut), 4);
    gtk_widget_show(window_);
  }
  ~Panel() { gtk_widget_destroy(window_); }

 private:
  GtkWidget* window_;
};

// The work area shrinks under a panel: the window is zoomed to fit it; the
// panel gone, the window is shown at its own size again.
TEST_F(PageScaleDisplayTest, AWindowFollowsTheWorkAreaAndIsRestoredWhenItFitsAgain) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "GTK cannot open the display";
  const auto [screenWidth, screenHeight] = launcher_test::ScreenSize();
  LauncherProcess launcher(launcher_test::kPageDriverScript);
  Start(launcher, {});
  PageDriver page(launcher);
  const std::string window = launcher_test::MainWindow(launcher.pid());
  ASSERT_FALSE(window.empty());
  auto sized = [&](int width, int height) {
    return launcher_test::SpinUntil(
        [&] {
          const auto g = launcher_test::WindowGeometry(window);
          return g.width == width && g.height == height;
        },
        20s);
  };
  {
    // 600 pixels tall would not fit above it: 500 / 600 of the size.
    Panel panel(screenHeight - 500);
    EXPECT_TRUE(sized(833, 500)) << launcher_test::WindowGeometry(window).width << "x"
                                 << launcher_test::WindowGeometry(window).height;
    EXPECT_TRUE(
        WaitFor([&] { return page.Do("window.innerWidth + 'x' + window.innerHeight") == "1000x600"; }, 10s))
        << page.Do("window.innerWidth + 'x' + window.innerHeight");
    const auto at = launcher_test::WindowGeometry(window);
    EXPECT_LE(at.y + at.height, 500) << "above the panel";
    EXPECT_LE(at.x + at.width, screenWidth);
  }
  EXPECT_TRUE(sized(1000, 600)) << "the panel gone";
  const auto pageSize = [&] { return page.Do("window.innerWidth + 'x' + window.innerHeight"); };
  EXPECT_TRUE(WaitFor([&] { return pageSize() == "1000x600"; }, 10s)) << pageSize();
}

}  // namespace

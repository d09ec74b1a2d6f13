// The main page's in-page dialogs and menus as a keyboard and mouse user
// meets them in the real launcher: Tab stays inside an open dialog, Escape
// closes it and the focus returns where it was, no tooltip covers an open
// menu, and every click on a menu entry acts.
#include <gtest/gtest.h>

#include <string>
#include <thread>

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

class DialogFocusDisplayTest : public launcher_test::DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    if (IsSkipped()) return;
    const std::string dir = launcher_.folder().path() + "/";
    common::WriteIniString("system", "setup", "false", dir + "config.ini");
    common::WriteIniString("system", "showAutoRun", "false", dir + "config.ini");
    launcher_.Start();
    ASSERT_EQ(page_.Do("var names = ['星际远征', '极速狂飙', 'Star Wars'];"
                       "for (var i = 0; i < names.length; i++) AddMethod('/g/' + i, '1', names[i]);"
                       " $('#sortable2 li').length"),
              "3");
    window_ = launcher_test::MainWindow(launcher_.pid());
    ASSERT_FALSE(window_.empty());
    at_ = launcher_test::WindowGeometry(window_);
  }

  void Keys(const std::string& keys) {
    Shell("xdotool windowactivate --sync " + window_ + " key --clearmodifiers --delay 100 " + keys);
  }
  // The focused element: its id, else its text.
  std::string Focused() {
    return page_.Do("var a = document.activeElement; a.id || a.textContent || a.nodeName");
  }
  // A point of the page, in screen coordinates.
  std::string At(int x, int y) { return std::to_string(at_.x + x) + " " + std::to_string(at_.y + y); }
  // The middle of the element `selector` in the page, in screen coordinates.
  std::string AtElement(const std::string& selector) {
    const std::string box =
        page_.Do("var r = $('" + selector +
                 "')[0].getBoundingClientRect();"
                 " Math.round(r.left + r.width / 2) + ' ' + Math.round(r.top + r.height / 2)");
    int x = 0, y = 0;
    EXPECT_EQ(std::sscanf(box.c_str(), "%d %d", &x, &y), 2) << box;
    return At(x, y);
  }

  LauncherProcess launcher_{launcher_test::kPageDriverScript};
  PageDriver page_{launcher_};
  std::string window_;
  launcher_test::Geometry at_;
};

// Opened from a game's menu with the keyboard: Tab and Shift+Tab go round
// the dialog's own controls (typing then lands in the dialog, never in the
// search behind it), Escape closes it and the game has the focus again.
TEST_F(DialogFocusDisplayTest, TabStaysInsideTheDialogAndEscapeGivesTheFocusBack) {
  ASSERT_EQ(page_.Do("focusTile(gridItems()[1]); document.activeElement.id"), "2");
  Keys("shift+F10");
  ASSERT_TRUE(WaitFor([&] { return page_.Do("$('#yjcd').is(':visible')") == "true"; }));
  ASSERT_EQ(page_.Do("$('#Btn_LaunchSet').focus(); document.activeElement.id"), "Btn_LaunchSet");
  Keys("Return");
  ASSERT_TRUE(WaitFor([&] { return page_.Do("$('#launchBox').is(':visible')") == "true"; }));
  EXPECT_EQ(Focused(), "LaunchArgs") << "the dialog takes the focus";

  const std::string inDialog = "$('#launchBox')[0].contains(document.activeElement)";
  const int controls = std::atoi(page_.Do("dialogControls($('#launchBox')[0]).length").c_str());
  ASSERT_GE(controls, 4);
  for (int i = 0; i < controls; ++i) {
    Keys("Tab");
    EXPECT_EQ(page_.Do(inDialog), "true") << "after Tab " << i + 1 << ": " << Focused();
  }
  EXPECT_EQ(Focused(), "LaunchArgs") << "round to the first control";
  for (int i = 0; i < controls; ++i) {
    Keys("shift+Tab");
    EXPECT_EQ(page_.Do(inDialog), "true") << "after Shift+Tab " << i + 1 << ": " << Focused();
  }
  EXPECT_EQ(Focused(), "LaunchArgs") << "round backwards to the same control";

  // Typed after Tab: into the dialog's field, not the search.
  ASSERT_EQ(page_.Do("$('#LaunchArgs').focus(); document.activeElement.id"), "LaunchArgs");
  Keys("Tab Tab x j");
  EXPECT_EQ(page_.Do("$('#SearchGame').val() + '|' + $('#sortable2 li:visible').length"), "|3");

  Keys("Escape");
  EXPECT_TRUE(WaitFor([&] { return page_.Do("$('#launchBox').is(':visible')") == "false"; }));
  EXPECT_TRUE(WaitFor([&] { return Focused() == "2"; })) << Focused();
}

// A dialog above another (the message box above the rename dialog) gives
// the focus back into the one below; a click behind an open dialog does not
// take the focus out of it.
TEST_F(DialogFocusDisplayTest, FocusReturnsIntoTheDialogBelowAndStaysOutOfThePageBehind) {
  ASSERT_EQ(page_.Do("focusTile(gridItems()[0]); ReName_Page('3', ''); document.activeElement.id"),
            "NewGameName");
  Keys("Return");  // an empty name: the message box says so
  ASSERT_TRUE(WaitFor([&] { return page_.Do("$('#alertBox').is(':visible')") == "true"; }));
  EXPECT_EQ(page_.Do("$('#alertBox')[0].contains(document.activeElement)"), "true") << Focused();
  Keys("Escape");
  EXPECT_TRUE(WaitFor([&] { return Focused() == "NewGameName"; })) << Focused();

  Shell("xdotool mousemove " + AtElement("#SearchGame") + " click 1");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(page_.Do("$('#cmm')[0].contains(document.activeElement)"), "true") << Focused();
  Keys("Escape");
  EXPECT_TRUE(WaitFor([&] { return page_.Do("$('#cmm').is(':visible')") == "false"; }));
  EXPECT_TRUE(WaitFor([&] { return Focused() == "3"; })) << Focused();
}

// While a menu is open no tooltip shows (the tile's and the menu button's
// titles are kept aside, and given back when the menus close): a tooltip
// over the menu took the click meant for an entry. Each of several clicks on
// "重命名" opens the rename dialog.
TEST_F(DialogFocusDisplayTest, NoTooltipOverAnOpenMenuAndEveryEntryClickActs) {
  // GTK's tooltip: a window of the launcher's that the window manager does
  // not manage (override-redirect), shown.
  auto tooltipShown = [&] {
    return !Shell("for w in $(xdotool search --onlyvisible --pid " + std::to_string(launcher_.pid()) +
                  " --name '.*'); do xprop -id $w _NET_WM_PID | grep -q ' = " +
                  std::to_string(launcher_.pid()) +
                  "$' && xwininfo -id $w | grep -q 'Override Redirect State: yes' && echo $w; done")
                .empty();
  };
  // (As JSON: a tile's title has two lines.)
  const std::string titles =
      "JSON.stringify([$('#sortable2 li').first().attr('title'), $('#MenuBtn').attr('title')])";
  const std::string withTitles = page_.Do(titles);
  const std::string tile = AtElement("#sortable2 li:first");
  Shell("xdotool mousemove " + tile);
  ASSERT_TRUE(WaitFor(tooltipShown, 10s)) << "a game's tooltip shows without a menu";
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    Shell("xdotool mousemove " + tile + " sleep 0.2 click 3 sleep 0.2 mousemove_relative 2 2");
    ASSERT_TRUE(WaitFor([&] { return page_.Do("$('#yjcd').is(':visible')") == "true"; }));
    // The pointer rests on the game a while, as a user's does.
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(tooltipShown());
    Shell("xdotool mousemove " + AtElement("#Btn_ReNamePage") + " sleep 0.2 click 1");
    EXPECT_TRUE(WaitFor(
        [&] { return page_.Do("$('#cmm').is(':visible') && !$('#yjcd').is(':visible')") == "true"; }, 5s));
    Keys("Escape");
    ASSERT_TRUE(WaitFor([&] { return page_.Do("$('#cmm').is(':visible')") == "false"; }));
  }
  EXPECT_EQ(page_.Do(titles), withTitles) << "the titles are back once the menus are closed";

  Shell("xdotool mousemove " + AtElement("#MenuBtn") + " sleep 0.2 click 1 sleep 0.2 mousemove_relative 1 1");
  ASSERT_TRUE(WaitFor([&] { return page_.Do("$('#xla').is(':visible')") == "true"; }));
  std::this_thread::sleep_for(1500ms);
  EXPECT_FALSE(tooltipShown());
  Keys("Escape");
  EXPECT_TRUE(WaitFor([&] { return page_.Do(titles) == withTitles; })) << page_.Do(titles);
}

}  // namespace

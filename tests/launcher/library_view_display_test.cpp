// The grid's order and filters in the real launcher, used through its menus:
// favourites, hidden games, categories and the sort, kept over a restart,
// and a library written before them opened without being rewritten.
#include <glib.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/ini_file.h"
#include "tests/launcher/display_fixture.h"
#include "tests/launcher/driven_page.h"
#include "tests/launcher/launcher_process.h"

namespace {

using launcher_test::DrivenPage;
using launcher_test::Shell;
using launcher_test::WaitFor;
using testing_support::ReadFile;
using testing_support::WriteFile;
using namespace std::chrono_literals;

constexpr char kGridIds[] = "$('#sortable2 > li').map(function () { return this.id; }).get().join(',')";
constexpr char kRecentIds[] = "$('#sortable1 > li').map(function () { return this.id; }).get().join(',')";

class LibraryViewDisplayTest : public launcher_test::DisplayFixture {
 protected:
  // No guide, and the update check has been answered before (no offer).
  static void QuietStart(const std::string& folder) {
    common::WriteIniString("system", "setup", "false", folder + "config.ini");
    common::WriteIniString("system", "showAutoRun", "false", folder + "config.ini");
  }
};

// Clicks the middle of the page's element `selector` with mouse `button`.
class Pointer {
 public:
  Pointer(DrivenPage& page, const std::string& window)
      : page_(page), window_(window), at_(launcher_test::WindowGeometry(window)) {}
  bool Click(const std::string& selector, int button = 1) {
    const std::string middle =
        page_.Do("var r = $(\"" + selector +
                 "\")[0].getBoundingClientRect();"
                 " Math.round(r.left + r.width / 2) + ' ' + Math.round(r.top + r.height / 2)");
    int x = 0, y = 0;
    if (std::sscanf(middle.c_str(), "%d %d", &x, &y) != 2) return false;
    Shell("xdotool windowactivate --sync " + window_ + " mousemove " + std::to_string(at_.x + x) + " " +
          std::to_string(at_.y + y) + " click " + std::to_string(button));
    return true;
  }
  // The header menu's entry `selector`, once the menu shows.
  bool ChooseInHeaderMenu(const std::string& selector) {
    if (!Click("#MenuBtn")) return false;
    if (!WaitFor([&] { return page_.Do("$('#xla').is(':visible')") == "true"; })) return false;
    return Click(selector);
  }
  void Type(const std::string& text) {
    Shell("xdotool windowactivate --sync " + window_ + " type --delay 60 '" + text + "'");
  }
  void Key(const std::string& key) {
    Shell("xdotool windowactivate --sync " + window_ + " key --clearmodifiers " + key);
  }

 private:
  DrivenPage& page_;
  std::string window_;
  launcher_test::Geometry at_;
};

TEST_F(LibraryViewDisplayTest, FavouriteHiddenCategoryAndSortFromTheMenusSurviveARestart) {
  DrivenPage page;
  const std::string dir = page.folder();
  QuietStart(dir);
  // A library of an older launcher, with values edited by hand that read as
  // absent: they stay as written.
  const std::string library =
      "[GameData]\nData={"
      "\"Game1\":{\"Name\":\"Zelda\",\"Type\":\"1\",\"Path\":\"/g/1\",\"Img\":\"\"},"
      "\"Game2\":{\"Name\":\"阿凡达\",\"Type\":\"1\",\"Path\":\"/g/2\",\"Img\":\"\","
      "\"Favorite\":\"yes\",\"Tags\":\"射击\",\"Added\":\"1e99\"},"
      "\"Game3\":{\"Name\":\"星际远征\",\"Type\":\"1\",\"Path\":\"/g/3\",\"Img\":\"\",\"Added\":\"-5\"},"
      "\"Game4\":{\"Name\":\"波斯王子\",\"Type\":\"1\",\"Path\":\"/g/4\",\"Img\":\"\"},"
      "\"Game5\":{\"Name\":\"Apex\",\"Type\":\"1\",\"Path\":\"/g/5\",\"Img\":\"\"}}\n"
      "[GameId]\nids=1,2,3,4,5\n[LastRunId]\nids=3,1\n";
  WriteFile(dir + "GameData.ini", library);
  page.process().Start();
  const std::string window = launcher_test::MainWindow(page.process().pid());
  ASSERT_FALSE(window.empty());
  Pointer pointer(page, window);
  ASSERT_EQ(page.Do(kGridIds), "1,2,3,4,5");
  EXPECT_EQ(page.Do(kRecentIds), "3,1");
  EXPECT_EQ(ReadFile(dir + "GameData.ini"), library) << "opened without being rewritten";
  EXPECT_EQ(ReadFile(dir + "config.ini").find("[library]"), std::string::npos) << "no choice written yet";

  // The menu says what it will do for the game it was opened on.
  auto menuOn = [&](const std::string& id) {
    // A loaded machine may deliver the first press before the new window
    // takes input: one more press then.
    auto opened = [&] { return page.Do("$('#yjcd').is(':visible')") == "true"; };
    EXPECT_TRUE(pointer.Click("#sortable2 > li[id=" + id + "]", 3));
    if (!WaitFor(opened, 5s)) pointer.Click("#sortable2 > li[id=" + id + "]", 3);
    EXPECT_TRUE(WaitFor(opened));
    return page.Do("$('#Btn_Favorite').text() + ',' + $('#Btn_Hide').text()");
  };
  EXPECT_EQ(menuOn("5"), "收藏,隐藏");
  ASSERT_TRUE(pointer.Click("#Btn_Favorite"));
  EXPECT_TRUE(WaitFor([&] { return page.Do(kGridIds) == "5,1,2,3,4"; })) << page.Do(kGridIds);
  EXPECT_EQ(page.Do("$('#sortable2 > li.favorite').map(function () { return this.id; }).get().join(',')"),
            "5");
  EXPECT_EQ(menuOn("5"), "取消收藏,隐藏");
  EXPECT_EQ(page.Do("var r = $('#yjcd')[0].getBoundingClientRect(); r.bottom <= window.innerHeight"), "true")
      << "the longer menu stays inside the window";
  pointer.Key("Escape");

  // Hidden: out of the grid, the recent row and search.
  EXPECT_EQ(menuOn("3"), "收藏,隐藏");
  ASSERT_TRUE(pointer.Click("#Btn_Hide"));
  EXPECT_TRUE(WaitFor([&] { return page.Do(kGridIds) == "5,1,2,4"; })) << page.Do(kGridIds);
  EXPECT_EQ(page.Do(kRecentIds), "1");
  pointer.Type("xj");
  EXPECT_TRUE(WaitFor([&] { return page.Do("$('#search-empty').is(':visible')") == "true"; }))
      << page.Do("gridItems().length");
  pointer.Key("Escape");
  EXPECT_TRUE(WaitFor([&] { return page.Do("$('#SearchGame').val()") == "(empty)"; }));

  // A category typed in the dialog; the drop-down shows its games.
  menuOn("1");
  ASSERT_TRUE(pointer.Click("#Btn_Tags"));
  ASSERT_TRUE(WaitFor([&] { return page.Do("document.activeElement.id") == "NewTagName"; }));
  pointer.Type("射击");
  pointer.Key("Return");
  EXPECT_TRUE(WaitFor([&] { return page.Do("$('#tag-list input:checked').length") == "1"; }));
  ASSERT_TRUE(pointer.Click("#tag-ok"));
  EXPECT_TRUE(WaitFor([&] {
    return page.Games().find("\"Path\":\"/g/1\",\"Img\":\"\",\"Tags\":[\"射击\"]") != std::string::npos;
  })) << page.Games();
  EXPECT_EQ(
      page.Do("$('#category-filter option').map(function () { return $(this).text(); }).get().join(',')"),
      "全部,未分类,射击");
  EXPECT_EQ(page.Do("$('#category-filter').val('射击').change(); " + std::string(kGridIds)), "1");
  EXPECT_EQ(page.Do("$('#category-filter').val('\\u0000none').change(); " + std::string(kGridIds)), "5,2,4");
  EXPECT_EQ(page.Do("$('#category-filter').val('').change(); " + std::string(kGridIds)), "5,1,2,4");

  // The engine's collation sorts by pinyin, then Latin names.
  EXPECT_EQ(page.Do("['Zelda', '星际', 'apex', '阿凡达', '1942', "
                    "'波斯'].sort(libraryNameCollator().compare).join(',')"),
            "1942,阿凡达,波斯,星际,apex,Zelda");
  ASSERT_TRUE(pointer.ChooseInHeaderMenu("#xla a[data-sort=name]"));
  EXPECT_TRUE(WaitFor([&] { return page.Do(kGridIds) == "5,2,4,1"; })) << page.Do(kGridIds);
  EXPECT_EQ(common::ReadIniString("library", "sort", dir + "config.ini"), "name");
  EXPECT_EQ(page.Do("gridDragAllowed()"), "false") << "dragging only in manual order";

  ASSERT_TRUE(page.Restart());
  ASSERT_TRUE(WaitFor([&] { return page.Do(kGridIds) == "5,2,4,1"; })) << page.Do(kGridIds);
  EXPECT_EQ(page.Do(kRecentIds), "1");
  const std::string kept = page.Games();
  EXPECT_NE(kept.find("\"Favorite\":\"yes\",\"Tags\":\"射击\",\"Added\":\"1e99\""), std::string::npos)
      << kept;
  EXPECT_NE(kept.find("\"Added\":\"-5\""), std::string::npos) << kept;

  // "显示隐藏的游戏": the hidden game is back, marked, where the sort puts it.
  const std::string window2 = launcher_test::MainWindow(page.process().pid());
  ASSERT_FALSE(window2.empty());
  Pointer pointer2(page, window2);
  ASSERT_TRUE(pointer2.ChooseInHeaderMenu("#xla_hidden"));
  EXPECT_TRUE(WaitFor([&] { return page.Do(kGridIds) == "5,2,4,3,1"; })) << page.Do(kGridIds);
  EXPECT_EQ(page.Do(kRecentIds), "3,1");
  EXPECT_EQ(page.Do("$('#sortable2 > li.hidden-game').attr('id')"), "3");

  // Back to manual order: the stored order, favourites first, draggable.
  ASSERT_TRUE(pointer2.ChooseInHeaderMenu("#xla a[data-sort=manual]"));
  EXPECT_TRUE(WaitFor([&] { return page.Do(kGridIds) == "5,1,2,3,4"; })) << page.Do(kGridIds);
  EXPECT_EQ(page.Do("gridDragAllowed()"), "true");
}

// The list view from the header menu: one row per game with its cells, the
// column heads sort, a click or the keyboard starts the game of a row, and
// the view is kept over a restart.
TEST_F(LibraryViewDisplayTest, ListViewSortsByItsColumnsAndStartsGames) {
  DrivenPage page;
  const std::string dir = page.folder();
  QuietStart(dir);
  // Stand-ins for games: each leaves a mark beside itself when started.
  std::string data, ids;
  const char* names[] = {"Zelda", "阿凡达", "波斯王子"};
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    const std::string game = dir + "game" + n;
    WriteFile(game, "#!/bin/sh\ntouch \"$0.ran\"\n");
    ::chmod(game.c_str(), 0755);
    data += std::string(i > 1 ? "," : "") + "\"Game" + n + "\":{\"Name\":\"" + names[i - 1] +
            "\",\"Type\":\"1\",\"Path\":\"" + game + "\",\"Img\":\"\",\"PlayTime\":\"" +
            std::to_string(i * 4000) + "\",\"LastPlayed\":\"1797230000\"}";
    ids += (i > 1 ? "," : "") + n;
  }
  data.replace(data.find("\"PlayTime\":\"4000\""), 17, "\"PlayTime\":\"4000\",\"Tags\":[\"射击\"]");
  WriteFile(dir + "GameData.ini", "[GameData]\nData={" + data + "}\n[GameId]\nids=" + ids + "\n");
  page.process().Start();
  const std::string window = launcher_test::MainWindow(page.process().pid());
  ASSERT_FALSE(window.empty());
  Pointer pointer(page, window);
  ASSERT_EQ(page.Do(kGridIds), "1,2,3");

  ASSERT_TRUE(pointer.ChooseInHeaderMenu("#xla_listview"));
  ASSERT_TRUE(WaitFor([&] { return page.Do("gridColumns") == "1"; }));
  EXPECT_EQ(common::ReadIniString("library", "view", dir + "config.ini"), "list");
  const std::string row1 =
      "$('#sortable2 > li[id=1]').children('span, em').map(function () { return $(this).text(); "
      "}).get().join('|')";
  EXPECT_TRUE(WaitFor([&] { return page.Do(row1) == "Zelda|1 小时 6 分|2026-12-14|射击|Linux"; }))
      << page.Do(row1);
  EXPECT_EQ(page.Do("$('#sortable2 > li.inview').length + ',' + $('#list-heads').is(':visible')"), "3,true");

  // The column heads sort: play time (longest first), then name.
  ASSERT_TRUE(pointer.Click("#list-heads .h_time"));
  EXPECT_TRUE(WaitFor([&] { return page.Do(kGridIds) == "3,2,1"; })) << page.Do(kGridIds);
  ASSERT_TRUE(pointer.Click("#list-heads .h_name"));
  EXPECT_TRUE(WaitFor([&] { return page.Do(kGridIds) == "2,3,1"; })) << page.Do(kGridIds);
  EXPECT_EQ(common::ReadIniString("library", "sort", dir + "config.ini"), "name");

  // A click on a row starts its game; so do the arrows and Enter.
  ASSERT_TRUE(pointer.Click("#sortable2 > li[id=3]"));
  EXPECT_TRUE(WaitFor([&] { return testing_support::Exists(dir + "game3.ran"); }));
  EXPECT_TRUE(WaitFor([&] { return page.Ids("LastRunId") == "3"; })) << page.Ids("LastRunId");
  ASSERT_EQ(page.Do("focusTile(gridItems()[0]); document.activeElement.id"), "2");
  pointer.Key("Down");
  EXPECT_TRUE(WaitFor([&] { return page.Do("document.activeElement.id") == "3"; }));
  pointer.Key("Down");
  EXPECT_TRUE(WaitFor([&] { return page.Do("document.activeElement.id") == "1"; }));
  pointer.Key("Return");
  EXPECT_TRUE(WaitFor([&] { return testing_support::Exists(dir + "game1.ran"); }));
  EXPECT_FALSE(testing_support::Exists(dir + "game2.ran"));

  ASSERT_TRUE(page.Restart());
  EXPECT_TRUE(WaitFor(
      [&] { return page.Do("gridColumns + ',' + $('#game-all').hasClass('listview')") == "1,true"; }));
  EXPECT_EQ(page.Do(kGridIds), "2,3,1");
}

// "统计" from the header menu draws the records' totals and the weeks of a
// generated play log (a line cut off by a crash is skipped).
TEST_F(LibraryViewDisplayTest, StatisticsDrawTheTotalsAndTheWeeksOfThePlayLog) {
  DrivenPage page;
  const std::string dir = page.folder();
  QuietStart(dir);
  WriteFile(
      dir + "GameData.ini",
      "[GameData]\nData={"
      "\"Game1\":{\"Name\":\"星际远征\",\"Type\":\"1\",\"Path\":\"/g/"
      "1\",\"Img\":\"\",\"PlayTime\":\"36000\"},"
      "\"Game2\":{\"Name\":\"Apex\",\"Type\":\"1\",\"Path\":\"/g/2\",\"Img\":\"\",\"PlayTime\":\"9000\"},"
      "\"Game3\":{\"Name\":\"Never\",\"Type\":\"1\",\"Path\":\"/g/3\",\"Img\":\"\"}}\n"
      "[GameId]\nids=1,2,3\n");
  const int64_t now = g_get_real_time() / G_USEC_PER_SEC;
  auto line = [](const char* game, int64_t start, int seconds) {
    return std::string("{\"game\":\"") + game + "\",\"start\":" + std::to_string(start) +
           ",\"seconds\":" + std::to_string(seconds) + "}\n";
  };
  WriteFile(dir + "PlayLog.jsonl", line("1", now - 3600, 3600) + line("2", now - 21 * 86400, 1800) +
                                       line("1", now - 200 * 86400, 999) + "{\"game\":\"2\",\"sta");
  page.process().Start();
  const std::string window = launcher_test::MainWindow(page.process().pid());
  ASSERT_FALSE(window.empty());
  Pointer pointer(page, window);
  ASSERT_TRUE(pointer.ChooseInHeaderMenu("#xla_stats"));
  ASSERT_TRUE(WaitFor([&] { return page.Do("$('#statsBox').is(':visible')") == "true"; }));
  EXPECT_EQ(page.Do("$('#stats-total').text()"), "总游戏时长：12 小时 30 分");
  EXPECT_EQ(page.Do("$('#stats-top rect').map(function () { return $(this).attr('data-game') + '=' +"
                    " $(this).attr('width'); }).get().join(',')"),
            "1=300,2=75");
  EXPECT_EQ(page.Do("$('#stats-top text').first().text()"), "星际远征");
  EXPECT_EQ(page.Do("$('#stats-weeks rect').length"), "12");
  EXPECT_EQ(page.Do("var sum = 0; $('#stats-weeks rect').each(function () {"
                    " sum += Number($(this).attr('data-seconds')); }); sum"),
            "5400");
  EXPECT_EQ(page.Do("$('#stats-weeks rect').last().attr('data-seconds') === '0' ? 'empty' : 'drawn'"),
            "drawn")
      << "an hour ago is this week";
  pointer.Key("Escape");
  EXPECT_TRUE(WaitFor([&] { return page.Do("$('#statsBox').is(':visible')") == "false"; }));
}

// "从其他启动器导入" with a fake home holding a file of each source (made here):
// the list shows their games with their source and the library's own game
// as in the library; the ticked ones are added, games another launcher
// starts through an entry that runs its command; their files never change.
TEST_F(LibraryViewDisplayTest, ImportFromOtherLaunchersListsAndAddsTheirGames) {
  DrivenPage page;
  const std::string dir = page.folder();
  QuietStart(dir);
  testing_support::TempDir home, system;
  const std::string steam = home / ".local/share/Steam";
  std::filesystem::create_directories(steam + "/steamapps");
  WriteFile(steam + "/steamapps/appmanifest_440.acf",
            "\"AppState\" { \"appid\" \"440\" \"name\" \"星际远征\" }");
  std::filesystem::create_directories(steam + "/userdata/1/config");
  const std::string own = home / "own-game.sh";
  WriteFile(own, "#!/bin/sh\nexit 0\n");
  // A map "shortcuts" of one map "0" with two strings, then the ends.
  static constexpr char kHead[] =
      "\0shortcuts\0\0"
      "0\0\1AppName\0Own Game\0\1Exe\0\"";
  static constexpr char kTail[] = "\"\0\b\b\b";
  WriteFile(steam + "/userdata/1/config/shortcuts.vdf",
            std::string(kHead, sizeof kHead - 1) + own + std::string(kTail, sizeof kTail - 1));
  std::filesystem::create_directories(home / ".local/share/lutris");
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((home / ".local/share/lutris/pga.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, installed INTEGER);"
                           "INSERT INTO games VALUES (7, 'Celeste', 1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  std::filesystem::create_directories(home / ".config/heroic/legendaryConfig/legendary");
  WriteFile(home / ".config/heroic/legendaryConfig/legendary/installed.json",
            R"({"Sugar": {"title": "Rocket Racing"}})");
  std::filesystem::create_directories(home / ".local/share/bottles/bottles/Games");
  WriteFile(
      home / ".local/share/bottles/bottles/Games/bottle.yml",
      "Name: Games\nExternal_Programs:\n  0c4a:\n    name: Bottle Game\n    path: /g/bottle-game.exe\n");
  std::filesystem::create_directories(home / ".local/share/applications");
  WriteFile(home / ".local/share/applications/cards.desktop",
            "[Desktop Entry]\nType=Application\nName=纸牌大师\nExec=true\nCategories=Game;\n");
  // The other launchers' files (the engine keeps its cache in the home too).
  auto theirFiles = [&] {
    std::map<std::string, std::string> files;
    for (const char* root : {".local/share/Steam", ".local/share/lutris", ".config/heroic",
                             ".local/share/bottles", ".local/share/applications"})
      for (const auto& e : std::filesystem::recursive_directory_iterator(home / root))
        if (e.is_regular_file()) files[e.path()] = ReadFile(e.path());
    return files;
  };
  const auto before = theirFiles();
  // The shortcut's game is in the library already.
  WriteFile(dir + "GameData.ini", "[GameData]\nData={\"Game1\":{\"Name\":\"Own\",\"Type\":\"1\",\"Path\":\"" +
                                      own + "\",\"Img\":\"\"}}\n[GameId]\nids=1\n");
  page.process().AddEnv("HOME=" + home.path());
  page.process().AddEnv("XDG_DATA_DIRS=" + system.path());
  page.process().Start();
  const std::string window = launcher_test::MainWindow(page.process().pid());
  ASSERT_FALSE(window.empty());
  Pointer pointer(page, window);
  ASSERT_TRUE(pointer.Click("#nav_add"));
  ASSERT_TRUE(WaitFor([&] { return page.Do("$('#tjyx').is(':visible')") == "true"; }));
  ASSERT_TRUE(pointer.Click("#btn_import"));
  ASSERT_TRUE(WaitFor([&] { return page.Do("$('#wjj').is(':visible')") == "true"; }));
  EXPECT_EQ(page.Do("$('#wjj-list li').map(function () { return $(this).find('.wjj_name').text() + '/' +"
                    " $(this).find('.wjj_source').text() + '/' + $(this).find('input').prop('disabled'); })"
                    ".get().join(',')"),
            "星际远征/Steam/false,Own Game/Steam/true,Celeste/Lutris/false,Rocket Racing/Heroic/false,"
            "Bottle Game/Bottles/false,纸牌大师/桌面项/false");
  EXPECT_EQ(page.Do("$('#wjj-list li').first().find('.wjj_path').text()"), "steam steam://rungameid/440");
  EXPECT_EQ(page.Alerts(), "") << "every file could be read";

  // Rocket Racing left unticked; the others added.
  ASSERT_EQ(page.Do("$('#wjj-list li').eq(3).find('input').prop('checked', false); 'unticked'"), "unticked");
  ASSERT_TRUE(pointer.Click("#wjj-add"));
  ASSERT_TRUE(WaitFor([&] { return page.Ids("GameId") == "5,4,3,2,1"; })) << page.Ids("GameId");
  const std::string games = page.Games();
  for (const std::string& added :
       {"\"Name\":\"星际远征\",\"Type\":\"1\",\"Path\":\"" + dir + "Imported/steam-440.desktop\"",
        "\"Name\":\"Celeste\",\"Type\":\"1\",\"Path\":\"" + dir + "Imported/lutris-7.desktop\"",
        "\"Name\":\"纸牌大师\",\"Type\":\"1\",\"Path\":\"" +
            home / ".local/share/applications/cards.desktop\"",
        std::string("\"Path\":\"/g/bottle-game.exe\",\"Img\":\"GamePic/"),
        "\"Launch\":{\"WinePrefix\":\"" + home / ".local/share/bottles/bottles/Games\"}"}) {
    EXPECT_NE(games.find(added), std::string::npos) << added << "\n" << games;
  }
  EXPECT_EQ(games.find("Rocket Racing"), std::string::npos);
  const std::string entry = ReadFile(dir + "Imported/steam-440.desktop");
  EXPECT_NE(entry.find("Exec=steam steam://rungameid/440\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Name=星际远征\n"), std::string::npos) << entry;
  EXPECT_EQ(page.Do("chooseLibraryView(true); $('#sortable2 > li .c_kind').map(function () {"
                    " return $(this).text(); }).get().join(',')"),
            "桌面项,Windows,Lutris,Steam,Linux");

  EXPECT_EQ(theirFiles(), before) << "the other launchers' files are never written";
}

// A large library re-sorted or switched to the list shows its first rows at
// once and makes the other items just after: none is lost, all in order.
TEST_F(LibraryViewDisplayTest, ALargeLibraryResortedMakesEveryItemInOrder) {
  DrivenPage page;
  const std::string dir = page.folder();
  QuietStart(dir);
  std::string data, ids, byName;
  for (int i = 1; i <= 400; ++i) {
    const std::string n = std::to_string(i);
    data += std::string(i > 1 ? "," : "") + "\"Game" + n + "\":{\"Name\":\"G" + std::to_string(401 - i) +
            "\",\"Type\":\"1\",\"Path\":\"/g/" + n + "\",\"Img\":\"\"}";
    ids += (i > 1 ? "," : "") + n;
    byName += (i > 1 ? "," : "") + std::to_string(401 - i);
  }
  WriteFile(dir + "GameData.ini", "[GameData]\nData={" + data + "}\n[GameId]\nids=" + ids + "\n");
  page.process().Start();
  ASSERT_TRUE(WaitFor([&] { return page.Do(kGridIds) == ids; }));
  EXPECT_EQ(page.Do("chooseLibrarySort('name'); $('#sortable2 > li').length"), "35")
      << "the first rows at once";
  EXPECT_TRUE(WaitFor([&] { return page.Do(kGridIds) == byName; })) << "then every item, by name";
  EXPECT_EQ(page.Do("chooseLibraryView(true); gridItems().length + '/' + $('#sortable2 > li.inview').length"),
            "400/11")
      << "whatever needs every item makes the rest at once; the rows in view are laid out";
  EXPECT_TRUE(WaitFor([&] { return page.Do(kGridIds) == byName; }));
}

}  // namespace

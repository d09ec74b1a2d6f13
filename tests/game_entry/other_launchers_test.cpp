// The games other launchers know, from a fake home whose files the test
// makes: each source lists the right games, tools and entries that are not
// games are left out, nothing of the other launchers' files changes, and a
// locked or corrupt database gives a problem and nothing from it.
#include "launcher/game_entry/other_launchers.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
namespace fs = std::filesystem;

// A map in binary VDF is the byte 0x00, the key with its NUL, the entries and a closing 0x08. The
// first byte is built as a one-character string because a "\x00" literal would convert to an empty
// one. VdfMap("0", "") gives the bytes 00 30 00 08.
std::string VdfMap(const std::string& key, const std::string& body) {
  return std::string(1, '\x00') + key + '\0' + body + '\x08';
}
// A text entry starts with 0x01, and both key and value end with NUL, so neither may contain one.
std::string VdfText(const std::string& key, const std::string& value) {
  return std::string(1, '\x01') + key + '\0' + value + '\0';
}

// Opening creates the database if there is none, and one call may run several statements parted by
// semicolons. A failed ASSERT returns from this helper only; the calling test goes on.
void Sql(const std::string& db, const std::string& statements) {
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(handle, statements.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << statements;
  sqlite3_close(handle);
}

class OtherLaunchersTest : public ::testing::Test {
 protected:
  // Fills the fake home source by source. Beside the entries that must be listed stand near misses
  // that must not be, so changing a file here changes the exact lists and problem strings both
  // fixture tests compare with.
  void SetUp() override {
    const std::string steam = home_ / ".local/share/Steam";
    fs::create_directories(steam + "/steamapps");
    // The name holds escaped quotes, which the expected list shows unescaped. The nested block has
    // a name of its own, later in the file, that must not replace the top one.
    WriteFile(steam + "/steamapps/appmanifest_440.acf",
              "\"AppState\"\n{\n\t\"appid\"\t\t\"440\"\n\t\"name\"\t\t\"星际远征 \\\"Deluxe\\\"\"\n"
              "\t\"UserConfig\"\n\t{\n\t\t\"name\"\t\t\"not this one\"\n\t}\n}\n");
    // A sound manifest of a tool, which the expected list leaves out.
    WriteFile(steam + "/steamapps/appmanifest_228980.acf",
              "\"AppState\" { \"appid\" \"228980\" \"name\" \"Steamworks Common Redistributables\" }");
    // Ends inside the name string. Such a manifest is passed over quietly: the expected list has
    // no entry for it and the expected problems don't mention it.
    WriteFile(steam + "/steamapps/appmanifest_9.acf", "\"AppState\" { \"appid\" \"9\" \"name\" \"Cut");
    // The link makes the store reachable by two paths, yet its games must appear once.
    fs::create_directories(home_ / ".steam");
    fs::create_directory_symlink(steam, home_ / ".steam/steam");  // the same store twice
    fs::create_directories(steam + "/userdata/123/config");
    // The outer map holds map "0", which holds the shortcut. VdfMap closes those two, and the
    // extra 0x08 closes the top level. The Exe value carries its own quotes, which the expected
    // path lacks.
    WriteFile(steam + "/userdata/123/config/shortcuts.vdf",
              VdfMap("shortcuts",
                     VdfMap("0", VdfText("AppName", "Own Game") + VdfText("Exe", "\"/games/own/run\""))) +
                  '\x08');
    fs::create_directories(steam + "/userdata/456/config");
    // The text entry has no NUL after its key, so the key runs off the end of the file. The
    // literal is split because c is a hex digit and would otherwise be read as part of the \x01
    // escape.
    WriteFile(steam + "/userdata/456/config/shortcuts.vdf", VdfMap("shortcuts",
                                                                   "\x01"
                                                                   "cut"));

    fs::create_directories(home_ / ".local/share/lutris");
    // Row 8 is not installed and must be left out. Row 9 has markup and quotes in its name, which
    // must come through unchanged.
    Sql(home_ / ".local/share/lutris/pga.db",
        "CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, slug TEXT, installed INTEGER);"
        "INSERT INTO games VALUES (7, 'Celeste', 'celeste', 1), (8, 'Not installed', 'x', 0),"
        " (9, '<b>\"极速\"</b>', 'y', 1);");

    const std::string heroic = home_ / ".config/heroic";
    fs::create_directories(heroic + "/legendaryConfig/legendary");
    WriteFile(
        heroic + "/legendaryConfig/legendary/installed.json",
        R"({"Sugar": {"title": "Rocket Racing", "install_path": "/g/r"}, "../x": {"title": "Bad id"}})");
    fs::create_directories(heroic + "/gog_store");
    // This list has ids but no titles; the title comes from library.json, where the same id stands
    // under app_name instead of appName. The entry whose id is a number is dropped.
    WriteFile(heroic + "/gog_store/installed.json",
              R"({"installed": [{"appName": "1207658924", "platform": "linux"}, {"appName": 5}]})");
    WriteFile(heroic + "/gog_store/library.json",
              R"({"games": [{"app_name": "1207658924", "title": "Blood Omen"}]})");

    const std::string bottle = home_ / ".local/share/bottles/bottles/Games";
    fs::create_directories(bottle);
    // Of the three programs only the one with an absolute path is listed; the one without a path
    // and the one with a relative path are left out.
    WriteFile(bottle + "/bottle.yml",
              "Name: Games\nRunner: soda-7.0\nExternal_Programs:\n"
              "  0c4ab26e:\n    executable: cube.exe\n    name: Cube World\n    path: /games/cube/cube.exe\n"
              "  9f00:\n    name: No path\n  aa11:\n    name: Relative\n    path: cube.exe\n"
              "Environment_Variables: {}\n");

    fs::create_directories(home_ / ".local/share/applications");
    fs::create_directories(system_ / "applications");
    // The extra lines go after Categories and so still belong to the [Desktop Entry] group.
    auto entry = [](const std::string& name, const std::string& categories, const std::string& more = "") {
      return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\nCategories=" + categories +
             "\n" + more;
    };
    // The same file name exists in the system directory with another title; the one in the home
    // wins and the system one is not listed as well.
    WriteFile(home_ / ".local/share/applications/cards.desktop", entry("纸牌大师", "Game;CardGame;"));
    // Editor lacks the Game category and the next entry asks not to be shown, so neither is
    // listed.
    WriteFile(home_ / ".local/share/applications/editor.desktop", entry("Editor", "Utility;"));
    WriteFile(home_ / ".local/share/applications/gone.desktop", entry("Gone", "Game;", "NoDisplay=true\n"));
    WriteFile(system_ / "applications/cards.desktop", entry("System cards", "Game;"));
    WriteFile(system_ / "applications/chess.desktop", entry("Chess", "Game;BoardGame;"));
  }

  // Every file under the home with its content.
  std::map<std::string, std::string> Files() const {
    // The map sorts by path, so two snapshots compare equal whatever order the directories are
    // read in. The iterator does not follow directory links by default, so the store appears under
    // its real path only.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(home_.path()))
      if (e.is_regular_file()) files[e.path().string()] = ReadFile(e.path().string());
    return files;
  }

  // Turns each game into source|name|path|command and replaces the changing temporary directories
  // with ~ and /sys, so the result can be compared with fixed text. rfind with position 0 is a
  // test for a prefix.
  std::vector<std::string> Listed(const game_entry::OtherLaunchersFound& found) const {
    std::vector<std::string> out;
    for (const auto& g : found.games) {
      std::string path = g.path;
      if (path.rfind(home_.path(), 0) == 0) path = "~" + path.substr(home_.path().size());
      if (path.rfind(system_.path(), 0) == 0) path = "/sys" + path.substr(system_.path().size());
      out.push_back(g.source + "|" + g.name + "|" + path + "|" + g.command);
    }
    return out;
  }

  // A new fixture object is made for each test, so what one test does to its files does not reach
  // the other.
  TempDir home_, system_;
};

TEST_F(OtherLaunchersTest, EachSourceListsItsGamesAndNoFileChanges) {
  // Added here and not in SetUp, because the other test compares whole problem strings and would
  // see this bottle too. It must exist before the first snapshot, or the snapshots would differ.
  fs::create_directories(home_ / ".local/share/bottles/bottles/Broken");
  WriteFile(home_ / ".local/share/bottles/bottles/Broken/bottle.yml",
            "Name: [unclosed\nExternal_Programs: {\n");
  const auto before = Files();
  const auto found = game_entry::FindOtherLauncherGames(home_.path(), {system_.path()});
  // Compares the order as well: the sources come one after another, with the desktop entries last.
  EXPECT_EQ(Listed(found), (std::vector<std::string>{
                               "Steam|星际远征 \"Deluxe\"||steam steam://rungameid/440",
                               "Steam|Own Game|/games/own/run|",
                               "Lutris|Celeste||lutris lutris:rungameid/7",
                               "Lutris|<b>\"极速\"</b>||lutris lutris:rungameid/9",
                               "Heroic|Rocket Racing||xdg-open heroic://launch/legendary/Sugar",
                               "Heroic|Blood Omen||xdg-open heroic://launch/gog/1207658924",
                               "Bottles|Cube World|/games/cube/cube.exe|",
                               "desktop|纸牌大师|~/.local/share/applications/cards.desktop|",
                               "desktop|Chess|/sys/applications/chess.desktop|",
                           }));
  EXPECT_EQ(found.problems, (std::vector<std::string>{"Steam: shortcuts.vdf", "Bottles: Broken"}))
      << "the cut file of user 456, the bottle whose file is not YAML";
  // Index 6, counted from 0, is Cube World; its prefix is the folder of the bottle it was found
  // in.
  EXPECT_EQ(found.games[6].winePrefix, home_ / ".local/share/bottles/bottles/Games");
  EXPECT_EQ(Files(), before) << "nothing written, nothing added beside the database";
}

TEST_F(OtherLaunchersTest, ALockedOrCorruptDatabaseGivesAProblemAndNothingFromIt) {
  const std::string db = home_ / ".local/share/lutris/pga.db";
  // Boils a search down to the number of Lutris games and the problems, each ended by a semicolon.
  // The Steam problem is in every result, since SetUp writes the cut shortcuts file.
  auto lutrisGames = [&] {
    const auto found = game_entry::FindOtherLauncherGames(home_.path(), {});
    std::string problems;
    for (const auto& p : found.problems) problems += p + ";";
    int games = 0;
    for (const auto& g : found.games) games += g.source == "Lutris";
    return std::to_string(games) + "|" + problems;
  };
  // The starting point: rows 7 and 9 are found. Without it the zeros below could come from a
  // search that never finds Lutris games.
  ASSERT_EQ(lutrisGames(), "2|Steam: shortcuts.vdf;");

  // Another process writing: an exclusive lock held meanwhile.
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &writer), SQLITE_OK);
  // The transaction stays open during the next search. An exclusive lock in SQLite's default
  // journal mode keeps other connections from reading too.
  ASSERT_EQ(
      sqlite3_exec(writer, "BEGIN EXCLUSIVE; UPDATE games SET installed = 1;", nullptr, nullptr, nullptr),
      SQLITE_OK);
  EXPECT_EQ(lutrisGames(), "0|Steam: shortcuts.vdf;Lutris: database is locked;");
  // Gives the lock back before the cases below replace the file.
  sqlite3_exec(writer, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(writer);

  struct Case {
    const char* what;
    std::string content;
    const char* problem;
  };
  const Case cases[] = {
      {"not a database", "hello, world\n", "Lutris: file is not a database;"},
      {"no games table", "", "Lutris: no such table: games;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the second case would open the text file left by the first and fail to create
    // its table.
    fs::remove(db);
    // Empty content stands for a valid database that has some other table but no games.
    if (c.content.empty()) Sql(db, "CREATE TABLE other (x);");
    else WriteFile(db, c.content);
    // Only the Lutris games are lost; the problem from Steam is still reported beside the new one.
    EXPECT_EQ(lutrisGames(), std::string("0|Steam: shortcuts.vdf;") + c.problem);
  }
}

// The sample spells its key "Name" and is asked for "name", so keys match without regard to case.
// "last" stands after the nested block, so that block has to be skipped as a whole and must not
// end the search.
TEST(AcfValue, ReadsTheTopBlockAndRefusesBrokenText) {
  const std::string acf =
      R"("AppState" { "appid" "440" "Name" "A \"b\" \\ c" "Sub" { "appid" "1" } "last" "x" })";
  struct Case {
    const char* text;
    const char* key;
    const char* value;
  };
  // A key that is not there and text that is broken both give an empty string, so a caller can't
  // tell them apart. The last two rows have a block without a key and words without quotes.
  const Case cases[] = {
      {acf.c_str(), "appid", "440"},
      {acf.c_str(), "name", "A \"b\" \\ c"},
      {acf.c_str(), "last", "x"},
      {acf.c_str(), "missing", ""},
      {R"("AppState" { "appid" "4)", "appid", ""},  // cut in a string
      {R"("AppState" { "appid" } )", "appid", ""},  // a key without value
      {R"("AppState" { { "appid" "4" } })", "appid", ""},
      {R"(appid 4)", "appid", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(game_entry::AcfValue(c.text, c.key), c.value) << c.text;
}

}  // namespace

// A game's launch settings as the page stores them, and its play time in the
// library: arguments split like a shell splits them (no shell runs),
// variables as KEY=VALUE lines, folders and the Wine command checked; the
// record's PlayTime and LastPlayed added to without touching anything else.
#include "launcher/game_launch/launch_settings.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "launcher/game_launch/play_record.h"
#include "platform/ini_file.h"
#include "product/ui_text.h"
#include "tests/support/temp_dir.h"

namespace game_launch {
namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFile;
using Strings = std::vector<std::string>;

// What the user is told (the launcher's Chinese texts, word for word).
constexpr char kBadArguments[] = "启动参数无法识别（引号是否成对？），请在“启动设置”中修改。";
// Ends in a colon because the offending line is appended to it, so the tests compare it as a
// prefix or add that line themselves.
constexpr char kBadEnvironment[] = "环境变量应为每行一个“名称=值”，请在“启动设置”中修改：";
constexpr char kNoWorkingFolder[] = "工作目录不存在，请在“启动设置”中修改。";
constexpr char kPrefixNotAbsolute[] = "Wine 前缀应为完整路径（以 / 或 ~/ 开头），请在“启动设置”中修改。";
constexpr char kNoWineCommand[] = "找不到设置的 Wine 命令，请在“启动设置”中修改。";
constexpr char kBadSettingsText[] = "启动设置已损坏，请在“启动设置”中重新设置。";
constexpr char kNotForDesktopEntry[] =
    "桌面快捷方式（.desktop）只使用环境变量，启动参数、工作目录和 Wine 设置对它无效，请在“启动设置”中修改。";

// Quotes and backslashes group words as in a shell, but nothing is expanded or run: `$HOME`, `;`
// and `|` come out as plain arguments. An unclosed quote or a backslash with nothing after it
// refuses the whole text instead of giving a partial list.
TEST(LaunchSettings, ArgumentsAreSplitAsAShellWouldWithoutOne) {
  struct Case {
    std::string text;
    bool ok;
    // Left empty and not compared when ok is false.
    Strings args;
  };
  for (const Case& c : std::vector<Case>{
           {"", true, {}},
           {"   \n", true, {}},
           {"-windowed -w 1280", true, {"-windowed", "-w", "1280"}},
           {"\"My Save\" 'single quoted' a\\ b", true, {"My Save", "single quoted", "a b"}},
           {"$HOME `id` ; rm -rf x | y > z",
            true,
            {"$HOME", "`id`", ";", "rm", "-rf", "x", "|", "y", ">", "z"}},
           {"-name=\"星际 远征\"", true, {"-name=星际 远征"}},
           {"\"unclosed", false, {}},
           {"trailing\\", false, {}},
       }) {
    SCOPED_TRACE(c.text);
    const auto args = SplitArguments(c.text);
    EXPECT_EQ(args.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(args.value(), c.args);
    }
    // The reason is empty exactly when the text is accepted. Later tests rely on this and compare
    // reason() alone, with "" standing for success.
    EXPECT_EQ(args.reason(), c.ok ? "" : kBadArguments);
  }
}

// CRLF endings, blank lines and lines starting with # are dropped. Each other line is split at its
// first equals sign: blanks around the name go, while the value keeps its own, so "
// WINEDLLOVERRIDES = d3d9=n,b" becomes "WINEDLLOVERRIDES= d3d9=n,b". An empty value is allowed,
// but a name may not be empty, start with a digit or contain a hyphen. One bad line refuses the
// whole text, even after a good one.
TEST(LaunchSettings, EnvironmentIsKeyValueLines) {
  struct Case {
    std::string text;
    bool ok;
    Strings env;
  };
  for (const Case& c : std::vector<Case>{
           {"", true, {}},
           {"DXVK_HUD=1\r\nLANG=zh_CN.UTF-8\n\n# a note\n", true, {"DXVK_HUD=1", "LANG=zh_CN.UTF-8"}},
           {" WINEDLLOVERRIDES = d3d9=n,b", true, {"WINEDLLOVERRIDES= d3d9=n,b"}},
           {"EMPTY=", true, {"EMPTY="}},
           {"_X1=$(id)", true, {"_X1=$(id)"}},
           {"no value", false, {}},
           {"=1", false, {}},
           {"1ST=x", false, {}},
           {"A-B=x", false, {}},
           {"OK=1\nexport BAD=2", false, {}},
       }) {
    SCOPED_TRACE(c.text);
    const auto env = ReadEnvironment(c.text);
    EXPECT_EQ(env.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(env.value(), c.env);
    }
    // rfind with position 0 matches only at the start, so this asks whether the reason begins with
    // the message. That must be true for refused rows and false for accepted ones.
    EXPECT_EQ(env.reason().rfind(kBadEnvironment, 0) == 0, !c.ok) << env.reason();
  }
}

TEST(LaunchSettings, TheRecordsObjectBecomesStartOptions) {
  TempDir dir;
  ::mkdir((dir / "game").c_str(), 0755);
  ::mkdir((dir / "home").c_str(), 0755);
  ::mkdir((dir / "home/run").c_str(), 0755);
  ::mkdir((dir / "bin").c_str(), 0755);
  WriteFile(dir / "bin/wine-staging", "#!/bin/sh\n");
  ::chmod((dir / "bin/wine-staging").c_str(), 0755);
  // Exists but gets no chmod, unlike wine-staging, so a row below can show that a Wine command
  // must be executable and not merely present.
  WriteFile(dir / "bin/not-runnable", "x");
  // HOME is what "~/" stands for in the folder settings, and PATH is where a bare Wine command is
  // looked up. Pointing both into the temporary folder keeps the results independent of the
  // machine's own home and programs.
  ScopedEnv home("HOME", dir / "home");
  ScopedEnv path("PATH", dir / "bin");
  const std::string game = dir / "game";

  // Nothing set: the game's own folder and nothing else.
  for (const char* none : {"", "{}", " "}) {
    const LaunchCheck c = ReadLaunchSettings(none, game);
    EXPECT_TRUE(c.ok());
    EXPECT_EQ(c.value().options.workingFolder, game);
    EXPECT_TRUE(c.value().options.arguments.empty() && c.value().options.environment.empty());
    // Joining the two strings checks in one comparison that both are empty.
    EXPECT_EQ(c.value().options.wineProgram + c.value().options.winePrefix, "");
  }
  // Sets every field at once, plus an unknown member that must be ignored. The home has a "run"
  // folder but no ".wine-star": a working folder must exist already, while a prefix only has to be
  // a full path.
  const LaunchCheck all =
      ReadLaunchSettings(R"({"Args":"-a \"b c\"","Env":"K=V","WorkDir":"~/run","WinePrefix":"~/.wine-star",)"
                         R"("Wine":"wine-staging","Other":1})",
                         game);
  ASSERT_TRUE(all.ok()) << all.reason();
  EXPECT_EQ(all.value().options.arguments, (Strings{"-a", "b c"}));
  EXPECT_EQ(all.value().options.environment, (Strings{"K=V"}));
  EXPECT_EQ(all.value().options.workingFolder, dir / "home/run");
  EXPECT_EQ(all.value().options.winePrefix, dir / "home/.wine-star");
  EXPECT_EQ(all.value().options.wineProgram, dir / "bin/wine-staging");
  // The slash binds tighter than the plus, so the path is built first and then placed between the
  // two JSON pieces. A command given as a full path comes back unchanged.
  EXPECT_EQ(ReadLaunchSettings(R"({"Wine":")" + dir / "bin/wine-staging" + R"("})", game)
                .value()
                .options.wineProgram,
            dir / "bin/wine-staging");

  struct Case {
    std::string json;
    std::string problem;
  };
  // A relative folder gets the same message as a missing one. The "bin" folder has its execute
  // bits set, so its row shows that a directory is still no Wine command. Valid JSON that is not
  // an object is reported like broken JSON.
  for (const Case& c : std::vector<Case>{
           {R"({"Args":"'open"})", kBadArguments},
           {R"({"WorkDir":"/no/such/folder"})", kNoWorkingFolder},
           {R"({"WorkDir":"relative"})", kNoWorkingFolder},
           {R"({"WinePrefix":"prefix"})", kPrefixNotAbsolute},
           {R"({"Wine":"no-such-wine"})", kNoWineCommand},
           {R"({"Wine":")" + dir / "bin/not-runnable" + R"("})", kNoWineCommand},
           {R"({"Wine":")" + dir / "bin" + R"("})", kNoWineCommand},
           {"[1]", kBadSettingsText},
           {"{", kBadSettingsText},
       }) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(ReadLaunchSettings(c.json, game).reason(), c.problem);
  }
  EXPECT_EQ(ReadLaunchSettings(R"({"Env":"bad line"})", game).reason(),
            std::string(kBadEnvironment) + "bad line");

  // An English reader is told in English.
  common::SetUiLanguage(common::UiLanguage::English);
  // Same input as the relative-folder row above, so only the language differs.
  EXPECT_EQ(ReadLaunchSettings(R"({"WorkDir":"relative"})", game).reason(),
            "The folder to run in does not exist. Please change it in \"Options\".");
  // The language is shared by the whole process, and the other tests expect Chinese texts. The
  // check above is an EXPECT, so this line runs even if it fails.
  common::SetUiLanguage(common::UiLanguage::Chinese);
}

// A desktop entry starts as its own lines say: only "Env" applies to it.
// Each refused row differs from the accepted one (same settings, a native
// program) only in the game's kind, or from "Env" alone only in the field.
TEST(LaunchSettings, ADesktopEntryTakesOnlyTheEnvironment) {
  TempDir dir;
  WriteFile(dir / "game.desktop", "[Desktop Entry]\nType=Application\nName=G\nExec=true\n");
  WriteFile(dir / "game.sh", "#!/bin/sh\n");
  ::chmod((dir / "game.sh").c_str(), 0755);
  ::mkdir((dir / "run").c_str(), 0755);
  const std::string entry = dir / "game.desktop", native = dir / "game.sh";
  // The folder really exists, so a refusal can only come from the game being a desktop entry.
  const std::string workDir = R"({"WorkDir":")" + dir / "run" + R"("})";
  struct Case {
    std::string path, json, problem;
  };
  // The prefix is absolute and sh is an ordinary command on the PATH, so those settings would pass
  // their own checks for a native program.
  for (const Case& c : std::vector<Case>{
           {entry, R"({"Env":"K=V"})", ""},
           {entry, R"({"Env":"K=V","Args":"  "})", ""},  // blank is not set
           {entry, "", ""},
           {entry, R"({"Env":"K=V","Args":"-w"})", kNotForDesktopEntry},
           {native, R"({"Env":"K=V","Args":"-w"})", ""},
           {entry, workDir, kNotForDesktopEntry},
           {native, workDir, ""},
           {entry, R"({"WinePrefix":"/p"})", kNotForDesktopEntry},
           {entry, R"({"Wine":"sh"})", kNotForDesktopEntry},
           {entry, R"({"Args":"'open"})", kBadArguments},  // unusable for any game first
       }) {
    SCOPED_TRACE(c.path + " " + c.json);
    EXPECT_EQ(ReadLaunchSettingsFor(c.path, c.json, dir.path()).reason(), c.problem);
  }
  // Compared as text, so the JSON must have no space after the colon.
  EXPECT_NE(LaunchDefaultsJson(entry).find("\"DesktopEntry\":true"), std::string::npos);
  EXPECT_NE(LaunchDefaultsJson(native).find("\"DesktopEntry\":false"), std::string::npos);
}

TEST(PlayRecord, AddsToTheRecordAndKeepsEverythingElse) {
  struct Case {
    std::string library;
    // nullopt means the library must be left as it is, which is different from an empty text.
    std::optional<std::string> result;
  };
  // PlayTime is added to and LastPlayed replaced, both written as strings: 100 + 185 gives "285".
  // A bare number still counts, so 15 becomes "200", but a negative value starts again from 0.
  // Fields already present keep their place in the record. Broken JSON and a byte that is not
  // valid UTF-8 both give nullopt.
  for (
      const Case& c : std::vector<Case>{
          // Never played: the fields are added at the end.
          {R"({"Game1":{"Name":"星际","Path":"/g/a"},"Game2":{"Name":"B","Path":"/g/b"}})",
           R"({"Game1":{"Name":"星际","Path":"/g/a","PlayTime":"185","LastPlayed":"1797000000"},"Game2":{"Name":"B","Path":"/g/b"}})"},
          {R"({"Game1":{"Path":"/g/a","PlayTime":"100","LastPlayed":"5","Launch":{"Args":"-x"}}})",
           R"({"Game1":{"Path":"/g/a","PlayTime":"285","LastPlayed":"1797000000","Launch":{"Args":"-x"}}})"},
          // A value that is not a decimal string counts as 0.
          {R"({"Game1":{"Path":"/g/a","PlayTime":"lots"}})",
           R"({"Game1":{"Path":"/g/a","PlayTime":"185","LastPlayed":"1797000000"}})"},
          {R"({"Game1":{"Path":"/g/a","PlayTime":"-5"}})",
           R"({"Game1":{"Path":"/g/a","PlayTime":"185","LastPlayed":"1797000000"}})"},
          {R"({"Game1":{"Path":"/g/a","PlayTime":15}})",
           R"({"Game1":{"Path":"/g/a","PlayTime":"200","LastPlayed":"1797000000"}})"},
          // The game is gone, or its id went to another game meanwhile.
          {R"({"Game2":{"Path":"/g/a"}})", std::nullopt},
          {R"({"Game1":{"Path":"/g/other"}})", std::nullopt},
          {R"({"Game1":{"Name":"no path"}})", std::nullopt},
          {R"({"Game1":"text"})", std::nullopt},
          {"", std::nullopt},
          {"{broken", std::nullopt},
          {"{\"Game1\":{\"Path\":\"/g/a\",\"Other\":\"\xff\"}}", std::nullopt},
      }) {
    SCOPED_TRACE(c.library);
    // Id "1" selects the member "Game1", and its Path must also equal "/g/a" before anything is
    // added.
    EXPECT_EQ(AddPlayToLibrary(c.library, "1", "/g/a", 185, 1797000000), c.result);
  }
}

TEST(PlayRecord, TheLibraryFileKeepsItsOtherKeys) {
  TempDir dir;
  const std::string ini = dir / "GameData.ini";
  WriteFile(ini, "[GameId]\nids=1\n[GameData]\nData={\"Game1\":{\"Name\":\"A\",\"Path\":\"/g/a\"}}\n");
  // ASSERT, because the reads below mean nothing if the file was not updated.
  ASSERT_TRUE(AddPlayToLibraryFile(ini, "1", "/g/a", 3, 1797000000));
  EXPECT_EQ(common::ReadIniString("GameData", "Data", ini),
            R"({"Game1":{"Name":"A","Path":"/g/a","PlayTime":"3","LastPlayed":"1797000000"}})");
  EXPECT_EQ(common::ReadIniString("GameId", "ids", ini), "1");
  // There is no "Game7" in the library, so the call reports failure.
  EXPECT_FALSE(AddPlayToLibraryFile(ini, "7", "/g/a", 3, 1797000000));
}

}  // namespace
}  // namespace game_launch

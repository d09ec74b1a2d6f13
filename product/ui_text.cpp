// Holds the Chinese and English wording of the programs' texts in one compile-time table and
// decides which of the two is shown. ApplyUiLanguage passes the environment to ChooseUiLanguage,
// stores the answer in g_language and then sets LANGUAGE so that gettext agrees. UiText with one
// argument reads g_language at each call, so a text fetched before ApplyUiLanguage is Chinese.
// G_LOG_DOMAIN has to be defined before the header brings in glib.h, because g_info takes its
// domain from it.
#define G_LOG_DOMAIN "Velto"
#include "product/ui_text.h"

#include <clocale>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/own_environment.h"

namespace common {
namespace {

// Both texts point to string literals, which live as long as the program: what UiText returns is
// not freed and stays valid after the language changes.
struct UiTextEntry {
  // Not used to find a text at run time. It lets TableInIdOrder prove that the entry stands at its
  // id's position.
  TextId id;
  const char* zh;  // the default: the texts the programs have always shown
  // Neighbouring literals are joined with nothing between them, so a text split over lines carries
  // its own space at the break. Placeholders such as {0} come back from UiText unfilled.
  const char* en;
};

// One line per text: its id, Chinese, English. English texts must fit the
// same places as the Chinese ones (window titles, menus, message boxes).
constexpr UiTextEntry kUiTexts[] = {
    {TextId::MainWindowTitle, "星岚", "Velto"},
    {TextId::TrayHideWindow, "隐藏窗口", "Hide window"},
    {TextId::TrayShowWindow, "显示窗口", "Show window"},
    {TextId::TrayMakerSite, "官方网站", "Website"},
    {TextId::TrayExit, "退出", "Exit"},
    {TextId::SettingsWindowTitle, "系统设置", "Settings"},
    {TextId::PluginWindowTitle, "游戏插件", "Game plug-ins"},
    {TextId::PickOpenTitle, "打开", "Open"},
    {TextId::PickGameTitle, "选择游戏程序", "Choose a game program"},
    {TextId::PickOpenButton, "打开(_O)", "_Open"},
    {TextId::PickCancelButton, "取消(_C)", "_Cancel"},
    {TextId::FilterGames, "游戏程序", "Game programs"},
    {TextId::FilterAllFiles, "全部文件(*.*)", "All files (*.*)"},
    {TextId::FilterPictures, "图片文件(*.PNG;*.JPG;*.ico)", "Pictures (*.PNG;*.JPG;*.ico)"},
    {TextId::NotAGame, "文件格式不正确，请添加.exe文件。",
     "This is not a game file. Please add an .exe file."},
    {TextId::UpdaterFetchFailed, "更新工具下载失败!", "The updater could not be downloaded!"},
    {TextId::UpdaterUnverified, "更新工具未通过校验，本次不更新",
     "The updater did not pass verification; no update this time."},
    {TextId::RunFailed, "运行失败", "Could not run"},
    {TextId::GameCannotRun, "游戏不能运行，请检查游戏文件是否完整",
     "The game cannot run. Please check that its files are complete."},
    {TextId::StartMissing, "文件或目录不存在，请重新设置！",
     "The file or folder does not exist. Please set it again!"},
    {TextId::StartNoWine, "运行Windows程序需要Wine，请先安装Wine（sudo apt-get install wine wine64）。",
     "Windows programs need Wine. Please install Wine first (sudo apt-get install wine wine64)."},
    {TextId::StartNotExecutable, "文件没有运行权限，请在文件属性中允许它作为程序运行。",
     "The file may not be run. Allow it to run as a program in its properties."},
    {TextId::StartNoHandler, "没有可以打开此文件或目录的程序。",
     "There is no application that can open this file or folder."},
    {TextId::StartCannotStart, "程序无法启动，请检查文件是否完整。",
     "The program cannot start. Please check that its files are complete."},
    {TextId::ClipboardOpenFailed, "打开剪切板失败", "Could not open the clipboard"},
    {TextId::ClipboardClearFailed, "清空剪切板失败", "Could not empty the clipboard"},
    {TextId::PageProgramStartFailed, "更新失败", "Update failed"},
    {TextId::SoftpickCloseQuestion, "是否关闭窗口？", "Close the window?"},
    {TextId::SoftpickCloseCaption, "关闭", "Close"},
    {TextId::SoftpickTitle, "安装", "Install"},
    {TextId::SoftpickTitlePrefix, "安装-", "Install - "},
    {TextId::ReleaseUnverified, "更新文件未通过校验，本次更新未作任何改动",
     "The update did not pass verification; nothing was changed."},
    // {0}: the release's version, {1}: the installed one.
    {TextId::ReleaseOlder, "更新文件的版本 {0} 比已安装的 {1} 旧，本次更新未作任何改动",
     "The update's version {0} is older than the installed {1}; nothing was changed."},
    {TextId::UpdateCaption, "更新", "Update"},
    {TextId::LauncherCannotRun, "《星岚》无法运行，请检查文件是否完整",
     "Velto cannot run. Please check that its files are complete."},
    // A game's launch settings that cannot be used; "启动设置" is the
    // game's menu entry ("Options" on the English page).
    {TextId::LaunchBadArguments, "启动参数无法识别（引号是否成对？），请在“启动设置”中修改。",
     "The launch arguments cannot be read (are the quotes paired?). Please change them in \"Options\"."},
    {TextId::LaunchBadEnvironment, "环境变量应为每行一个“名称=值”，请在“启动设置”中修改：",
     "Environment variables must be one NAME=value per line. Please change this in \"Options\": "},
    {TextId::LaunchNoWorkingFolder, "工作目录不存在，请在“启动设置”中修改。",
     "The folder to run in does not exist. Please change it in \"Options\"."},
    {TextId::LaunchPrefixNotAbsolute, "Wine 前缀应为完整路径（以 / 或 ~/ 开头），请在“启动设置”中修改。",
     "The Wine prefix must be a full path (starting with / or ~/). Please change it in \"Options\"."},
    {TextId::LaunchNoWineCommand, "找不到设置的 Wine 命令，请在“启动设置”中修改。",
     "The Wine command that was set cannot be found. Please change it in \"Options\"."},
    {TextId::LaunchBadSettings, "启动设置已损坏，请在“启动设置”中重新设置。",
     "The game's launch options are damaged. Please set them again in \"Options\"."},
    // A desktop entry starts as its own Exec and Path lines say.
    {TextId::LaunchNotForDesktopEntry,
     "桌面快捷方式（.desktop）只使用环境变量，启动参数、工作目录和 Wine 设置对它无效，请在“启动设置”中修改。",
     "A desktop entry (.desktop) uses only the environment variables; arguments, the folder to run in and "
     "the Wine settings do not apply to it. Please change them in \"Options\"."},
    {TextId::PrefixNotMade, "无法为这个游戏创建单独的 Wine 前缀，它将使用共用的前缀。",
     "A Wine prefix of its own could not be made for this game: it uses the shared prefix."},
    {TextId::PrefixNotPrepared, "这个游戏的 Wine 前缀没有准备好，第一次启动时 Wine 会再试一次。",
     "The game's Wine prefix could not be prepared: Wine tries again at the game's first start."},
    {TextId::PrefixNotDeleted, "无法删除这个游戏的 Wine 前缀。",
     "The game's Wine prefix could not be deleted."},
    {TextId::RunnerNotExecutable, "这个 Wine 无法运行（不是可执行的程序）。",
     "This Wine cannot be run (it is not an executable program)."},
    {TextId::RunnerNeedsUmu, "Proton 需要 umu-run，但没有找到它。",
     "Proton needs umu-run, which was not found."},
    {TextId::LaunchSwitchMissing, "启动设置里打开的程序没有安装：",
     "A program the launch options switch on is not installed: "},
    {TextId::LaunchBadGamescopeSize, "gamescope 的宽和高应为 1 到 16384 之间的整数。",
     "gamescope's width and height must be whole numbers from 1 to 16384."},
    {TextId::LaunchNoHookCommand, "找不到启动前或结束后要运行的命令，请在“启动设置”中修改。",
     "The command to run before or after the game cannot be found. Please change it in \"Options\"."},
    {TextId::LaunchBeforeFailed, "启动前的命令失败了，游戏没有启动：",
     "The command before the game failed; the game was not started: "},
    {TextId::LaunchPrefixInsidePrefix, "这个 Wine 前缀位于另一个前缀之中，请在“启动设置”中另选一个文件夹。",
     "This Wine prefix lies inside another prefix. Please choose another folder in \"Options\"."},
    {TextId::LaunchPrefixNotWritable, "这个 Wine 前缀所在的位置不能写入，请在“启动设置”中另选一个文件夹。",
     "The Wine prefix's folder cannot be written to. Please choose another folder in \"Options\"."},
    {TextId::LaunchPrefixDiskFull, "Wine 前缀所在的磁盘空间不足，请腾出空间或在“启动设置”中另选一个文件夹。",
     "The disk of the Wine prefix is full. Please free some room or choose another folder in \"Options\"."},
    {TextId::PickFolderTitle, "选择游戏所在的文件夹", "Choose the folder your games are in"},
    {TextId::PickFolderButton, "选择(_S)", "_Select"},
    {TextId::StartNeeds32BitWine,
     "这是32位Windows程序，需要32位Wine。请在终端中运行：\nsudo dpkg --add-architecture i386 && sudo apt-get "
     "update && "
     "sudo apt-get install wine32:i386",
     "This is a 32-bit Windows program and needs 32-bit Wine. Run in a terminal:\nsudo dpkg "
     "--add-architecture i386 "
     "&& sudo apt-get update && sudo apt-get install wine32:i386"},
    {TextId::StartWineFolderOrLocale,
     "Wine无法在游戏所在的文件夹或当前的语言设置下启动游戏，请把游戏移到其他文件夹，或使用UTF-8语言设置。",
     "Wine cannot start the game in its folder or with the current language settings. Move the game to "
     "another "
     "folder, or use a UTF-8 locale."},
    {TextId::StartMissingDll, "游戏缺少运行所需的DLL文件，请重新安装游戏或它需要的运行库。",
     "A DLL the game needs is missing. Reinstall the game or the runtime it needs."},
    {TextId::StartExecFormat, "程序格式无法识别，它不是这台电脑可以运行的程序。",
     "The program's format is not recognised: this computer cannot run it."},
    {TextId::StartMissingFile, "游戏需要的文件不存在，请检查游戏是否完整。",
     "A file the game needs does not exist. Please check that the game is complete."},
    {TextId::StartFailedOutput, "游戏启动失败。", "The game failed to start."},
    {TextId::StartFailedNoOutput, "游戏没有留下任何输出。", "The game left no output."},
    {TextId::GameLogUnwritable, "无法写入游戏日志，游戏照常启动，但不会记录它的输出。",
     "The game's log cannot be written. The game starts as usual, but its output is not kept."},
    {TextId::TrayStopGame, "停止游戏", "Stop game"},
    {TextId::NoBrowser, "没有找到可以打开网页的浏览器，请安装浏览器后再试。",
     "No web browser was found to open the page. Please install one and try again."},
};

// Proves at build time what UiText relies on: entry number i is the text of the id with value i.
constexpr bool TableInIdOrder() {
  // Count comes last in the enum, so its value is the number of ids. The loop alone would miss a
  // forgotten last line, since the entries before it still match their positions.
  if (std::size(kUiTexts) != static_cast<size_t>(TextId::Count)) return false;
  // If the lines of TrayHideWindow (1) and TrayShowWindow (2) were swapped, i = 1 would meet the
  // id 2 and the result would be false.
  for (size_t i = 0; i < std::size(kUiTexts); ++i)
    if (static_cast<size_t>(kUiTexts[i].id) != i) return false;
  return true;
}
static_assert(TableInIdOrder(), "kUiTexts needs one line per TextId, in the enum's order");

// Has a usable value from the start, so UiText works before a language is chosen. ApplyUiLanguage
// and SetUiLanguage write it.
UiLanguage g_language = UiLanguage::Chinese;
// Set by the first ApplyUiLanguage and never cleared. SetUiLanguage leaves it alone.
bool g_applied = false;

// "zh_CN.UTF-8@mod" -> "zh_CN"; "zh" -> "zh".
std::string WithoutCodeset(const std::string& name) { return name.substr(0, name.find_first_of(".@")); }
// "zh_CN.UTF-8" -> "zh", "C.UTF-8" -> "C". With no separator find_first_of gives npos and substr
// keeps the whole name. Letter case is kept, so "ZH" does not match "zh".
std::string LanguagePart(const std::string& name) { return name.substr(0, name.find_first_of("_.@")); }

// Compares whole names: "C.UTF-8" is not a C locale here, because gettext does read LANGUAGE under
// it. An empty name counts as one, since with no variable set the locale is "C".
bool IsCLocale(const std::string& name) { return name.empty() || name == "C" || name == "POSIX"; }

// The gettext value for a language we speak, from the entry that chose it.
std::string GettextValue(UiLanguage language, const std::string& entry) {
  // Only an entry of that language names the variant (zh_TW, en_GB).
  const std::string own = WithoutCodeset(entry);
  // The codeset and modifier are already cut off, so an underscore here means that a territory
  // follows the language.
  const bool variant = own.find('_') != std::string::npos;
  // "zh_TW.UTF-8" gives "zh_TW", while a bare "zh" gives "zh_CN".
  if (language == UiLanguage::Chinese) return variant && LanguagePart(own) == "zh" ? own : "zh_CN";
  // "en_GB.UTF-8" gives "en_GB:en", a list, so that gettext falls back to plain English where it
  // has no British catalogue. "de_DE.UTF-8" also arrives here with English chosen; its language
  // part is not "en", so the value is "en" and the German name is dropped.
  return variant && LanguagePart(own) == "en" ? own + ":en" : "en";
}

}  // namespace

// Uses the id directly as an index, which the static_assert above makes valid.
const char* UiText(TextId id, UiLanguage language) {
  const size_t i = static_cast<size_t>(id);
  // TextId::Count, or a number cast to TextId from outside the enum, gives an empty text instead
  // of a read past the table. The result is never null.
  if (i >= std::size(kUiTexts)) return "";
  return language == UiLanguage::English ? kUiTexts[i].en : kUiTexts[i].zh;
}

// A pointer fetched earlier keeps its old wording when the language changes; call again to get the
// new one.
const char* UiText(TextId id) { return UiText(id, g_language); }

// Takes its variables through `env` and touches no global state, so it can be tried with made-up
// environments. LANGUAGE is considered first, but only when the locale allows it, which is why the
// locale is worked out before it.
UiLanguageChoice ChooseUiLanguage(const std::function<const char*(const char*)>& env) {
  // Turns null into an empty string, so an unset variable and an empty one are treated alike
  // below.
  auto value = [&](const char* name) {
    const char* v = env(name);
    return std::string(v ? v : "");
  };
  // The messages locale, as setlocale(LC_MESSAGES, "") reads it.
  std::string locale, localeFrom;
  // The first variable that is not empty decides, even if it says "C": LC_ALL=C with
  // LANG=en_US.UTF-8 gives Chinese, with the reason "LC_ALL=C". If none is set, locale and
  // localeFrom both stay empty.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = value(name);
    if (!locale.empty()) {
      localeFrom = name;
      break;
    }
  }
  // LANGUAGE is a list of preferences; gettext ignores it in the "C" locale.
  const std::string languages = value("LANGUAGE");
  if (!IsCLocale(locale) && !languages.empty()) {
    // Tells a list of unknown languages from a list without entries. LANGUAGE=":" leaves this
    // false, and the locale decides.
    bool any = false;
    // The lambda copies the parts into strings before g_auto frees the split array. The vector it
    // returns lives until the loop ends. Empty parts, as in "de::en", are left out.
    for (const std::string& entry : [&] {
           std::vector<std::string> parts;
           g_auto(GStrv) split = g_strsplit(languages.c_str(), ":", -1);
           for (gchar** p = split; *p; ++p)
             if (**p) parts.push_back(*p);
           return parts;
         }()) {
      any = true;
      const std::string lang = LanguagePart(entry);
      // Entries in other languages are passed over, not taken as English at once: "de:zh_TW:en"
      // skips "de" and chooses Chinese with the gettext value "zh_TW".
      if (lang == "zh" || lang == "en") {
        const UiLanguage chosen = lang == "zh" ? UiLanguage::Chinese : UiLanguage::English;
        return {chosen, GettextValue(chosen, entry), "LANGUAGE=" + languages};
      }
    }
    // Only languages we have no texts in: not a reader of Chinese.
    if (any) return {UiLanguage::English, "en", "LANGUAGE=" + languages};
  }
  const std::string lang = LanguagePart(locale);
  // The language part is tested as well because IsCLocale does not match "C.UTF-8". Without a
  // usable LANGUAGE that locale names no language either, so it gets the Chinese default rather
  // than English.
  if (IsCLocale(locale) || lang == "C" || lang == "POSIX")
    return {UiLanguage::Chinese, "zh_CN", localeFrom.empty() ? "no locale set" : localeFrom + "=" + locale};
  // Here the locale names a real language: "zh_TW.UTF-8" gives Chinese, and "fr_FR.UTF-8" gives
  // English.
  const UiLanguage chosen = lang == "zh" ? UiLanguage::Chinese : UiLanguage::English;
  return {chosen, GettextValue(chosen, locale), localeFrom + "=" + locale};
}

// Only the first call does the work. Later calls return the current language, which SetUiLanguage
// may have changed since.
UiLanguage ApplyUiLanguage() {
  if (g_applied) return g_language;
  // A second run would read the LANGUAGE set below instead of the user's own.
  g_applied = true;
  // Must come before SetOwnVariable, which replaces the value this reads.
  const UiLanguageChoice choice = ChooseUiLanguage([](const char* name) { return g_getenv(name); });
  g_language = choice.language;
  // What we start gets the user's own LANGUAGE back.
  SetOwnVariable("LANGUAGE", choice.gettextLanguage.c_str());
  // gettext reads no LANGUAGE in the "C" locale (also when the locale asked
  // for is not installed); C.UTF-8 is always there and reads it.
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  // The call above with nullptr only asks for the current locale. Just the messages category is
  // switched, so number and date formats keep their locale, and a locale such as "en_US.UTF-8" is
  // left as it is.
  if (messages && IsCLocale(messages)) std::setlocale(LC_MESSAGES, "C.UTF-8");
  // GLib's default log writer hides info messages unless G_MESSAGES_DEBUG names the domain or
  // "all".
  g_info("texts in %s (%s; GTK LANGUAGE=%s)", g_language == UiLanguage::English ? "English" : "Chinese",
         choice.reason.c_str(), choice.gettextLanguage.c_str());
  return g_language;
}

// Chinese until ApplyUiLanguage or SetUiLanguage has run.
UiLanguage CurrentUiLanguage() { return g_language; }

// Changes only the texts of this table: LANGUAGE and the locale stay as they were. A first
// ApplyUiLanguage after this call overwrites the language set here.
void SetUiLanguage(UiLanguage language) { g_language = language; }

}  // namespace common

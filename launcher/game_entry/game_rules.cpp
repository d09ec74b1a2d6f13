/*
 * Decides from a path's name and from what stat says whether it is accepted as a game, and builds
 * the matching file-chooser filters. Picked and dropped paths share their checks and differ only
 * in how strictly the Windows program name is matched.
 */
#include "launcher/game_entry/game_rules.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "platform/text.h"
#include "product/ui_text.h"

namespace game_entry {
namespace {

using platform::AsciiLower;

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

bool ContainsExeName(const std::string& path) { return AsciiLower(path).find(".exe") != std::string::npos; }

bool EndsInExe(const std::string& path) { return EndsWith(AsciiLower(path), "exe"); }

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  // The regular-file test is needed because folders usually carry execute permission too, where it
  // means search.
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

bool IsDesktopEntryPath(const std::string& path) {
  // The name itself must be more than the extension: "/x/.desktop" is no entry.
  const std::string lower = AsciiLower(path);
  // The length test protects the index. In "/x/.desktop", 11 characters long, the character at
  // index 2 is the slash before the extension, so it is refused.
  return EndsWith(lower, ".desktop") && lower.size() > 8 && lower[lower.size() - 9] != '/';
}

bool IsOtherThanAFile(const std::string& path) {
  struct stat st {};
  // A failed stat gives false, which lets a path that does not exist go on to the name rules.
  return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool IsPickedGame(const std::string& path) {
  // Must come before the name rules, or a folder called "x.exe" would pass as a program.
  if (IsOtherThanAFile(path)) return false;
  return ContainsExeName(path) || IsDesktopEntryPath(path) || IsExecutableFile(path);
}

bool IsDroppedGame(const std::string& path) {
  if (IsOtherThanAFile(path)) return false;
  // Stricter than for a picked path: "game.exe.bak" passes there by name, but here only if it is
  // executable.
  return EndsInExe(path) || IsDesktopEntryPath(path) || IsExecutableFile(path);
}

std::string CaseInsensitiveGlob(const std::string& glob) {
  std::string out;
  // unsigned char matters: passing a negative char to isalpha is undefined, and UTF-8 bytes above
  // 0x7f may be negative as plain char.
  for (unsigned char c : glob) {
    if (std::isalpha(c)) {
      out += '[';
      out += static_cast<char>(std::tolower(c));
      out += static_cast<char>(std::toupper(c));
      out += ']';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

FileFilterSpec GameFileFilter() {
  // Letters in the globs become pairs, so "*.exe" turns into "*.[eE][xX][eE]".
  return {common::UiText(common::TextId::FilterGames),
          {CaseInsensitiveGlob("*.exe"), CaseInsensitiveGlob("*.desktop")},
          {"application/x-ms-dos-executable", "application/x-msdownload", "application/x-executable",
           "application/x-pie-executable", "application/x-sharedlib", "application/x-shellscript",
           "application/vnd.appimage", "application/x-desktop"}};
}

FileFilterSpec AllFilesFilter() { return {common::UiText(common::TextId::FilterAllFiles), {"*"}, {}}; }

FileFilterSpec PictureFileFilter() {
  return {common::UiText(common::TextId::FilterPictures),
          {CaseInsensitiveGlob("*.png"), CaseInsensitiveGlob("*.jpg"), CaseInsensitiveGlob("*.ico")},
          {}};
}

}  // namespace game_entry

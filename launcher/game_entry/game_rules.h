#pragma once
// What the launcher accepts as a game. Windows programs run through Wine and
// are recognised by name; native programs by what the file is.
#include <string>
#include <vector>

namespace game_entry {

// A picked path (file chooser): ".exe" anywhere in it, any letter case; an
// executable regular file (ELF, script, AppImage); or a desktop entry. Never
// a folder, FIFO, socket or device, whatever its name ("x.exe/" is no
// program); a path that does not exist (yet) goes by its name.
bool IsPickedGame(const std::string& path);

// A dropped file's path: its last three characters are "exe" in any letter
// case; an executable regular file; or a desktop entry. The same exceptions.
bool IsDroppedGame(const std::string& path);

// The rules the two above are made of.
bool ContainsExeName(const std::string& path);     // ".exe" anywhere, any case
bool EndsInExe(const std::string& path);           // last three chars "exe", any case
bool IsExecutableFile(const std::string& path);    // regular file we may execute
bool IsDesktopEntryPath(const std::string& path);  // name ends in ".desktop"
bool IsOtherThanAFile(const std::string& path);    // exists, and is no regular file

// A file-chooser filter: its label, glob patterns and MIME types (any match).
struct FileFilterSpec {
  std::string name;
  std::vector<std::string> patterns;
  std::vector<std::string> mimeTypes;
};

// "游戏程序": Windows programs, native programs and scripts, desktop entries.
// A chooser that supports a custom filter should use IsPickedGame instead of
// the MIME list, which only approximates "has execute permission".
FileFilterSpec GameFileFilter();
// "全部文件(*.*)".
FileFilterSpec AllFilesFilter();
// "图片文件(*.PNG;*.JPG;*.ico)", matching without regard to case.
FileFilterSpec PictureFileFilter();

// "*.png" -> "*.[pP][nN][gG]": a glob that ignores ASCII letter case.
std::string CaseInsensitiveGlob(const std::string& glob);

}  // namespace game_entry

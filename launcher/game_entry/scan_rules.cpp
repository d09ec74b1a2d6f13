/*
 * Sorts one file or folder name at a time for a folder scan, using constant word tables and what
 * the file itself holds. ClassifyScannedFile starts with the path alone, so a name that gives the
 * file away ends the matter before its headers are read. What is left is judged by its detected
 * kind and, for a Windows program, by its version strings. The word functions return the table
 * word that matched, which becomes the tail of the skip reason, or an empty string to let the file
 * pass. No state is kept between calls.
 */
#include "launcher/game_entry/scan_rules.h"

#include <array>

#include "launcher/game_entry/byte_source.h"
#include "launcher/game_entry/entry_name.h"
#include "launcher/game_entry/executable_kind.h"
#include "launcher/game_entry/game_rules.h"
#include "platform/text.h"

namespace game_entry {
namespace {

using platform::AsciiLower;

// Contains looks for the word anywhere in the lowercased name, extension included; Whole compares
// it with the stem alone.
enum class Match { Contains, Whole };

struct NameWord {
  const char* word;
  Match match;
};

// Words of file names that are no game. Matched in the name without its
// extension; "Whole" words only when they are the whole name (a game may
// well be called "Patch Quest", but "patch.exe" is the patcher).
constexpr std::array kSkippedNameWords{
    NameWord{"setup", Match::Contains},       NameWord{"install", Match::Contains},
    NameWord{"unins", Match::Contains},       NameWord{"uninst", Match::Contains},
    NameWord{"vcredist", Match::Contains},    NameWord{"vc_redist", Match::Contains},
    NameWord{"redist", Match::Contains},      NameWord{"dxsetup", Match::Contains},
    NameWord{"dxwebsetup", Match::Contains},  NameWord{"directx", Match::Contains},
    NameWord{"dotnet", Match::Contains},      NameWord{"ndp4", Match::Contains},
    NameWord{"physx", Match::Contains},       NameWord{"oalinst", Match::Contains},
    NameWord{"prereq", Match::Contains},      NameWord{"crashreport", Match::Contains},
    NameWord{"crashpad", Match::Contains},    NameWord{"crashhandler", Match::Contains},
    NameWord{"crashsender", Match::Contains}, NameWord{"bugreport", Match::Contains},
    NameWord{"errorreport", Match::Contains}, NameWord{"helper", Match::Contains},
    NameWord{"subprocess", Match::Contains},  NameWord{"updater", Match::Contains},
    NameWord{"autoupdate", Match::Contains},  NameWord{"update", Match::Whole},
    NameWord{"patch", Match::Whole},          NameWord{"patcher", Match::Contains},
    NameWord{"安装", Match::Contains},        NameWord{"卸载", Match::Contains},
};

// Words of the version strings; these are sentences ("Game Setup", "Microsoft
// Visual C++ 2015 Redistributable"), so plain containment.
constexpr std::array kSkippedVersionWords{
    "installer",     "install",      "uninstall",    "setup",        "redistributable",
    "redist",        "bootstrapper", "prerequisite", "crash report", "crashreport",
    "crash handler", "updater",      "安装",         "卸载",
};

// Folder names (ASCII letter case ignored) no scan enters.
constexpr std::array kSkippedFolders{
    "_commonredist", "__installer", "redist",       "redistributables", "directx",
    "vcredist",      "dotnet",      "node_modules", "__pycache__",      "dosdevices",
};

// Cuts at the last dot only, so "game.v2.exe" gives "game.v2". A name whose last dot is its first
// character is kept whole, as cutting it would leave nothing to compare.
std::string_view Stem(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// The result points into `path`, so it must not outlive the string behind it.
std::string_view BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The name must be longer than the suffix: a file called just ".exe" does not count. Both
// arguments have to be in lower case already.
bool EndsWithLower(const std::string& lower, std::string_view suffix) {
  return lower.size() > suffix.size() &&
         lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "#!" first: a script its interpreter line runs.
bool IsScript(const ByteSource& file) {
  char start[2] = {};
  return file.ReadAt(0, start, sizeof start) && start[0] == '#' && start[1] == '!';
}

}  // namespace

// The first hit in table order is returned, not the longest or best one: "Uninstall.exe" gives
// "install", because that word stands before "unins". With Whole words, "patch.exe" has the stem
// "patch" and is hit, while "Patch Quest.exe" has "patch quest" and passes. Reordering the table
// changes the reported reason, not whether a name is skipped.
std::string SkippedNameWord(std::string_view name) {
  const std::string lower = AsciiLower(std::string(name));
  const std::string stem = AsciiLower(std::string(Stem(name)));
  for (const NameWord& w : kSkippedNameWords) {
    const bool hit = w.match == Match::Whole ? stem == w.word : lower.find(w.word) != std::string::npos;
    if (hit) return w.word;
  }
  return {};
}

// Goes field by field and, within a field, in table order, so a word in the description is
// reported before one in the product name. "Game Installer" gives "installer", which stands before
// "install" in the table.
std::string SkippedVersionWord(const PeVersionInfo& info) {
  for (const std::string* text :
       {&info.fileDescription, &info.productName, &info.originalFilename, &info.internalName}) {
    const std::string lower = AsciiLower(*text);
    for (const char* word : kSkippedVersionWords)
      if (lower.find(word) != std::string::npos) return word;
  }
  return {};
}

// The parent's name counts only for "windows": a folder of that name elsewhere is entered. An
// empty name is refused like a hidden one, which also keeps front() from being called on an empty
// string.
bool IsSkippedFolderName(std::string_view name, std::string_view parentName) {
  if (name.empty() || name.front() == '.') return true;
  const std::string lower = AsciiLower(std::string(name));
  for (const char* folder : kSkippedFolders)
    if (lower == folder) return true;
  // A Wine prefix's drive_c/windows holds Wine's own programs.
  return lower == "windows" && AsciiLower(std::string(parentName)) == "drive_c";
}

ScanVerdict ClassifyScannedFile(const std::string& path, FilePlace place) {
  ScanVerdict verdict;
  const std::string_view name = BaseName(path);
  const std::string lower = AsciiLower(std::string(name));
  const bool exeName = EndsWithLower(lower, ".exe");
  const bool desktop = IsDesktopEntryPath(path);
  if (desktop) {
    // The entry is read before any word test because its own name is tested too, and an entry
    // without a usable name has nothing to show.
    verdict.ownName = GameOwnName(path);
    if (verdict.ownName.empty()) return {FoundKind::None, "", "desktop:invalid"};
  } else if (!exeName && !IsExecutableFile(path)) {
    return verdict;  // neither a Windows program's name nor executable: not looked at
  }

  if (std::string word = SkippedNameWord(name); !word.empty()) return {FoundKind::None, "", "name:" + word};
  // A desktop entry is settled here, by its file name and its displayed name; the detection of
  // programs below is not for it.
  if (desktop) {
    if (std::string word = SkippedNameWord(verdict.ownName); !word.empty())
      return {FoundKind::None, "", "name:" + word};
    verdict.kind = FoundKind::DesktopEntry;
    return verdict;
  }

  std::optional<FileSource> file = FileSource::Open(path);
  if (!file) return {FoundKind::None, "", "unreadable"};
  const ExecutableKind kind = DetectExecutableKind(*file);
  // Name and content must agree: a file called ".exe" that is no Windows program falls through to
  // the other branches. A program without version information is still offered, since only a word
  // found in it refuses.
  if (exeName && kind == ExecutableKind::WindowsProgram) {
    if (std::optional<PeVersionInfo> info = ReadPeVersionInfo(*file))
      if (std::string word = SkippedVersionWord(*info); !word.empty())
        return {FoundKind::None, "", "version:" + word};
    verdict.kind = FoundKind::WindowsProgram;
  } else if (kind == ExecutableKind::ElfProgram && IsExecutableFile(path)) {
    verdict.kind = FoundKind::NativeProgram;
  } else if (place == FilePlace::GameFolderTop && IsScript(*file) && IsExecutableFile(path)) {
    verdict.kind = FoundKind::LauncherScript;
    // "start.sh" names no game: its folder does.
    verdict.ownName = std::string(BaseName(path.substr(0, path.rfind('/'))));
  } else {
    verdict.skipReason = "kind";
  }
  return verdict;
}

}  // namespace game_entry

#pragma once
// What a folder scan offers as a game: Windows programs (a PE program named
// ".exe"), Linux programs (an ELF program with the execute bit), desktop
// entries of applications and, at the top of a game's folder only, launcher
// scripts (an executable file starting with "#!", such as start.sh: deeper
// down they are the game's tools); never installers, uninstallers, redistributables,
// crash reporters or updaters, told by the file's name (a table of words)
// and, for Windows programs, by the version information they carry.
//
//   game_entry::ScanVerdict v = game_entry::ClassifyScannedFile("/games/x/Setup.exe");
//   // v.kind == FoundKind::None, v.skipReason == "name:setup"
#include <string>
#include <string_view>

#include "launcher/game_entry/pe_version_info.h"

namespace game_entry {

enum class FoundKind { None, WindowsProgram, NativeProgram, DesktopEntry, LauncherScript };

// Where a file lies: a launcher script is offered at the top of a game's
// folder (the picked folder, or a folder right inside it) and nowhere else.
enum class FilePlace { GameFolderTop, Deeper };

struct ScanVerdict {
  FoundKind kind = FoundKind::None;
  std::string ownName;     // a desktop entry's Name=, a launcher script's folder name, else ""
  std::string skipReason;  // why a program was left out: "name:<word>", "version:<word>", ...
};

// The table word a file's or entry's name holds ("setup", "unins", ...), in
// any ASCII letter case; "" when the name says nothing against it.
std::string SkippedNameWord(std::string_view name);

// The word of the version strings (description, product, original file
// name, internal name) that marks an installer, uninstaller, redistributable
// or helper; "" for a program that looks like a game.
std::string SkippedVersionWord(const PeVersionInfo& info);

// Folders a scan never enters: hidden ones, a Wine prefix's own Windows
// folder and drive links, the redistributables folders games ship.
bool IsSkippedFolderName(std::string_view name, std::string_view parentName);

// Decides one regular file of a scan (reads its headers, its version
// information or, for a desktop entry, the entry).
ScanVerdict ClassifyScannedFile(const std::string& path, FilePlace place = FilePlace::Deeper);

}  // namespace game_entry

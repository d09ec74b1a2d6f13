/*
 * Checks the rules by which a folder scan tells games from installers, helpers, libraries and
 * other files. The first tests feed names, version strings and folder names straight to the word
 * rules, where the result is the word that caused the refusal, or an empty string for a game. The
 * later ones write small PE, ELF, script and desktop files to a temporary folder and classify
 * them, so that name, content, file mode and place act together. Elf64 and Dll build or alter the
 * binary content those tests need.
 */
#include "launcher/game_entry/scan_rules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "launcher/game_entry/byte_source.h"
#include "launcher/game_entry/executable_kind.h"
#include "tests/game_entry/pe_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using game_entry::FoundKind;
using namespace pe_builder;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(ScanRulesTest, NamesOfInstallersAndHelpersAreSkipped) {
  struct Case {
    // The rows with mixed case, such as DXSETUP.exe, show that letter case does not matter.
    const char* name;
    const char* word;  // "" = a game's name
  } cases[] = {
      {"Setup.exe", "setup"},
      {"unins000.exe", "unins"},
      {"Uninstall Star Quest.desktop", "install"},
      {"vcredist_x64.exe", "vcredist"},
      {"VC_redist.x64.exe", "vc_redist"},
      {"DXSETUP.exe", "setup"},
      {"dotNetFx40_Full_setup.exe", "setup"},
      {"NDP472-KB4054530-x86-x64-AllOS-ENU.exe", "ndp4"},
      {"UnityCrashHandler64.exe", "crashhandler"},
      {"CrashReportClient.exe", "crashreport"},
      {"CefSharp.BrowserSubprocess.exe", "subprocess"},
      {"EpicHelper.exe", "helper"},
      {"GameUpdater.exe", "updater"},
      {"update.exe", "update"},
      {"patch.exe", "patch"},
      {"星际远征安装程序.exe", "安装"},
      {"卸载.exe", "卸载"},
      {"StarQuest.exe", ""},
      {"UpdateHero.exe", ""},
      {"Patch Quest.exe", ""},
      {"星际远征.exe", ""},
      {"game", ""},
  };
  // The exact word is compared, not just the refusal, so the order of the rules shows: Uninstall
  // holds both unins and install, and install is reported. Update and patch refuse update.exe and
  // patch.exe but not UpdateHero.exe or Patch Quest.exe, so finding either word somewhere in a
  // name is not enough.
  for (const Case& c : cases) EXPECT_EQ(game_entry::SkippedNameWord(c.name), c.word) << c.name;
}

TEST(ScanRulesTest, VersionStringsOfInstallersAreSkipped) {
  struct Case {
    const char* what;
    // Filled by position: description, product, original name, internal name, company. The company
    // is left out of the decision, so "Setup Soft Ltd" does not turn a game into an installer.
    game_entry::PeVersionInfo info;
    const char* word;
  } cases[] = {
      {"setup description", {"Star Quest Setup", "Star Quest", "", "", ""}, "setup"},
      {"redistributable product",
       {"", "Microsoft Visual C++ 2015 Redistributable (x64)", "", "", ""},
       "redistributable"},
      {"installer original name", {"", "", "InstallShield.exe", "", ""}, "install"},
      {"uninstaller internal name", {"", "", "", "Uninstaller", ""}, "installer"},
      {"Chinese installer", {"星际远征安装程序", "", "", "", ""}, "安装"},
      {"a game", {"Star Quest", "Star Quest", "starquest.exe", "starquest", "Tavoro"}, ""},
      {"the company does not count", {"Star Quest", "", "", "", "Setup Soft Ltd"}, ""},
      {"nothing", {}, ""},
  };
  // Uninstaller gives "installer" here, though it also contains install: the longer word is the
  // one reported.
  for (const Case& c : cases) EXPECT_EQ(game_entry::SkippedVersionWord(c.info), c.word) << c.what;
}

TEST(ScanRulesTest, FoldersAScanLeavesOut) {
  struct Case {
    const char* name;
    // The parent decides for some names: windows is skipped inside drive_c, in either letter case,
    // but kept inside a game's folder.
    const char* parent;
    bool skipped;
  } cases[] = {
      {".cache", "me", true},
      {".wine", "me", true},
      {"_CommonRedist", "Star Quest", true},
      {"Redist", "Star Quest", true},
      {"__Installer", "Star Quest", true},
      {"dosdevices", ".wine", true},
      {"windows", "drive_c", true},
      {"Windows", "DRIVE_C", true},
      {"windows", "Star Quest", false},
      {"Star Quest", "Games", false},
      {"bin", "Star Quest", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(game_entry::IsSkippedFolderName(c.name, c.parent), c.skipped) << c.name;
}

// A minimal ELF header: 64-bit little-endian of `type` with one program
// header of `segment` type (3 is PT_INTERP).
std::string Elf64(uint16_t type, uint32_t segment) {
  // The literal is split after \x7f because E is a hex digit and would be read as part of the
  // escape. The next bytes mark the file as 64-bit and little-endian.
  std::string elf(
      "\x7f"
      "ELF\x02\x01\x01",
      7);
  // Pads the identification to its fixed 16 bytes. Everything after this is appended, so the order
  // of the calls is the layout of the header.
  elf.resize(16, '\0');
  PutLe16(elf, type);
  PutLe16(elf, 0x3e);
  PutLe32(elf, 1);
  elf.append(8, '\0');  // entry
  // The offset is a 64-bit field, written as its low half and then its high half.
  PutLe32(elf, 64);     // program headers at 64
  PutLe32(elf, 0);
  elf.append(8, '\0');  // section headers
  PutLe32(elf, 0);      // flags
  PutLe16(elf, 64);     // header size
  PutLe16(elf, 56);     // program header size
  PutLe16(elf, 1);      // one program header
  // The fields above end at byte 58. Zeros fill the rest, so that the program header starts at 64,
  // the offset given above.
  elf.resize(64, '\0');
  PutLe32(elf, segment);
  // One program header of 56 bytes, 120 bytes in all. Only its type is set, since the other fields
  // stay zero.
  elf.resize(64 + 56, '\0');
  return elf;
}

std::string Dll(std::string pe) {
  // The flag is 0x2000 in a little-endian 16-bit field, so it is bit 0x20 of the second byte. The
  // offset holds for a PE signature at 0x40: the field starts 22 bytes later, at 0x56. A change to
  // the layout that BuildPe writes would break it.
  pe[0x57] = static_cast<char>(pe[0x57] | 0x20);  // IMAGE_FILE_DLL in the characteristics
  return pe;
}

TEST(ScanRulesTest, ClassifiesTheFilesOfAFolder) {
  TempDir dir;
  const std::string game = VersionInfo({{VersionString(u"FileDescription", u"Star Quest")}});
  const std::string setup = VersionInfo({{VersionString(u"FileDescription", u"Star Quest Setup")}});
  // A reason names the rule and, for names and version strings, the word. setup.exe carries a
  // game's version data and is still refused, so a good version does not rescue a bad name.
  // game-native and libengine.so share the type 3 and differ only in the segment: PT_INTERP makes
  // the first a program. not-executable has the content of game-native but no execute bit, and is
  // passed over without a reason, while Windows programs are accepted with mode 0644.
  struct Case {
    const char* name;
    std::string content;
    mode_t mode;
    FoundKind kind;
    const char* reason;
  } cases[] = {
      {"StarQuest.exe", BuildPe({{kRtVersion, 1, game}}), 0644, FoundKind::WindowsProgram, ""},
      {"NoVersion.EXE", BuildPe({{kRtRcData, 1, "x"}}), 0644, FoundKind::WindowsProgram, ""},
      {"starquest2.exe", BuildPe({{kRtVersion, 1, setup}}), 0644, FoundKind::None, "version:setup"},
      {"setup.exe", BuildPe({{kRtVersion, 1, game}}), 0644, FoundKind::None, "name:setup"},
      {"engine.exe", Dll(BuildPe({{kRtRcData, 1, "x"}})), 0644, FoundKind::None, "kind"},
      {"readme.exe", "not a program", 0644, FoundKind::None, "kind"},
      {"game-native", Elf64(3, 3), 0755, FoundKind::NativeProgram, ""},
      {"game-static", Elf64(2, 1), 0755, FoundKind::NativeProgram, ""},
      {"libengine.so", Elf64(3, 1), 0755, FoundKind::None, "kind"},
      {"not-executable", Elf64(3, 3), 0644, FoundKind::None, ""},
      {"start.sh", "#!/bin/sh\nexit 0\n", 0755, FoundKind::None, "kind"},
      {"star.desktop", "[Desktop Entry]\nType=Application\nName=Star Quest\nExec=true\n", 0644,
       FoundKind::DesktopEntry, ""},
      {"remove.desktop", "[Desktop Entry]\nType=Application\nName=Uninstall Star Quest\nExec=true\n", 0644,
       FoundKind::None, "name:install"},
      {"broken.desktop", "no entry here\n", 0644, FoundKind::None, "desktop:invalid"},
  };
  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    WriteFile(path, c.content);
    // The mode is set explicitly after writing, because for ELF files and scripts the execute bit
    // is part of what is tested.
    chmod(path.c_str(), c.mode);
    // No place is given here, and start.sh is refused with "kind". The next test accepts such a
    // script when it is told that the file is at the top of a game's folder.
    const game_entry::ScanVerdict verdict = game_entry::ClassifyScannedFile(path);
    EXPECT_EQ(verdict.kind, c.kind) << c.name;
    EXPECT_EQ(verdict.skipReason, c.reason) << c.name;
  }
  // The title comes from the entry's Name line, not from the file name star.
  EXPECT_EQ(game_entry::ClassifyScannedFile(dir / "star.desktop").ownName, "Star Quest");
}

// A launcher script (start.sh) is a game at the top of a game's folder only;
// deeper down scripts are the game's tools. Each refused row differs from
// the first in one thing.
TEST(ScanRulesTest, LauncherScriptsAtTheTopOfAGameFolder) {
  TempDir dir;
  using game_entry::FilePlace;
  // space.sh shows that #! has to be the very first bytes, and install.sh that the name rule still
  // applies at the top. The native program is accepted as such, not as a script.
  struct Case {
    const char* name;
    std::string content;
    mode_t mode;
    FilePlace place;
    FoundKind kind;
    const char* reason;
  } cases[] = {
      {"start.sh", "#!/bin/sh\nexec ./game\n", 0755, FilePlace::GameFolderTop, FoundKind::LauncherScript, ""},
      {"Run Game", "#!/usr/bin/env python3\n", 0700, FilePlace::GameFolderTop, FoundKind::LauncherScript, ""},
      {"tool.sh", "#!/bin/sh\nexec ./game\n", 0755, FilePlace::Deeper, FoundKind::None, "kind"},
      {"plain.sh", "#!/bin/sh\nexec ./game\n", 0644, FilePlace::GameFolderTop, FoundKind::None, ""},
      {"nohash.sh", "exec ./game\n", 0755, FilePlace::GameFolderTop, FoundKind::None, "kind"},
      {"space.sh", " #!/bin/sh\n", 0755, FilePlace::GameFolderTop, FoundKind::None, "kind"},
      {"install.sh", "#!/bin/sh\nexec ./game\n", 0755, FilePlace::GameFolderTop, FoundKind::None,
       "name:install"},
      {"native", Elf64(3, 3), 0755, FilePlace::GameFolderTop, FoundKind::NativeProgram, ""},
  };
  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    WriteFile(path, c.content);
    chmod(path.c_str(), c.mode);
    const game_entry::ScanVerdict verdict = game_entry::ClassifyScannedFile(path, c.place);
    EXPECT_EQ(verdict.kind, c.kind) << c.name;
    EXPECT_EQ(verdict.skipReason, c.reason) << c.name;
  }
  // Named for the game's folder, not "start".
  const std::string folder = dir.path().substr(dir.path().rfind('/') + 1);
  // The temporary folder itself plays the game's folder, so the last part of its path is the
  // expected title.
  EXPECT_EQ(game_entry::ClassifyScannedFile(dir / "start.sh", FilePlace::GameFolderTop).ownName, folder);
}

TEST(ScanRulesTest, ExecutableKindOfBigEndianAnd32BitElf) {
  std::string elf32(
      "\x7f"
      "ELF\x01\x01\x01",
      7);
  elf32.resize(16, '\0');
  PutLe16(elf32, 2);  // ET_EXEC
  // The fields after the type stay zero, so this program has no program headers and is recognised
  // by its type alone.
  elf32.resize(64, '\0');
  std::string bigLibrary(
      "\x7f"
      "ELF\x02\x02\x01",
      7);
  bigLibrary.resize(16, '\0');
  // The length is passed because the first byte is zero and would otherwise end the string. Read
  // in the wrong byte order, the type would be 0x0300 instead of 3, and the file would not be
  // taken for a library.
  bigLibrary += std::string("\0\x03", 2);  // ET_DYN, big-endian, no program headers
  bigLibrary.resize(64, '\0');
  // Differs from the accepted 32-bit program only in byte 4, the class, where 7 is neither 32-bit
  // nor 64-bit. The magic bytes alone must not be enough.
  std::string badClass = elf32;
  badClass[4] = 7;
  EXPECT_EQ(DetectExecutableKind(game_entry::MemorySource(elf32)), game_entry::ExecutableKind::ElfProgram);
  EXPECT_EQ(DetectExecutableKind(game_entry::MemorySource(bigLibrary)),
            game_entry::ExecutableKind::ElfLibrary);
  EXPECT_EQ(DetectExecutableKind(game_entry::MemorySource(badClass)), game_entry::ExecutableKind::Other);
}

}  // namespace

#pragma once
// The permission bits of an extracted file whose entry carries no Unix mode
// (archives packed on Windows: a DOS or NTFS host, or a mode of 0). Such a
// file keeps the mode of the file it replaces, so a release packed on
// Windows leaves the launcher executable; a new file that is a program (an
// ELF image or a "#!" script) gets the execute bits that the umask allows.
// Set-id and sticky bits are never given.
//
//   mode_t replaced = 0;  // from ZipDestination::CreateFile, 0 for a new file
//   ... write the entry, keeping its first bytes in `head` ...
//   ::fchmod(fd, ModeWithoutArchiveMode(replaced, readOnly, head, ProcessUmask()));
#include <sys/types.h>

#include <string_view>

namespace services {

// How many first bytes of a file LooksLikeProgram needs.
inline constexpr size_t kProgramHeadSize = 4;

// "\x7f" "ELF" or "#!" at the start.
bool LooksLikeProgram(std::string_view head);

// The process's umask, read without changing it; 022 when it cannot be read.
mode_t ProcessUmask();

// `replacedMode`: the mode of the file that was replaced, 0 when the file is
// new. `readOnly`: the entry's READONLY attribute (write bits cleared).
mode_t ModeWithoutArchiveMode(mode_t replacedMode, bool readOnly, std::string_view head, mode_t umask);

}  // namespace services

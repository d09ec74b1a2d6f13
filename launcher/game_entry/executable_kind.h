#pragma once
// What kind of program a file's first bytes say it is: a Windows program or
// library (MZ and a PE header), a Linux program or shared library (ELF; a
// position-independent program is told from a library by its interpreter).
// Only the headers are read.
//
//   auto source = game_entry::FileSource::Open(path);
//   if (source && DetectExecutableKind(*source) == ExecutableKind::ElfProgram) ...
#include "launcher/game_entry/byte_source.h"

namespace game_entry {

enum class ExecutableKind {
  Other,
  WindowsProgram,
  WindowsLibrary,  // the PE's DLL flag is set
  ElfProgram,      // ET_EXEC, or ET_DYN with a PT_INTERP header
  ElfLibrary,      // any other ELF (shared objects, relocatables, core files)
};

ExecutableKind DetectExecutableKind(const ByteSource& source);

}  // namespace game_entry

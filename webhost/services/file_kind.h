#pragma once
// What a file is by its first bytes, for deciding how a program starts: a
// Windows program or installer goes through Wine, an ELF file or a script
// runs as it is, anything else is a document. Names and permissions are not
// looked at (except that an installer package is also named ".msi").
//
//   switch (services::SniffFileKind(path)) {
//     case services::FileKind::kWindowsProgram: ...  // wine <path>
//     case services::FileKind::kNative: ...          // execute <path>
//   }
#include <string>

namespace services {

enum class FileKind {
  kWindowsProgram,    // "MZ", and at the offset stored at 0x3C the signature "PE\0\0"
  kWindowsInstaller,  // an OLE compound file named ".msi" (any letter case)
  kNative,            // an ELF image (AppImages included) or a "#!" script
  kOther,             // anything else, and files that cannot be read
};

FileKind SniffFileKind(const std::string& path);

}  // namespace services

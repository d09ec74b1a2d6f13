#pragma once
// What a file is by its first bytes, for deciding how a program starts: a
// Windows program or installer goes through Wine, an ELF file or a script
// runs as it is, anything else is a document. Names and permissions are not
// looked at (except that an installer package is also named ".msi").
//
//   switch (services::SniffFileKind(path)) {
//     case services::FileKind::WindowsProgram: ...  // wine <path>
//     case services::FileKind::Native: ...          // execute <path>
//   }
#include <string>

namespace services {

enum class FileKind {
  WindowsProgram,    // "MZ", and at the offset stored at 0x3C the signature "PE\0\0"
  WindowsInstaller,  // an OLE compound file named ".msi" (any letter case)
  Native,            // an ELF image (AppImages included) or a "#!" script
  Other,             // anything else, and files that cannot be read
};

FileKind SniffFileKind(const std::string& path);

}  // namespace services

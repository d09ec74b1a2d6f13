#include "webhost/services/zip_file_mode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace services {

bool LooksLikeProgram(std::string_view head) {
  return head.starts_with(
             "\x7f"
             "ELF") ||
         head.starts_with("#!");
}

mode_t ProcessUmask() {
  // umask() can only be read by setting it, which races with other threads
  // creating files; the kernel shows it in the status file instead.
  mode_t mask = 022;
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      if (std::strncmp(line, "Umask:", 6) == 0) {
        mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8)) & 0777;
        break;
      }
    }
    std::fclose(status);
  }
  return mask;
}

mode_t ModeWithoutArchiveMode(mode_t replacedMode, bool readOnly, std::string_view head, mode_t umask) {
  mode_t mode = replacedMode & 0777;
  if (mode == 0) {
    mode = 0666 & ~umask;
    if (LooksLikeProgram(head)) mode |= 0111 & ~umask;
  }
  if (readOnly) mode &= ~0222;
  return mode;
}

}  // namespace services

/*
 * Builds, writes and removes the desktop file that starts a program at log-in. Writing creates the
 * folders, escapes the program path in two passes and hands the text to WriteFileAtomically.
 * Writing and removing both get the file's path from AutostartEntryPath, so an entry is removed by
 * the name it was written under.
 */
#include "platform/autostart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/atomic_file.h"
#include "platform/text.h"

namespace platform {

std::string AutostartEntryPath(const std::string& name) {
  return UserConfigFolder() + "/autostart/" + name + ".desktop";
}

std::string QuoteDesktopExecArgument(const std::string& arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // The string-value escape rule is applied on top of the quoting rule.
  std::string out;
  // A dollar sign leaves the first pass as \$ and this one as \\$; a single backslash ends up as
  // four.
  for (char c : quoted) {
    if (c == '\\') out += "\\\\";
    else if (c == '%') out += "%%";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

bool WriteAutostartEntry(const std::string& name, const std::string& programPath) {
  // mkdir makes one level at a time, so the parent comes first. Its result is ignored because the
  // folders usually exist.
  const std::string config = UserConfigFolder();
  ::mkdir(config.c_str(), 0700);
  const std::string folder = config + "/autostart";
  ::mkdir(folder.c_str(), 0755);
  std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=" +
      name +
      "\n"
      "Exec=" +
      QuoteDesktopExecArgument(programPath) +
      "\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  return WriteFileAtomically(AutostartEntryPath(name), entry);
}

bool RemoveAutostartEntry(const std::string& name) {
  return ::unlink(AutostartEntryPath(name).c_str()) == 0 || errno == ENOENT;
}

}  // namespace platform

#pragma once
// CopyStr of the web control: puts text on the clipboard, telling the user
// in a warning box when the clipboard cannot be taken.
#include <string>

#include "webhost/services/program_runner.h"

namespace services {

// A text clipboard (the GTK one in the programs).
class TextClipboard {
 public:
  virtual ~TextClipboard() = default;
  // False when there is no clipboard to use (no display).
  virtual bool Open() = 0;
  // Replaces the clipboard's content with `utf8`, kept after the program
  // ends where the desktop can keep it. False when the old content could not
  // be replaced.
  virtual bool Replace(const std::string& utf8) = 0;
};

// What the box says when the clipboard fails: the program's words.
struct ClipboardTexts {
  std::string openFailed;   // no clipboard to use
  std::string clearFailed;  // its content could not be replaced
};

// True when the text is on the clipboard; otherwise the matching message in
// the box, then false.
bool CopyStr(const std::string& text, TextClipboard& clipboard, WarningBox& box, const ClipboardTexts& texts);

}  // namespace services

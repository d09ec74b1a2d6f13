/*
 * Opens the clipboard before replacing its content and stops at the first step that fails, showing
 * that step's message.
 */
#include "webhost/services/clipboard.h"

namespace services {

bool CopyStr(const std::string& text, TextClipboard& clipboard, WarningBox& box,
             const ClipboardTexts& texts) {
  if (!clipboard.Open()) {
    box.ShowWarning(texts.openFailed);
    return false;
  }
  if (!clipboard.Replace(text)) {
    box.ShowWarning(texts.clearFailed);
    return false;
  }
  return true;
}

}  // namespace services

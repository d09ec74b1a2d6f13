#include "webhost/services/clipboard.h"

namespace services {

bool CopyStr(const std::string& text, TextClipboard& clipboard, WarningBox& box) {
  if (!clipboard.Open()) {
    box.ShowWarning(kClipboardOpenFailedText);
    return false;
  }
  if (!clipboard.Replace(text)) {
    box.ShowWarning(kClipboardClearFailedText);
    return false;
  }
  return true;
}

}  // namespace services

#include "webhost/services/clipboard.h"

#include "product/ui_text.h"

namespace services {

bool CopyStr(const std::string& text, TextClipboard& clipboard, WarningBox& box) {
  if (!clipboard.Open()) {
    box.ShowWarning(common::UiText(common::TextId::ClipboardOpenFailed));
    return false;
  }
  if (!clipboard.Replace(text)) {
    box.ShowWarning(common::UiText(common::TextId::ClipboardClearFailed));
    return false;
  }
  return true;
}

}  // namespace services

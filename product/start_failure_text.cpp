/*
 * Pairs each start error and clipboard failure with a text id and looks the words up through
 * UiText on every call.
 */
#include "product/start_failure_text.h"

#include "product/ui_text.h"

namespace common {

std::string StartFailureMessage(services::StartError error) {
  using services::StartError;
  switch (error) {
    case StartError::None: return "";
    case StartError::Missing: return UiText(TextId::StartMissing);
    case StartError::NoWine: return UiText(TextId::StartNoWine);
    case StartError::NoWine32: return UiText(TextId::StartNeeds32BitWine);
    case StartError::NotExecutable: return UiText(TextId::StartNotExecutable);
    case StartError::NoHandler: return UiText(TextId::StartNoHandler);
    case StartError::CannotStart: return UiText(TextId::StartCannotStart);
  }
  // Reached only by a value outside the enumerators listed above.
  return "";
}

services::ClipboardTexts ClipboardFailureTexts() {
  // The two texts are told apart by position alone: opening first, then clearing.
  return {UiText(TextId::ClipboardOpenFailed), UiText(TextId::ClipboardClearFailed)};
}

}  // namespace common

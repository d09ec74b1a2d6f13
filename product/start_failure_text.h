#pragma once
// The programs' words (in the chosen language, product/ui_text.h) for what
// the kit's services report: a program that failed to start, a clipboard
// that could not be taken. The kit has no texts of its own; the programs
// give it these.
//
//   if (!started.Ok()) page.AlertBox(common::StartFailureMessage(started.error));
//   with.startFailureText = common::StartFailureMessage;   // WebControlServices
//   with.clipboardTexts = common::ClipboardFailureTexts();
#include <string>

#include "webhost/services/clipboard.h"
#include "webhost/services/program_runner.h"

namespace common {

// The user's words for a failed start (the launcher's style), "" for None.
std::string StartFailureMessage(services::StartError error);

services::ClipboardTexts ClipboardFailureTexts();

}  // namespace common

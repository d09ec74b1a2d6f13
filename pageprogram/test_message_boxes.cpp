/*
 * Replaces the message box handler with one that logs each request and answers at once, so a test
 * run never waits for a click.
 */
#include "pageprogram/test_message_boxes.h"

#include <fstream>
#include <string>

#include "common/test_hooks.h"
#include "webhost/window/message_box.h"

namespace pageprogram {
namespace {

// Tabs and newlines separate fields and records in the log, so inside a text they become spaces.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\t') c = ' ';
  return text;
}

}  // namespace

bool InstallTestMessageBoxesFromEnvironment() {
  const std::string log = common::test_hooks::MessageBoxLog();
  if (log.empty()) return false;
  const bool cancel = common::test_hooks::MessageBoxAnswersCancel();
  // The handler outlives this call, hence the captured copies.
  webhost::SetMessageBoxHandler([path = log, cancel](const webhost::MessageBoxRequest& r) {
    std::ofstream out(path, std::ios::app);
    out << OneLine(r.caption) << '\t' << OneLine(r.text) << '\t' << r.type << '\t'
        << (cancel ? "cancel" : "ok") << '\n';
    return cancel ? webhost::IDCANCEL : webhost::IDOK;
  });
  return true;
}

}  // namespace pageprogram

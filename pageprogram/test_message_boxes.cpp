#include "pageprogram/test_message_boxes.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "webhost/window/message_box.h"

namespace pageprogram {
namespace {

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\t') c = ' ';
  return text;
}

}  // namespace

bool InstallTestMessageBoxesFromEnvironment() {
  const char* log = std::getenv("VELTO_TEST_MESSAGE_BOX_LOG");
  if (!log || !*log) return false;
  const char* answer = std::getenv("VELTO_TEST_MESSAGE_BOX_ANSWER");
  const bool cancel = answer && std::string(answer) == "cancel";
  webhost::SetMessageBoxHandler([path = std::string(log), cancel](const webhost::MessageBoxRequest& r) {
    std::ofstream out(path, std::ios::app);
    out << OneLine(r.caption) << '\t' << OneLine(r.text) << '\t' << r.type << '\t'
        << (cancel ? "cancel" : "ok") << '\n';
    return cancel ? webhost::IDCANCEL : webhost::IDOK;
  });
  return true;
}

}  // namespace pageprogram

#include "launcher/game_launch/failed_start.h"

#include <glib.h>
#include <sys/wait.h>

#include <vector>

#include "product/ui_text.h"

namespace game_launch {
namespace {

struct KnownCause {
  const char* seen;  // in the output, as Wine or the system prints it
  common::TextId told;
};

// The first match wins: the more precise causes come first.
// (Debian's wine prints "it looks like wine32 is missing" at every start
// without wine32, also of 64-bit programs: it names no cause.)
const KnownCause kKnownCauses[] = {
    {"Bad EXE format", common::TextId::StartNeeds32BitWine},
    {"could not load kernel32.dll", common::TextId::StartWineFolderOrLocale},
    {"chdir to", common::TextId::StartWineFolderOrLocale},
    {"Invalid or incomplete multibyte", common::TextId::StartWineFolderOrLocale},
    {"c0000135", common::TextId::StartMissingDll},
    {"err:module:import_dll", common::TextId::StartMissingDll},
    {"Exec format error", common::TextId::StartExecFormat},
    {"cannot find L\"", common::TextId::StartMissingFile},
    {"No such file or directory", common::TextId::StartMissingFile},
};

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

std::string LastLines(const std::string& output, int lines) {
  g_autofree gchar* valid = g_utf8_make_valid(output.data(), static_cast<gssize>(output.size()));
  std::string text = valid;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  size_t from = text.size();
  for (int i = 0; i < lines; ++i) {
    const size_t newline = from == 0 ? std::string::npos : text.rfind('\n', from - 1);
    if (newline == std::string::npos) return text;
    from = newline;
  }
  return text.substr(from + 1);
}

int FailedStartWindow(const std::string& firstOutput) {
  // Wine's own words when it made the prefix ("wine: created the
  // configuration directory '…'").
  return Contains(firstOutput, "created the configuration directory")
             ? kFailedStartSeconds + kNewPrefixSeconds
             : kFailedStartSeconds;
}

EarlyEnd JudgeEarlyEnd(int waitStatus, const std::string& output, const std::string& firstOutput) {
  const auto seen = [&](const char* part) { return Contains(output, part) || Contains(firstOutput, part); };
  // Wine's own start errors end it with a non-zero status; their words
  // alone are no failure: making a new prefix prints c0000135 for the
  // components a user disabled, and the game then runs.
  if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0) return {};
  for (const KnownCause& cause : kKnownCauses)
    if (seen(cause.seen)) return {true, common::UiText(cause.told)};
  const std::string last = LastLines(output, 8);
  std::string message = common::UiText(common::TextId::StartFailedOutput);
  if (last.empty()) return {true, message + common::UiText(common::TextId::StartFailedNoOutput)};
  return {true, message + "\n" + last};
}

}  // namespace game_launch

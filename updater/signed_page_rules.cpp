// Wraps bridge methods so that a check runs before the real handler and either passes the call on
// or answers in its place. The file methods share one table-driven check of their path arguments,
// SetRegString is answered without its handler, and RunExe is compared with the set of verified
// files. That set is shared with the installing side and read at each call, so files added after
// the wrapping count too.
#define G_LOG_DOMAIN "Velto-Update"
#include "updater/signed_page_rules.h"

#include <glib.h>

#include "product/ui_text.h"
#include "updater/release_guard.h"
#include "updater/update_logic.h"
#include "webhost/window/message_box.h"
#include "webhost/window/window_table.h"

namespace updater {
namespace {

using webhost::CallArgs;
using webhost::MethodHandler;
using webhost::MethodResult;

// Refuses the call unless every path argument named lies in its area.
struct PathRule {
  const char* method;
  // In CopyFile's {{0, false}, {1, true}}, argument 0 may lie anywhere in the program folder,
  // while argument 1 must lie in the downloads folder.
  std::vector<std::pair<size_t, bool>> paths;  // argument index, true: may be written
  MethodResult refused;
};

}  // namespace

void ConfineUnsignedPage(webhost::MethodTable& table, const std::string& programFolder,
                         std::shared_ptr<const VerifiedFiles> verified) {
  const std::string writable = programFolder + kDownloadsFolder;
  const PathRule rules[] = {
      {"DeleteFile", {{0, true}}, MethodResult{int32_t{0}}},
      {"CopyFile", {{0, false}, {1, true}}, MethodResult{int32_t{0}}},
      {"MoveFile", {{0, true}, {1, true}}, MethodResult{int32_t{0}}},
      {"SetConfigString", {{3, true}}, MethodResult{int32_t{0}}},
      {"GetConfigString", {{2, false}}, MethodResult{std::string()}},
  };
  for (const PathRule& rule : rules) {
    // The captures are copies, because the handler outlives `rules` and this call.
    table.Wrap(rule.method, [rule, writable, programFolder](const CallArgs& a, const MethodHandler& inner) {
      for (const auto& [index, written] : rule.paths) {
        const std::string& path = a.Str(index);
        // One path outside its area refuses the whole call; `inner` runs only after the loop has
        // passed them all, so nothing is half done.
        if (IsInsideFolder(path, written ? writable : programFolder)) continue;
        g_warning("%s of %s refused: a page of a signing build %s only inside %s", rule.method, path.c_str(),
                  written ? "changes files" : "reads files", (written ? writable : programFolder).c_str());
        return rule.refused;
      }
      return inner(a);
    });
  }
  table.Wrap("SetRegString", [](const CallArgs& a, const MethodHandler&) {
    g_warning("SetRegString of %s refused: a page of a signing build writes no registry value",
              a.Str(1).c_str());
    return MethodResult{true};  // what the method always answers
  });
  table.Wrap("RunExe", [verified](const CallArgs& a, const MethodHandler& inner) {
    // The set holds resolved paths, so the argument is resolved before the lookup; otherwise
    // another spelling of an installed file's path would miss.
    if (verified->paths.contains(ResolvedPath(a.Str(0)))) return inner(a);
    g_warning("RunExe of %s refused: a signing build starts only what a verified release installed",
              a.Str(0).c_str());
    webhost::ShowMessageBox({webhost::MainWindow(), common::UiText(common::TextId::GameCannotRun), "",
                             webhost::MB_OK | webhost::MB_ICONWARNING});
    return MethodResult{false};
  });
}

}  // namespace updater

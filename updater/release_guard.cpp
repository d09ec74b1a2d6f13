#include "updater/release_guard.h"

#define G_LOG_DOMAIN "Velto-Update"
#include <glib.h>
#include <stdlib.h>

#include <climits>
#include <map>
#include <memory>
#include <vector>

#include "common/release_signature.h"
#include "common/ui_text.h"
#include "updater/staged_install.h"
#include "updater/update_logic.h"
#include "webhost/services/program_runner.h"
#include "webhost/window/message_box.h"
#include "webhost/window/window_table.h"

namespace updater {
namespace {

using webhost::CallArgs;
using webhost::MethodHandler;
using webhost::MethodResult;

// realpath of `path`, or of its longest existing part followed by the rest
// ("." and ".." taken out first); empty when nothing of it exists.
std::string ResolvePath(const std::string& path) {
  if (path.empty() || path[0] != '/') return {};
  std::vector<std::string> parts;
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  for (size_t n = parts.size() + 1; n-- > 0;) {
    std::string prefix = "/";
    for (size_t i = 0; i < n; ++i) prefix += parts[i] + (i + 1 < n ? "/" : "");
    char resolved[PATH_MAX];
    if (!::realpath(prefix.c_str(), resolved)) continue;
    std::string out = resolved;
    for (size_t i = n; i < parts.size(); ++i) out += (out.back() == '/' ? "" : "/") + parts[i];
    return out;
  }
  return {};
}

// What DownloadFile fetched in this run: the file's path and its address.
struct Downloads {
  std::map<std::string, std::string> urlByPath;
};

}  // namespace

bool IsInsideFolder(const std::string& path, const std::string& folder) {
  const std::string root = ResolvePath(folder);
  const std::string resolved = ResolvePath(path);
  if (root.empty() || resolved.empty()) return false;
  return resolved == root || resolved.starts_with(root == "/" ? root : root + "/");
}

void GuardUpdaterTable(webhost::MethodTable& table, UpdaterGuardSetup setup) {
  auto downloads = std::make_shared<Downloads>();
  const std::string folder = setup.programFolder;

  table.Wrap("DownloadFile", [downloads, folder](const CallArgs& a, const MethodHandler& inner) {
    MethodResult result = inner(a);
    downloads->urlByPath[folder + kDownloadsFolder + "/" + a.Str(1)] = a.Str(0);
    return result;
  });

  table.Wrap("UnzipFile", [downloads, setup](const CallArgs& a, const MethodHandler& inner) {
    const std::string& zipPath = a.Str(0);
    const std::string& destination = a.Str(1);
    // Empty or one-character arguments keep their own results (0, a script error).
    if (destination.size() < 2 || zipPath.empty()) return inner(a);
    if (!IsInsideFolder(destination, setup.programFolder)) {
      g_warning("UnzipFile into %s refused: outside the program folder %s", destination.c_str(),
                setup.programFolder.c_str());
      return MethodResult{int32_t{0}};
    }
    if (setup.key) {
      const std::string archive = ResolvePath(zipPath);
      std::string url;
      for (const auto& [path, address] : downloads->urlByPath)
        if (!archive.empty() && ResolvePath(path) == archive) url = address;
      const bool verified =
          url.empty()
              ? (g_warning("UnzipFile of %s refused: not a download of this update", zipPath.c_str()), false)
              : common::CheckReleaseSignature(archive, url, *setup.key) == common::SignatureCheck::Verified;
      if (!verified) {
        if (setup.host)
          setup.host->ShowMessage(common::UiText(common::TextId::ReleaseUnverified),
                                  common::UiText(common::TextId::UpdateCaption),
                                  webhost::MB_OK | webhost::MB_ICONWARNING);
        return MethodResult{int32_t{0}};
      }
    }
    if (ResolvePath(zipPath).empty()) return inner(a);  // a missing archive fails as always
    return MethodResult{int32_t{InstallRelease(zipPath, destination, setup.programFolder)}};
  });

  table.Wrap("RunExe", [folder](const CallArgs& a, const MethodHandler& inner) {
    if (IsInsideFolder(a.Str(0), folder)) return inner(a);
    g_warning("RunExe of %s refused: outside the program folder %s", a.Str(0).c_str(), folder.c_str());
    webhost::ShowMessageBox({webhost::MainWindow(), common::UiText(common::TextId::GameCannotRun), "",
                             webhost::MB_OK | webhost::MB_ICONWARNING});
    return MethodResult{false};
  });
}

}  // namespace updater

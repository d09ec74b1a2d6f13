// Puts checks in front of the methods through which the update page downloads, unpacks and runs
// files. The DownloadFile wrapper remembers the address behind each file; the UnzipFile wrapper
// uses that record to find the signature, compares versions and then installs; RunExe is held to
// the program folder. The wrappers share their records for the life of the table, and paths are
// compared in resolved form so that links and dots do not matter. The signature and version checks
// apply only when a key is set. The log domain must be defined before glib.h is included, as
// GLib's logging macros use it.
#define G_LOG_DOMAIN "Velto-Update"
#include "updater/release_guard.h"

#include <glib.h>
#include <stdlib.h>

#include <climits>
#include <map>
#include <memory>
#include <vector>

#include "product/release_signature.h"
#include "product/ui_text.h"
#include "updater/signature_fetches.h"
#include "updater/signed_page_rules.h"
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

// What DownloadFile fetched in this run: the file's path and its address.
struct Downloads {
  // Keys are paths as built at download time and are resolved only at lookup, when the file should
  // exist. A second download to the same path replaces the address.
  std::map<std::string, std::string> urlByPath;
};

// With a key: the archive is a download of this run whose signature verifies
// and whose signed version is not older than the installed one (unless the
// user started the updater with --allow-older). Else the user is told.
bool ReleaseMayBeInstalled(const std::string& archive, const Downloads& downloads,
                           const UpdaterGuardSetup& setup) {
  std::string url;
  // An unusable path resolves to empty text, so without the empty check two such paths would count
  // as the same file.
  for (const auto& [path, address] : downloads.urlByPath)
    if (!archive.empty() && ResolvedPath(path) == archive) url = address;
  common::SignatureResult signature;
  if (url.empty()) {
    g_warning("UnzipFile of %s refused: not a download of this update", archive.c_str());
  } else {
    // A missing fetcher and a signature text that has not been fetched end alike, as
    // SignatureUnavailable, and the release is refused.
    const std::optional<std::string> text = setup.signatures ? setup.signatures->Fetched(url) : std::nullopt;
    signature = text ? common::VerifyFileSignature(archive, *text, *setup.key)
                     : common::SignatureResult{common::SignatureCheck::SignatureUnavailable};
    if (signature.check != common::SignatureCheck::Verified)
      g_warning("%s from %s is refused: %s", archive.c_str(), url.c_str(),
                common::DescribeSignatureCheck(signature.check));
  }
  // The default refusal text; only the older-release case below replaces it, so one ShowMessage
  // serves both.
  std::string text = common::UiText(common::TextId::ReleaseUnverified);
  if (signature.check == common::SignatureCheck::Verified) {
    const std::optional<int> order =
        common::CompareReleaseVersions(signature.version, setup.installedVersion);
    // Versions that cannot be compared do not block a release whose signature has verified.
    if (!order) {
      g_message("the installed version \"%s\" is unknown: release %s is not compared with it",
                setup.installedVersion.c_str(), signature.version.c_str());
      return true;
    }
    // Zero passes too, so the installed version can be installed again.
    if (*order >= 0) return true;
    if (setup.allowOlder) {
      g_message("installing the older release %s over %s: the updater was asked to (--allow-older)",
                signature.version.c_str(), setup.installedVersion.c_str());
      return true;
    }
    g_warning(
        "release %s refused: older than the installed %s (start the updater with --allow-older to "
        "install it)",
        signature.version.c_str(), setup.installedVersion.c_str());
    text = common::UiText(common::TextId::ReleaseOlder);
    // Both placeholders must be present in the text: replace throws std::out_of_range when find
    // returns npos.
    text.replace(text.find("{0}"), 3, signature.version);
    text.replace(text.find("{1}"), 3, setup.installedVersion);
  }
  // Without a host the refusal is only logged.
  if (setup.host)
    setup.host->ShowMessage(text, common::UiText(common::TextId::UpdateCaption),
                            webhost::MB_OK | webhost::MB_ICONWARNING);
  return false;
}

}  // namespace

// Resolves an absolute path even when its end does not exist yet. It drops dots and empty parts,
// resolves the longest prefix that realpath accepts and appends the rest. If /a/c links to /data,
// "/a/./b/../c/new.zip" becomes "/a/c/new.zip" and then "/data/new.zip". A relative or empty path
// gives empty text.
std::string ResolvedPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return {};
  std::vector<std::string> parts;
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      // At the root ".." has nothing to remove and stays there.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  // Counts down without wrapping the unsigned index: three parts try prefixes of 3, 2, 1 and 0
  // parts, the last being "/".
  for (size_t n = parts.size() + 1; n-- > 0;) {
    std::string prefix = "/";
    for (size_t i = 0; i < n; ++i) prefix += parts[i] + (i + 1 < n ? "/" : "");
    char resolved[PATH_MAX];
    if (!::realpath(prefix.c_str(), resolved)) continue;
    std::string out = resolved;
    // A prefix resolved to "/" already ends in a slash, so none is added.
    for (size_t i = n; i < parts.size(); ++i) out += (out.back() == '/' ? "" : "/") + parts[i];
    return out;
  }
  return {};
}

bool IsInsideFolder(const std::string& path, const std::string& folder) {
  const std::string root = ResolvedPath(folder);
  const std::string resolved = ResolvedPath(path);
  if (root.empty() || resolved.empty()) return false;
  // The added slash keeps /opt/app2 from counting as inside /opt/app. The root already ends in
  // one, and the folder itself counts as inside.
  return resolved == root || resolved.starts_with(root == "/" ? root : root + "/");
}

void GuardUpdaterTable(webhost::MethodTable& table, UpdaterGuardSetup setup) {
  // Held by shared pointers because the wrappers outlive this function and must see each other's
  // entries.
  auto downloads = std::make_shared<Downloads>();
  auto installedFiles = std::make_shared<VerifiedFiles>();
  const std::string folder = setup.programFolder;

  table.Wrap("DownloadFile", [downloads, folder, setup](const CallArgs& a, const MethodHandler& inner) {
    const bool signatureNeeded = setup.key && setup.signatures;
    // Expect announces the signature before the download call; Start follows it because it needs
    // to know whether that call returned 1.
    if (signatureNeeded) setup.signatures->Expect(a.Int(2), a.Int(3), a.Str(0));
    MethodResult result = inner(a);
    // Recorded whatever the result was: the entry tells where a file comes from, not that it
    // arrived.
    downloads->urlByPath[folder + kDownloadsFolder + "/" + a.Str(1)] = a.Str(0);
    if (signatureNeeded) setup.signatures->Start(a.Int(2), a.Int(3), std::get<int32_t>(result) == 1);
    return result;
  });

  table.Wrap("UnzipFile", [downloads, installedFiles, setup](const CallArgs& a, const MethodHandler& inner) {
    const std::string& zipPath = a.Str(0);
    const std::string& destination = a.Str(1);
    // Empty or one-character arguments keep their own results (0, a script error).
    if (destination.size() < 2 || zipPath.empty()) return inner(a);
    if (!IsInsideFolder(destination, setup.programFolder)) {
      g_warning("UnzipFile into %s refused: outside the program folder %s", destination.c_str(),
                setup.programFolder.c_str());
      return MethodResult{int32_t{0}};
    }
    // Resolved once: the archive whose signature is checked is the one
    // installed.
    const std::string archive = ResolvedPath(zipPath);
    if (setup.key && !ReleaseMayBeInstalled(archive, *downloads, setup)) return MethodResult{int32_t{0}};
    if (archive.empty()) return inner(a);  // a missing archive fails as always
    // The wrapped handler is not used from here on: InstallRelease does the unpacking, and its
    // outcome becomes the 1 or 0 the page receives.
    const auto placed = InstallRelease(archive, destination, setup.programFolder);
    if (!placed) {
      g_warning("%s", placed.reason().c_str());
      return MethodResult{int32_t{0}};
    }
    // Stored in resolved form, and only with a key, since only then does ConfineUnsignedPage
    // receive this record.
    if (setup.key)
      for (const std::string& path : placed.value()) installedFiles->paths.insert(ResolvedPath(path));
    return MethodResult{int32_t{1}};
  });

  table.Wrap("RunExe", [folder](const CallArgs& a, const MethodHandler& inner) {
    if (IsInsideFolder(a.Str(0), folder)) return inner(a);
    g_warning("RunExe of %s refused: outside the program folder %s", a.Str(0).c_str(), folder.c_str());
    webhost::ShowMessageBox({webhost::MainWindow(), common::UiText(common::TextId::GameCannotRun), "",
                             webhost::MB_OK | webhost::MB_ICONWARNING});
    return MethodResult{false};
  });

  // Passes on the same record that UnzipFile fills, still empty at this point.
  if (setup.key) ConfineUnsignedPage(table, folder, installedFiles);
}

}  // namespace updater

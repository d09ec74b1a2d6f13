/*
 * Fetches a program into a temporary file, checks it and renames it into place, and can start a
 * program in a session of its own. During the transfer libcurl calls back with one Sink, which
 * carries the descriptor, the running digest and the progress listener, so the digest is complete
 * as soon as the last byte is written. EnsureUpdater then goes through digest, mode, sync, close,
 * signature and rename in that order, and a failure at any of them removes the temporary file.
 */
#include "launcher/update_handoff.h"

#include "platform/curl_fetch.h"
#include "platform/own_environment.h"
#include "product/release_signature.h"
#include "product/ui_text.h"
#include "webhost/services/disk_space.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <glib.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace launcher {
namespace {

constexpr long kFetchSeconds = 600;

struct Sink {
  int fd;
  GChecksum* sum;
  const std::function<void(int)>* progress;
  // Differs from every percent and from -1, so the first report is always passed on.
  int lastPercent = -2;
};

int OnTransferInfo(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* sink = static_cast<Sink*>(user);
  // 50 of 200 bytes gives 25; a total of 0 means the size is not known yet and must not be divided
  // by.
  const int percent = total > 0 ? static_cast<int>(now * 100 / total) : -1;
  if (*sink->progress && percent != sink->lastPercent) (*sink->progress)(percent);
  sink->lastPercent = percent;
  return 0;
}

size_t WriteToSink(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t total = size * count;
  // An endless body stops at the downloader's disk reserve.
  if (!services::RoomFor(sink->fd, total)) return 0;
  // write() may take fewer bytes than asked, so the loop goes on from where it stopped.
  size_t done = 0;
  while (done < total) {
    ssize_t n = ::write(sink->fd, data + done, total - done);
    if (n <= 0) return 0;  // makes curl fail the transfer
    done += static_cast<size_t>(n);
  }
  g_checksum_update(sink->sum, reinterpret_cast<const guchar*>(data), static_cast<gssize>(total));
  return total;
}

bool Download(const std::string& url, int fd, GChecksum* sum, const std::function<void(int)>& progress) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return false;
  // Curl keeps only pointers to this local, which is enough because curl_easy_perform returns
  // after the last callback.
  Sink sink{fd, sum, &progress};
  // A stalled server must not freeze the launcher for ever, nor a trickle:
  // the whole transfer has a time limit too.
  if (!platform::SetUpFetch(curl.get(), {.url = url, .stallSeconds = 60, .totalSeconds = kFetchSeconds}))
    return false;
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteToSink);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
  // Progress callbacks are off by default in curl; without this OnTransferInfo would not be
  // called.
  curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, OnTransferInfo);
  curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &sink);
  return curl_easy_perform(curl.get()) == CURLE_OK;
}

}  // namespace

UpdaterFetch EnsureUpdater(const std::string& updaterPath, const std::string& url,
                           const std::string& expectedSha256, const std::optional<common::PublicKey>& key,
                           const std::function<void(int percent)>& progress) {
  if (::access(updaterPath.c_str(), F_OK) == 0) return UpdaterFetch::AlreadyPresent;

  // Being in the same folder keeps the later rename within one file system, where it is atomic.
  // RemoveUpdaterPartials recognises leftovers by this suffix, so change both together.
  std::string tmp = updaterPath + ".partXXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return UpdaterFetch::Failed;
  g_autoptr(GChecksum) sum = g_checksum_new(G_CHECKSUM_SHA256);
  bool ok = Download(url, fd, sum, progress);
  if (ok && !expectedSha256.empty())
    ok = g_ascii_strcasecmp(g_checksum_get_string(sum), expectedSha256.c_str()) == 0;
  // mkstemp creates the file without execute permission. The sync comes before the rename so that
  // the final name does not appear ahead of its content after a power loss.
  ok = ok && ::fchmod(fd, 0755) == 0 && ::fsync(fd) == 0;
  // close() stands first so that the descriptor is released even when an earlier step failed.
  ok = (::close(fd) == 0) && ok;
  if (ok && key && common::CheckReleaseSignature(tmp, url, *key).check != common::SignatureCheck::Verified) {
    ::unlink(tmp.c_str());
    return UpdaterFetch::Unverified;
  }
  if (ok && ::rename(tmp.c_str(), updaterPath.c_str()) == 0) return UpdaterFetch::Fetched;
  ::unlink(tmp.c_str());
  return UpdaterFetch::Failed;
}

bool StartDetached(const std::string& path) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  // The user's own LANGUAGE: the updater chooses its language as we did.
  g_auto(GStrv) env = common::UserEnviron();
  const bool ok = ::posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, env) == 0;
  posix_spawnattr_destroy(&attr);
  return ok;
}

}  // namespace launcher

#include "webhost/services/downloader_transfer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/atomic_file.h"
#include "platform/curl_fetch.h"
#include "webhost/services/disk_space.h"
#include "webhost/services/downloader_table.h"

namespace services {
namespace {

constexpr long kStatusOk = 200;
constexpr long kStatusPartial = 206;
constexpr long kStatusRangeNotSatisfiable = 416;

// Large reads keep the loop's share of the CPU small; the page still sees at
// most one progress call per whole percent.
constexpr long kReceiveBufferSize = 512 * 1024;
constexpr long kMaxRedirects = 10;
constexpr long kConnectTimeoutSeconds = 60;
// A transfer that receives nothing for this long fails instead of hanging.
constexpr long kStallSeconds = 30;

struct ContentRange {
  std::optional<int64_t> first;   // absent for "bytes */length"
  std::optional<int64_t> length;  // absent for ".../*"
};

std::optional<int64_t> ParseNumber(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  if (text.size() > 18) return std::nullopt;
  return std::stoll(text);
}

// "bytes 100-199/1000" or "bytes */1000".
ContentRange ParseContentRange(const std::string& value) {
  ContentRange range;
  if (value.rfind("bytes ", 0) != 0) return range;
  const size_t slash = value.find('/');
  if (slash == std::string::npos) return range;
  const std::string span = value.substr(6, slash - 6);
  range.length = ParseNumber(value.substr(slash + 1));
  if (span != "*") range.first = ParseNumber(span.substr(0, span.find('-')));
  return range;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  const size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : text.substr(start);
}

// Opens without truncating; only regular files (a FIFO would block the open).
int OpenTarget(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  struct stat st {};
  // Other writers are kept out, as a Windows share mode would; readers are not.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      ::fcntl(fd, F_SETFL, 0) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// "http" or "https" for a URL that curl can parse, else nullopt.
std::optional<std::string> WebScheme(const std::string& url) {
  CURLU* parsed = curl_url();
  char* scheme = nullptr;
  if (parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK)
    curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0);  // curl gives it in lower case
  std::optional<std::string> web;
  if (scheme && (strcmp(scheme, "http") == 0 || strcmp(scheme, "https") == 0)) web = scheme;
  curl_free(scheme);
  curl_url_cleanup(parsed);
  return web;
}

}  // namespace

Transfer::Transfer(const Options& options) : options_(options) {}

Transfer::~Transfer() {
  if (headers_) curl_slist_free_all(headers_);
  if (curl_) curl_easy_cleanup(curl_);
  CloseFile();
}

Transfer::OpenResult Transfer::Open(const Options& options, std::unique_ptr<Transfer>& transfer) {
  std::unique_ptr<Transfer> task(new Transfer(options));
  task->fd_ = OpenTarget(options.path);
  if (task->fd_ < 0) return OpenResult::FileFailed;
  const off_t length = ::lseek(task->fd_, 0, SEEK_END);
  if (length < 0) return OpenResult::FileFailed;
  task->startOffset_ = length;
  task->curl_ = curl_easy_init();
  if (!task->curl_) return OpenResult::SessionFailed;
  transfer = std::move(task);
  return OpenResult::Opened;
}

bool Transfer::SetUp() {
  CURL* c = curl_;
  // The answer's status is AcceptAnswer's to judge.
  bool ok = platform::SetUpFetch(c, {.url = options_.url,
                                     .maxRedirects = kMaxRedirects,
                                     .connectSeconds = kConnectTimeoutSeconds,
                                     .stallSeconds = kStallSeconds,
                                     .failOnHttpError = false});
  // Only web addresses: a page must not read local files through "file://".
  ok = ok && curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
  if (!ok) return false;
  // Refuse what curl cannot parse now, so that the failure is reported while
  // DownloadFile still runs.
  const std::optional<std::string> scheme = WebScheme(options_.url);
  if (!scheme) return false;
  const bool secure = *scheme == "https";
  // Redirects never leave https for plain http.
  if (curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https") != CURLE_OK)
    return false;

  curl_easy_setopt(c, CURLOPT_USERAGENT, "MSIE");
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(c, CURLOPT_PRIVATE, this);
  if (startOffset_ > 0) {
    // Sent as our own header (not CURLOPT_RANGE) so that curl leaves the
    // answer's handling to AcceptAnswer.
    const std::string range = "Range: bytes=" + std::to_string(startOffset_) + "-";
    headers_ = curl_slist_append(nullptr, range.c_str());
    if (!headers_) return false;
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers_);
  }
  return true;
}

size_t Transfer::OnHeader(char* data, size_t size, size_t count, void* self) try {
  auto* transfer = static_cast<Transfer*>(self);
  const std::string line(data, size * count);
  // Every answer (redirects included) starts with its status line.
  if (line.rfind("HTTP/", 0) == 0) transfer->contentRange_.clear();
  constexpr char kName[] = "content-range:";
  if (line.size() > sizeof kName - 1 && strncasecmp(line.c_str(), kName, sizeof kName - 1) == 0)
    transfer->contentRange_ = Trimmed(line.substr(sizeof kName - 1));
  return size * count;
} catch (...) {
  return 0;  // curl ends the transfer with an error
}

size_t Transfer::OnBody(char* data, size_t size, size_t count, void* self) try {
  return static_cast<Transfer*>(self)->WriteBody(data, size * count);
} catch (...) {
  return CURL_WRITEFUNC_ERROR;
}

size_t Transfer::WriteBody(const char* data, size_t size) {
  // A stop asked for while curl delivers data (the page may call
  // PauseDownload from its progress handler) takes effect at once.
  if (StopRequested()) {
    stopSeen_ = true;
    return CURL_WRITEFUNC_ERROR;
  }
  if (!answered_) AcceptAnswer();
  if (!accepted_) return CURL_WRITEFUNC_ERROR;
  if (alreadyComplete_) return size;  // the 416 answer's own text
  const bool room = RoomFor(fd_, size);
  if (!room || !platform::WriteAll(fd_, {data, size})) {
    writeFailed_ = true;
    // A full disk (or one about to be): the bytes of this transfer go, so
    // that the disk stays usable; what the file held before it stays.
    if (!room || errno == ENOSPC || errno == EDQUOT) {
      DiscardPartial(fd_, static_cast<uint64_t>(startOffset_));
      received_ = 0;
    }
    return CURL_WRITEFUNC_ERROR;
  }
  received_ += static_cast<int64_t>(size);
  options_.events->Report(options_.key, kEventProgress, total_, startOffset_ + received_);
  return size;
}

bool Transfer::AcceptAnswer() {
  answered_ = true;
  long status = 0;
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t length = -1;
  curl_easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  const bool ranged = startOffset_ > 0;
  const ContentRange range = ParseContentRange(contentRange_);

  if (status == kStatusOk && ranged) {
    // The server ignored the range and sends the whole resource: start over.
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return false;
    startOffset_ = 0;
  } else if (status == kStatusPartial) {
    // Appending bytes that start elsewhere would corrupt the file.
    if (range.first && *range.first != startOffset_) return false;
  } else if (status == kStatusRangeNotSatisfiable) {
    // Nothing after the end of the file: complete when the file is the
    // whole resource, else the partial file is kept and the transfer fails.
    if (!ranged || !range.length || *range.length != startOffset_) return false;
    alreadyComplete_ = true;
  } else if (status != kStatusOk) {
    return false;
  }
  total_ = length >= 0 ? static_cast<int64_t>(length) + startOffset_ : 0;
  if (alreadyComplete_) total_ = startOffset_;
  received_ = 0;
  accepted_ = true;
  return true;
}

int32_t Transfer::FinalEvent(CURLcode result) {
  if (stopSeen_) return kEventStopped;
  if (result != CURLE_OK) return kEventFailed;
  // An answer without a body (416, an empty file) is judged here.
  if (!answered_) AcceptAnswer();
  return accepted_ && !writeFailed_ ? kEventComplete : kEventFailed;
}

void Transfer::CloseFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void Transfer::Finish(int32_t event) {
  CloseFile();
  // Removed before the page hears of the stop: a start from inside the
  // page's handler must not find the old bytes.
  if (event == kEventStopped && options_.deleteOnStop) ::unlink(options_.path.c_str());
  options_.events->Report(options_.key, event, total_, startOffset_ + received_);
}

}  // namespace services

#pragma once
// One running download: its curl handle, its open target file and the rules
// for the answer (which statuses are accepted, where the body goes). Created
// by the downloader, driven by the transfer loop, destroyed after Finish.
#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <string>

namespace services {

// What a transfer needs from its downloader.
class TransferEvents {
 public:
  virtual ~TransferEvents() = default;
  // The progress routine: event 1 with the sizes, or a final event.
  virtual void Report(int64_t key, int32_t event, int64_t total, int64_t done) = 0;
  virtual bool StopRequested(int64_t key) = 0;
};

class Transfer {
 public:
  enum class OpenResult { Opened, FileFailed, SessionFailed };
  struct Options {
    int64_t key = 0;
    std::string url;
    std::string path;  // the target file
    bool deleteOnStop = false;
    TransferEvents* events = nullptr;
  };

  // Opens the target file (created when missing, never truncated, locked
  // against other writers) and a curl handle for the URL. On Opened,
  // `transfer` holds the task; a URL that curl refuses is not an open failure
  // (SetUp reports it).
  static OpenResult Open(const Options& options, std::unique_ptr<Transfer>& transfer);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Sets the request up: URL, range header for a non-empty file, callbacks.
  // False when the URL cannot be used; the caller then finishes with -1.
  bool SetUp();
  CURL* Handle() const { return curl_; }
  int64_t Key() const { return options_.key; }
  bool StopRequested() const { return options_.events->StopRequested(options_.key); }

  // The final event for curl's result of a completed transfer.
  int32_t FinalEvent(CURLcode result);
  // Closes the file (deleting it after a stop when the policy says so), then
  // reports the final event. Call once, after the handle left the multi.
  void Finish(int32_t event);

 private:
  explicit Transfer(const Options& options);
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  size_t WriteBody(const char* data, size_t size);
  // The status and size checks, once per transfer when the answer is known.
  bool AcceptAnswer();
  void CloseFile();

  Options options_;
  CURL* curl_ = nullptr;
  curl_slist* headers_ = nullptr;
  int fd_ = -1;
  int64_t startOffset_ = 0;       // length of the file when the transfer started
  int64_t received_ = 0;          // body bytes written by this transfer
  int64_t total_ = 0;             // expected size of the whole file, 0 when unknown
  std::string contentRange_;      // of the answer being received
  bool answered_ = false;         // AcceptAnswer ran
  bool accepted_ = false;         // and took the answer
  bool alreadyComplete_ = false;  // 416: the file already holds everything
  bool writeFailed_ = false;
  bool stopSeen_ = false;  // a body write found a stop request
};

}  // namespace services

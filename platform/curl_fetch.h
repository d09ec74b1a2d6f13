#pragma once
// The set-up every HTTP fetch of the programs shares, on an easy handle of
// curl_library.h's libcurl: redirects followed up to a limit, no signals
// (fetches run on worker threads), a time limit for connecting, and the
// optional limits below. The caller adds its own sink and options.
//
//   std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
//   if (!curl || !platform::SetUpFetch(curl.get(), {.url = url, .totalSeconds = 60})) return std::nullopt;
//   curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Collect);
#include <curl/curl.h>

#include <string>

namespace platform {

struct FetchSetUp {
  std::string url;
  long maxRedirects = 10;
  long connectSeconds = 20;
  // A transfer that moves no byte for this long fails; 0: no such limit.
  long stallSeconds = 0;
  // The whole transfer's limit; 0: none.
  long totalSeconds = 0;
  // An HTTP error status fails the transfer (the body is not taken).
  bool failOnHttpError = true;
};

// False when curl refuses the address (the handle is then not to be used).
bool SetUpFetch(CURL* curl, const FetchSetUp& setUp);

}  // namespace platform

/*
 * Puts the shared fetch options on a handle the caller owns, stopping early only when the address
 * is refused.
 */
#include "platform/curl_fetch.h"

namespace platform {

bool SetUpFetch(CURL* curl, const FetchSetUp& setUp) {
  if (curl_easy_setopt(curl, CURLOPT_URL, setUp.url.c_str()) != CURLE_OK) return false;
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, setUp.maxRedirects);
  if (setUp.failOnHttpError) curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, setUp.connectSeconds);
  // The limit is 1 byte per second, so the transfer fails once it has stayed slower than that for
  // stallSeconds.
  if (setUp.stallSeconds > 0) {
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, setUp.stallSeconds);
  }
  if (setUp.totalSeconds > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT, setUp.totalSeconds);
  return true;
}

}  // namespace platform

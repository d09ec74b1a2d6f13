#pragma once
// libcurl, loaded at its first use. The programs link no libcurl: the curl
// functions the tree calls (the ones of <curl/curl.h>, unchanged for their
// callers) are defined in curl_library.cpp, and the first of them to be
// called loads libcurl.so.4 and runs curl_global_init once. A launcher
// that has not gone to the network yet has neither libcurl nor the TLS
// libraries it pulls in mapped (about 6 MB of its memory, and their
// start-up work before the first window).
//
//   #include <curl/curl.h>                     // as with a linked libcurl
//   CURL* curl = curl_easy_init();             // loads libcurl here
//   if (!curl) return false;                   // not installed: logged once
//   curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
//
// When libcurl cannot be loaded, the reason is logged once (domain
// Velto-Net); every call then fails as libcurl's own would: no handle,
// CURLE_FAILED_INIT, CURLM_INTERNAL_ERROR, CURLUE_OUT_OF_MEMORY.
#include <memory>
#include <string>

#include "platform/result.h"

namespace platform {

// The loaded library; the functions are looked up when it is loaded.
struct CurlLibrary;

// Loads the library SONAME and looks up every function the tree calls; a
// loaded library stays mapped for the life of the process. The first call
// of a curl function loads "libcurl.so.4" this way (tests load other names
// to see the failures).
Result<std::shared_ptr<const CurlLibrary>> LoadCurlLibrary(const std::string& soname);

}  // namespace platform

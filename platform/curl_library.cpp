#define G_LOG_DOMAIN "Velto-Net"
#include "platform/curl_library.h"

#include <dlfcn.h>
#include <glib.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>
#include <time.h>

#include <mutex>

// The curl functions below are this program's own: hidden, so that the
// loaded libcurl's calls to its own functions never land here (the programs
// export their symbols for the web engine's modules). The system headers
// curl.h uses are included above, outside the hidden block.
#define CURL_DISABLE_TYPECHECK
#pragma GCC visibility push(hidden)
#include <curl/curl.h>
#pragma GCC visibility pop

// Every curl function the tree calls; a new one is added here.
#define VELTO_CURL_FUNCTIONS(X) \
  X(curl_global_init)           \
  X(curl_global_cleanup)        \
  X(curl_easy_init)             \
  X(curl_easy_setopt)           \
  X(curl_easy_perform)          \
  X(curl_easy_getinfo)          \
  X(curl_easy_cleanup)          \
  X(curl_easy_strerror)         \
  X(curl_free)                  \
  X(curl_slist_append)          \
  X(curl_slist_free_all)        \
  X(curl_multi_init)            \
  X(curl_multi_add_handle)      \
  X(curl_multi_remove_handle)   \
  X(curl_multi_perform)         \
  X(curl_multi_poll)            \
  X(curl_multi_wakeup)          \
  X(curl_multi_info_read)       \
  X(curl_multi_cleanup)         \
  X(curl_url)                   \
  X(curl_url_set)               \
  X(curl_url_get)               \
  X(curl_url_cleanup)

namespace platform {

// Members carry the names of the functions they point to.
// NOLINTBEGIN(readability-identifier-naming)
struct CurlLibrary {
#define VELTO_CURL_MEMBER(name) decltype(&::name) name = nullptr;
  VELTO_CURL_FUNCTIONS(VELTO_CURL_MEMBER)
#undef VELTO_CURL_MEMBER
};
// NOLINTEND(readability-identifier-naming)

Result<std::shared_ptr<const CurlLibrary>> LoadCurlLibrary(const std::string& soname) {
  // Never closed: libcurl and the TLS libraries register exit handlers.
  void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) return Failure("cannot load " + soname + ": " + dlerror());
  auto library = std::make_shared<CurlLibrary>();
#define VELTO_CURL_LOOKUP(name)                                              \
  library->name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
  if (!library->name) {                                                      \
    dlclose(handle);                                                         \
    return Failure(soname + " has no " #name);                               \
  }
  VELTO_CURL_FUNCTIONS(VELTO_CURL_LOOKUP)
#undef VELTO_CURL_LOOKUP
  return std::shared_ptr<const CurlLibrary>(std::move(library));
}

namespace {

std::once_flag g_loadOnce;
const CurlLibrary* g_curl = nullptr;
CURLcode g_initResult = CURLE_FAILED_INIT;

// The library for a curl call, loaded and initialised at the first one (on
// whichever thread makes it; the others wait for it); null when it cannot be
// loaded, which is logged once.
const CurlLibrary* Curl() {
  std::call_once(g_loadOnce, [] {
    auto loaded = LoadCurlLibrary("libcurl.so.4");
    if (!loaded) {
      g_warning("no downloads: %s", loaded.reason().c_str());
      return;
    }
    // Kept for the life of the process, like the mapping.
    static std::shared_ptr<const CurlLibrary> kept = std::move(loaded).value();
    g_initResult = kept->curl_global_init(CURL_GLOBAL_DEFAULT);
    if (g_initResult != CURLE_OK) {
      g_warning("no downloads: libcurl did not start: %s", kept->curl_easy_strerror(g_initResult));
      return;
    }
    g_curl = kept.get();
  });
  return g_curl;
}

}  // namespace

}  // namespace platform

using platform::Curl;

// libcurl's own names and signatures.
// NOLINTBEGIN(readability-identifier-naming)

// The loader runs curl_global_init once; a caller's own call only makes
// sure it has run.
CURLcode curl_global_init(long /*flags*/) { return Curl() ? CURLE_OK : platform::g_initResult; }

void curl_global_cleanup() {
  // Nothing to clean when libcurl was never needed.
  if (platform::g_curl) platform::g_curl->curl_global_cleanup();
}

CURL* curl_easy_init() { return Curl() ? Curl()->curl_easy_init() : nullptr; }

// The option's type (libcurl numbers options by the type of their value)
// says which value to take from the arguments and pass on.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  const platform::CurlLibrary* lib = Curl();
  if (!lib) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, option);
  CURLcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    result = lib->curl_easy_setopt(curl, option, va_arg(args, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    result = lib->curl_easy_setopt(curl, option, va_arg(args, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    using AnyFunction = void (*)();
    result = lib->curl_easy_setopt(curl, option, va_arg(args, AnyFunction));
  } else if (option < CURLOPTTYPE_BLOB) {
    result = lib->curl_easy_setopt(curl, option, va_arg(args, curl_off_t));
  } else {
    result = lib->curl_easy_setopt(curl, option, va_arg(args, void*));
  }
  va_end(args);
  return result;
}

CURLcode curl_easy_perform(CURL* curl) {
  return Curl() ? Curl()->curl_easy_perform(curl) : CURLE_FAILED_INIT;
}

// Every kind of information is returned through a pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  const platform::CurlLibrary* lib = Curl();
  if (!lib) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, info);
  void* out = va_arg(args, void*);
  va_end(args);
  return lib->curl_easy_getinfo(curl, info, out);
}

void curl_easy_cleanup(CURL* curl) {
  if (curl && Curl()) Curl()->curl_easy_cleanup(curl);
}

const char* curl_easy_strerror(CURLcode code) {
  return Curl() ? Curl()->curl_easy_strerror(code) : "libcurl could not be loaded";
}

void curl_free(void* p) {
  if (p && Curl()) Curl()->curl_free(p);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  return Curl() ? Curl()->curl_slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (list && Curl()) Curl()->curl_slist_free_all(list);
}

CURLM* curl_multi_init() { return Curl() ? Curl()->curl_multi_init() : nullptr; }

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
  return Curl() ? Curl()->curl_multi_add_handle(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
  return Curl() ? Curl()->curl_multi_remove_handle(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  return Curl() ? Curl()->curl_multi_perform(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extraFds[], unsigned int extraCount, int timeoutMs,
                          int* ready) {
  return Curl() ? Curl()->curl_multi_poll(multi, extraFds, extraCount, timeoutMs, ready)
                : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
  return Curl() ? Curl()->curl_multi_wakeup(multi) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
  return Curl() ? Curl()->curl_multi_info_read(multi, left) : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  return Curl() ? Curl()->curl_multi_cleanup(multi) : CURLM_INTERNAL_ERROR;
}

CURLU* curl_url() { return Curl() ? Curl()->curl_url() : nullptr; }

CURLUcode curl_url_set(CURLU* url, CURLUPart what, const char* part, unsigned int flags) {
  return Curl() ? Curl()->curl_url_set(url, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_get(CURLU* url, CURLUPart what, char** part, unsigned int flags) {
  return Curl() ? Curl()->curl_url_get(url, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

void curl_url_cleanup(CURLU* url) {
  if (url && Curl()) Curl()->curl_url_cleanup(url);
}
// NOLINTEND(readability-identifier-naming)

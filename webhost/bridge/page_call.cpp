#include "webhost/bridge/page_call.h"

#include <atomic>

namespace common {
namespace {
std::atomic<PageCaller*> g_callbackPage{nullptr};
}

void SetCallbackPage(PageCaller* page) { g_callbackPage.store(page); }
PageCaller* CallbackPage() { return g_callbackPage.load(); }

bool CallPageFunction(const std::string& name, const std::vector<PageArg>& args) {
  PageCaller* page = CallbackPage();
  return page && page->CallPageFunction(name, args);
}

bool FireDownloadProgress(int32_t event, int32_t high, int32_t low, int32_t percent) {
  return CallPageFunction("OnDownloadProgress", {event, high, low, percent});
}

bool FireCallBack(int32_t code) {
  // Built step by step: a one-element initializer list of variants trips a
  // false "may be used uninitialized" in GCC 12.
  std::vector<PageArg> args;
  args.emplace_back(code);
  return CallPageFunction("OnCallBack", args);
}

}  // namespace common

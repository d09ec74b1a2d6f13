#pragma once
// Calls from the program into functions of a page's script: a function name
// and integer or string arguments, run on the UI thread that owns the page.
// The web host kit provides the implementation (a registered page's view);
// code that only needs to *make* page calls depends on this header alone.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace common {

using PageArg = std::variant<int32_t, std::string>;

// Something that can run a function of one page.
class PageCaller {
 public:
  virtual ~PageCaller() = default;
  // On the UI thread: runs name(args...) in the page and returns once it
  // has; false when there is no page, no such function, or the function
  // threw (nothing is shown to the user). From any other thread: posts the
  // call to the UI thread, after the calls posted before it, and returns at
  // once without waiting for it; true when it was handed over.
  virtual bool CallPageFunction(const std::string& name, const std::vector<PageArg>& args) = 0;
};

// The process-wide slot of the page that called SetCallBack last (shared by
// all web controls of a process). Set by the web host kit.
void SetCallbackPage(PageCaller* page);
PageCaller* CallbackPage();

// CallPageFunction on the page in the slot; false when the slot is empty.
bool CallPageFunction(const std::string& name, const std::vector<PageArg>& args);
// "OnDownloadProgress"(event, high, low, percent); from a worker, posted.
bool FireDownloadProgress(int32_t event, int32_t high, int32_t low, int32_t percent);
// "OnCallBack"(code).
bool FireCallBack(int32_t code);

}  // namespace common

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
  // Runs name(args...) in the page and waits until it has returned. May be
  // called from any thread. False when there is no page, no such function,
  // or the function threw; nothing is shown to the user.
  virtual bool CallPageFunction(const std::string& name, const std::vector<PageArg>& args) = 0;
};

// The process-wide slot of the page that called SetCallBack last (shared by
// all web controls of a process). Set by the web host kit.
void SetCallbackPage(PageCaller* page);
PageCaller* CallbackPage();

// CallPageFunction on the page in the slot; false when the slot is empty.
bool CallPageFunction(const std::string& name, const std::vector<PageArg>& args);
// "OnDownloadProgress"(event, high, low, percent), from any thread.
bool FireDownloadProgress(int32_t event, int32_t high, int32_t low, int32_t percent);
// "OnCallBack"(code).
bool FireCallBack(int32_t code);

}  // namespace common

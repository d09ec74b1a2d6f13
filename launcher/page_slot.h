#pragma once
// A window's own page registration (what its bridge's SetCallBack stores) and
// the two page functions the launcher's windows call: AddMethod and AlertBox.
// Nothing happens while no page is registered or the function is missing.
#include <memory>
#include <string>
#include <utility>

#include "webhost/bridge/page_call.h"

namespace launcher {

class PageSlot {
 public:
  // A later registration replaces the earlier one.
  void Register(std::shared_ptr<common::PageCaller> page) { page_ = std::move(page); }
  common::PageCaller* Page() const { return page_.get(); }

  // AddMethod(path, type, name) of the main page.
  void AddMethod(const std::string& path, const std::string& type, const std::string& name) const;
  // AlertBox(text, "", 1): the page's one-button alert.
  void AlertBox(const std::string& text) const;
  // The last text AlertBox was given since the previous call ("" when none),
  // for a caller that tells it elsewhere too (the command line).
  std::string TakeLastAlert() const { return std::exchange(lastAlert_, {}); }

 private:
  std::shared_ptr<common::PageCaller> page_;
  mutable std::string lastAlert_;
};

}  // namespace launcher

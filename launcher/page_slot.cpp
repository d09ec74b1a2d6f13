/*
 * Passes entries and alerts on to the registered page.
 */
#include "launcher/page_slot.h"

namespace launcher {

void PageSlot::AddMethod(const std::string& path, const std::string& type, const std::string& name) const {
  if (page_) page_->CallPageFunction("AddMethod", {path, type, name});
}

void PageSlot::AlertBox(const std::string& text) const {
  // Kept even without a page, so TakeLastAlert still returns it.
  lastAlert_ = text;
  if (page_) page_->CallPageFunction("AlertBox", {text, std::string(), int32_t{1}});
}

}  // namespace launcher

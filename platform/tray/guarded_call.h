#pragma once
// Runs a handler from inside a C callback of GLib or GTK: no exception may
// cross back into C code, so one that escapes the handler ends here.
#include <functional>

namespace platform {

inline void GuardedCall(const std::function<void()>& handler) noexcept {
  if (!handler) return;
  try {
    handler();
  } catch (...) {
  }
}

}  // namespace platform

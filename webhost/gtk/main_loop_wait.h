#pragma once
// Waiting for a socket on the UI thread without stopping the UI: the default
// main context keeps dispatching (the engine's IPC, timers, input) until the
// socket is readable.
#include <functional>

namespace webhost {

// Returns once `fd` is readable (or has hung up) or answered() holds; call
// on the UI thread.
bool IterateMainLoopUntilReadable(int fd, const std::function<bool()>& answered);

}  // namespace webhost

#include "webhost/gtk/main_loop_wait.h"

#include <glib.h>
#include <poll.h>

#include <vector>

namespace webhost {
namespace {
constexpr int kQuickWaitMs = 1;
}

bool IterateMainLoopUntilReadable(int fd, const std::function<bool()>& answered) {
  // Most answers come within a millisecond: wait for the socket alone first,
  // which is much cheaper than a main-loop iteration.
  if (answered()) return true;
  pollfd quick{fd, POLLIN, 0};
  if (::poll(&quick, 1, kQuickWaitMs) > 0) return true;

  GMainContext* context = g_main_context_default();
  if (!g_main_context_acquire(context)) return true;  // not ours: let read() block
  std::vector<GPollFD> fds(16);
  bool readable = false;
  while (!readable && !answered()) {
    pollfd self{fd, POLLIN, 0};
    if (::poll(&self, 1, 0) > 0) break;
    gint priority = 0, timeout = -1;
    g_main_context_prepare(context, &priority);
    gint count;
    while ((count = g_main_context_query(context, priority, &timeout, fds.data() + 1,
                                         static_cast<gint>(fds.size() - 1))) >
           static_cast<gint>(fds.size() - 1))
      fds.resize(static_cast<size_t>(count) + 1);
    fds[0] = GPollFD{fd, G_IO_IN | G_IO_HUP | G_IO_ERR, 0};
    g_poll(fds.data(), static_cast<guint>(count + 1), timeout);
    readable = fds[0].revents != 0;
    if (g_main_context_check(context, priority, fds.data() + 1, count)) g_main_context_dispatch(context);
  }
  g_main_context_release(context);
  return true;
}

}  // namespace webhost

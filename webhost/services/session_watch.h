#pragma once
// Following a started program until it and everything it started have
// ended. Every program the runner starts leads a session of its own (its pid
// is the session id); its children, and under Wine the game's own processes,
// stay in that session even when the first process ends early (launchers,
// `wine start`). Wine's server leaves the session and is not waited for.
//
//   services::SessionWatch watch;
//   watch.Follow(result.session, [](const services::SessionEnd& end) {
//     record.AddPlayTime(end.seconds, end.endedAt);
//   });
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace services {

// Whether any live process (not a zombie) below `procRoot` ("/proc", or a
// test's folder of "<pid>/stat" files) belongs to session `session`.
bool SessionHasMembers(const std::string& procRoot, pid_t session);

// The live processes of session `session` below `procRoot` and all their
// descendants, also those that left the session (setsid).
std::vector<pid_t> SessionTree(const std::string& procRoot, pid_t session);

// The session id in the text of a "/proc/<pid>/stat" file, -1 for a zombie,
// a dead process or a text that does not parse.
pid_t LiveSessionOfStat(const std::string& statText);

struct SessionEnd {
  int64_t seconds = 0;  // whole seconds from Follow until no member was seen any more
  int64_t endedAt = 0;  // Unix seconds of that moment
};

// Looks at the followed sessions once a second on the main loop (one look at
// "/proc" for all of them) while at least one is followed.
class SessionWatch {
 public:
  using Ended = std::function<void(const SessionEnd&)>;
  explicit SessionWatch(std::string procRoot = "/proc", unsigned intervalMs = 1000);
  ~SessionWatch();
  SessionWatch(const SessionWatch&) = delete;
  SessionWatch& operator=(const SessionWatch&) = delete;

  // `ended` runs on the main loop once no process of `session` is left.
  // A session of 0 or less is ignored.
  void Follow(pid_t session, Ended ended);
  size_t FollowedCount() const { return sessions_.size(); }

 private:
  struct Followed {
    int64_t startedMonotonic = 0;
    Ended ended;
  };
  static int OnTick(void* self);
  void Look();

  std::string procRoot_;
  unsigned intervalMs_;
  unsigned timer_ = 0;
  std::multimap<pid_t, Followed> sessions_;
};

}  // namespace services

// Polls a "/proc"-like folder to learn when whole sessions have ended, and can list a session with
// its descendants. Follow stores a callback and starts a GLib timer if none is running; OnTick
// calls Look, which compares the followed sessions with those of the live processes and runs the
// callbacks of the ones that are gone. The timer removes itself once nothing is followed, and
// timer_ at 0 tells Follow to start a new one. The log domain has to be defined before glib.h is
// included.
#define G_LOG_DOMAIN "Velto-Runner"
#include "webhost/services/session_watch.h"

#include <dirent.h>
#include <glib.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace services {
namespace {

bool IsNumber(const char* name) {
  if (!*name) return false;
  for (const char* c = name; *c; ++c)
    if (*c < '0' || *c > '9') return false;
  return true;
}

// A process can end between readdir and this open; the text is then empty, and LiveSessionOfStat
// answers -1 for it.
std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The sessions of all live processes below `procRoot`.
std::set<pid_t> LiveSessions(const std::string& procRoot) {
  std::set<pid_t> sessions;
  DIR* dir = ::opendir(procRoot.c_str());
  if (!dir) return sessions;
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsNumber(entry->d_name)) continue;
    const pid_t session = LiveSessionOfStat(ReadSmallFile(procRoot + "/" + entry->d_name + "/stat"));
    // Kernel threads have session 0, which is not a session that Follow accepts.
    if (session > 0) sessions.insert(session);
  }
  ::closedir(dir);
  return sessions;
}

}  // namespace

pid_t LiveSessionOfStat(const std::string& statText) {
  // "pid (comm) state ppid pgrp session ...": the command name may hold
  // spaces and parentheses, so the fields are counted from its last ')'.
  const size_t close = statText.rfind(')');
  // For "12 (a) b) S 1 12 12" the rest is " S 1 12 12": state S, parent 1, group 12, session 12.
  if (close == std::string::npos) return -1;
  std::istringstream fields(statText.substr(close + 1));
  std::string state;
  long ppid = 0, group = 0, session = 0;
  if (!(fields >> state >> ppid >> group >> session)) return -1;
  if (state == "Z" || state == "X" || state == "x") return -1;
  return static_cast<pid_t>(session);
}

std::vector<pid_t> SessionTree(const std::string& procRoot, pid_t session) {
  struct Process {
    pid_t pid, parent;
    bool in;
  };
  std::vector<Process> all;
  DIR* dir = ::opendir(procRoot.c_str());
  if (!dir) return {};
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsNumber(entry->d_name)) continue;
    const std::string stat = ReadSmallFile(procRoot + "/" + entry->d_name + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    long parent = 0;
    fields >> state >> parent;
    // Parent and session come from the same text, so they describe the same moment.
    const pid_t own = LiveSessionOfStat(stat);
    if (own < 0) continue;
    all.push_back({static_cast<pid_t>(std::atol(entry->d_name)), static_cast<pid_t>(parent), own == session});
  }
  ::closedir(dir);
  // Descendants: children of members are members, until nothing changes.
  for (bool grew = true; grew;) {
    // Each pass adds one generation: with 100 in the session, its child 101 and grandchild 102
    // outside it, the first pass takes 101, the second 102, and the third finds nothing and ends
    // the loop.
    grew = false;
    std::set<pid_t> members;
    for (const Process& p : all)
      if (p.in) members.insert(p.pid);
    for (Process& p : all)
      if (!p.in && members.count(p.parent)) p.in = grew = true;
  }
  std::vector<pid_t> tree;
  for (const Process& p : all)
    if (p.in) tree.push_back(p.pid);
  return tree;
}

bool SessionHasMembers(const std::string& procRoot, pid_t session) {
  return LiveSessions(procRoot).count(session) > 0;
}

SessionWatch::SessionWatch(std::string procRoot, unsigned intervalMs)
    : procRoot_(std::move(procRoot)), intervalMs_(intervalMs) {}

SessionWatch::~SessionWatch() {
  if (timer_) g_source_remove(timer_);
}

void SessionWatch::Follow(pid_t session, Ended ended) {
  if (session <= 0) return;
  // A multimap, so following one session twice keeps both callbacks.
  sessions_.emplace(session, Followed{g_get_monotonic_time(), std::move(ended)});
  if (!timer_) timer_ = g_timeout_add(intervalMs_, &SessionWatch::OnTick, this);
}

int SessionWatch::OnTick(void* self) {
  auto* watch = static_cast<SessionWatch*>(self);
  watch->Look();
  // Tested after the callbacks have run: a session followed by one of them keeps this timer going.
  // The watch must therefore still exist when they return.
  if (!watch->sessions_.empty()) return G_SOURCE_CONTINUE;
  watch->timer_ = 0;
  return G_SOURCE_REMOVE;
}

void SessionWatch::Look() {
  const std::set<pid_t> live = LiveSessions(procRoot_);
  const int64_t now = g_get_monotonic_time();
  std::vector<std::pair<Ended, SessionEnd>> done;
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (live.count(it->first)) {
      ++it;
      continue;
    }
    // The monotonic clock is used for the length, so setting the system time does not change it;
    // 2,900,000 microseconds give 2 s.
    const int64_t micros = now - it->second.startedMonotonic;
    // Whole seconds, cut: the end is seen up to one look late.
    SessionEnd end{micros / G_USEC_PER_SEC, g_get_real_time() / G_USEC_PER_SEC};
    g_debug("session %d ended after %lld s", static_cast<int>(it->first),
            static_cast<long long>(end.seconds));
    // The callback is moved out before the erase and run after the loop, because a Follow from
    // inside it would change sessions_ during the walk.
    done.emplace_back(std::move(it->second.ended), end);
    it = sessions_.erase(it);
  }
  // The callbacks may follow new sessions.
  for (auto& [ended, end] : done) ended(end);
}

}  // namespace services

// Runs a queue of Wine prefix preparations, one at a time, each as a chain of two child processes.
// Prepare queues a job and Next starts the front one; Spawn reports the child's end to Booted,
// which starts the wait for wineserver, and that end goes to ServerEnded. Success, failure and the
// time limit all meet in Finish, which closes the log, tells the listeners and calls Next again.
// The front job stays in the queue while it runs, so the steps read it from there.
#define G_LOG_DOMAIN "Velto"
#include "launcher/game_launch/prefix_preparer.h"

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>

#include "launcher/game_launch/game_log.h"
#include "launcher/game_launch/game_prefix.h"
#include "launcher/game_launch/start_command.h"
#include "webhost/services/spawn_detached.h"

namespace game_launch {
namespace {

std::string Now() {
  g_autoptr(GDateTime) now = g_date_time_new_now_local();
  g_autofree gchar* text = g_date_time_format(now, "%Y-%m-%d %H:%M:%S");
  return text;
}

// The server of the prefix: the one beside its Wine, else the one on PATH.
std::string WineserverOf(const std::string& wine) {
  // The server next to the program is tried first because Wine's client and server must be of
  // matching versions: "/opt/w/bin/wine" looks for "/opt/w/bin/wineserver".
  g_autofree gchar* folder = g_path_get_dirname(wine.c_str());
  g_autofree gchar* beside = g_build_filename(folder, "wineserver", nullptr);
  if (g_file_test(beside, G_FILE_TEST_IS_EXECUTABLE)) return beside;
  g_autofree gchar* found = g_find_program_in_path("wineserver");
  return found ? found : "";
}

std::string Ending(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

}  // namespace

PrefixPreparer::PrefixPreparer(std::string logFolder, unsigned limitSeconds)
    : logFolder_(logFolder.empty() ? GameLogFolder() : std::move(logFolder)), limitSeconds_(limitSeconds) {}

PrefixPreparer::~PrefixPreparer() {
  *alive_ = false;
  // The timer holds a bare `this`, so it must not outlive the object. The child's watch is not
  // removed; it finds `alive_` false or gone and does nothing.
  if (limit_) g_source_remove(limit_);
  if (log_) log_->CloseWriteEnd();
}

bool PrefixPreparer::Prepare(PrefixJob job) {
  if (Busy(job.prefix) || PrefixReady(job.prefix)) return false;
  g_message("the Wine prefix of game %s is prepared: %s", job.id.c_str(), job.prefix.c_str());
  jobs_.push_back({std::move(job), {}});
  Next();
  return true;
}

bool PrefixPreparer::Busy(const std::string& prefix) const {
  return std::any_of(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.job.prefix == prefix; });
}

std::vector<std::string> PrefixPreparer::PreparingIds() const {
  std::vector<std::string> ids;
  for (const Job& j : jobs_) ids.push_back(j.job.id);
  return ids;
}

bool PrefixPreparer::WhenDone(const std::string& prefix, std::function<void()> then) {
  auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.job.prefix == prefix; });
  if (it == jobs_.end()) return false;
  it->waiters.push_back(std::move(then));
  // The player waits for this one: it goes next.
  const auto first = jobs_.begin() + (running_ ? 1 : 0);
  // With A running and B, C queued, waiting for C gives A, C, B. The running job must stay in
  // front, since Finish takes the front one as the job that ended.
  if (it > first) std::rotate(first, it, it + 1);
  return true;
}

void PrefixPreparer::Next() {
  // Callable at any time: it does nothing while a job runs or when none is left.
  if (running_ || jobs_.empty()) return;
  running_ = true;
  ++serial_;
  const PrefixJob& job = jobs_.front().job;
  std::vector<std::string> argv{job.wine, "wineboot", "--init"};
  // The player's other programs go first: creating a prefix is not urgent.
  g_autofree gchar* nice = g_find_program_in_path("nice");
  // The command becomes "nice -n 19 <wine> wineboot --init"; without nice on PATH it runs at
  // normal priority.
  if (nice) argv.insert(argv.begin(), {nice, "-n", "19"});
  services::ProgramCommand shown{argv, {"WINEPREFIX=" + job.prefix}};
  auto opened =
      GameLog::Start(logFolder_, job.id, "# " + Now() + "\n# " + ShellCommandLine("", shown) + "\n");
  if (opened) log_ = std::move(opened).value();
  else
    g_warning("the prefix of game %s is prepared without a log: %s", job.id.c_str(), opened.reason().c_str());
  // Set before Spawn, because a failed spawn goes straight to Finish, which removes the timer. Set
  // afterwards, it would count against a run that is already over.
  limit_ = g_timeout_add_seconds(limitSeconds_, &PrefixPreparer::OnLimit, this);
  Spawn(argv, &PrefixPreparer::Booted);
}

bool PrefixPreparer::Spawn(const std::vector<std::string>& argv, void (PrefixPreparer::*then)(int)) {
  const PrefixJob& job = jobs_.front().job;
  std::vector<std::string> environment = job.environment;
  environment.push_back("WINEPREFIX=" + job.prefix);
  std::weak_ptr<bool> alive = alive_;
  // The end of a run ended at its limit comes after the next one started:
  // it is not that one's.
  const unsigned serial = serial_;
  services::SpawnWatch watch{log_ ? log_->WriteEnd() : -1, [this, alive, then, serial](int status) {
                               // If run 1 is killed at its limit and run 2 has started, the late
                               // end of run 1 carries serial 1 and is dropped. Otherwise it would
                               // clear run 2's `child_` and advance its chain. Both children of
                               // one run share a serial.
                               if (alive.expired() || !*alive.lock() || serial != serial_) return;
                               child_ = 0;
                               (this->*then)(status);
                             }};
  pid_t pid = 0;
  const platform::Result<void> spawned = services::SpawnDetached(argv, "", environment, &pid, watch);
  if (!spawned) {
    // Finish removes the front job and may start the next one, so `job` must not be used after
    // this call.
    Finish(false, spawned.reason());
    return false;
  }
  child_ = pid;
  return true;
}

void PrefixPreparer::Booted(int status) {
  if (!running_) return;
  // A signal or a nonzero exit ends the job here, without waiting for the server.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Finish(false, "wineboot ended with " + Ending(status));
    return;
  }
  const std::string server = WineserverOf(jobs_.front().job.wine);
  if (server.empty()) {
    Finish(false, "no wineserver beside " + jobs_.front().job.wine + " nor on PATH");
    return;
  }
  Spawn({server, "-w"}, &PrefixPreparer::ServerEnded);
}

void PrefixPreparer::ServerEnded(int status) {
  if (!running_) return;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Finish(false, "wineserver -w ended with " + Ending(status));
    return;
  }
  // Two clean exits are not enough: the prefix itself must be ready. The reason is used only when
  // it is not.
  Finish(PrefixReady(jobs_.front().job.prefix), "Wine wrote no system.reg into the prefix");
}

int PrefixPreparer::OnLimit(void* self) {
  auto* preparer = static_cast<PrefixPreparer*>(self);
  // GLib drops this source on return, so Finish must not remove it as well. Finish may set
  // `limit_` anew for the next job; the return value concerns only the old timer.
  preparer->limit_ = 0;
  // The negative pid signals the process group with that id, so processes the child started in its
  // group end too.
  if (preparer->child_ > 0) ::kill(-preparer->child_, SIGKILL);
  preparer->child_ = 0;
  preparer->Finish(false, "not done in " + std::to_string(preparer->limitSeconds_) + " s: ended");
  return G_SOURCE_REMOVE;
}

void PrefixPreparer::Finish(bool ok, const std::string& reason) {
  if (!running_) return;
  running_ = false;
  if (limit_) g_source_remove(limit_);
  limit_ = 0;
  // The job leaves the queue and `running_` is cleared before any callback runs, so a callback
  // sees the prefix as no longer busy and may call Prepare. If that starts a job, the Next at the
  // end does nothing.
  Job done = std::move(jobs_.front());
  jobs_.pop_front();
  std::string logPath;
  if (log_) {
    log_->CloseWriteEnd();
    log_->Finish();
    logPath = log_->Path();
    log_.reset();
  }
  if (ok) g_message("the Wine prefix of game %s is ready", done.job.id.c_str());
  else
    g_warning("the Wine prefix %s of game %s could not be prepared: %s; its output is in %s",
              done.job.prefix.c_str(), done.job.id.c_str(), reason.c_str(), logPath.c_str());
  // The listener hears of the end first, then the waiters run in the order they were added, after
  // success and failure alike.
  if (ended_) ended_(done.job.id, ok, logPath);
  for (auto& waiter : done.waiters) waiter();
  Next();
}

}  // namespace game_launch

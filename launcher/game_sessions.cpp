// Starts games and follows each session to its end, turning the time between into play time. Run
// puts a Session into games_, and two events then report on it: watch_ calls Ended when the
// session is over, and the exited callback brings the first process's status. Decide acts once
// both are in, drops a failed start or keeps the span, and Credit hands over the total when the
// game's last session is judged. Callbacks can arrive late, so alive_ and the stored hardStop id
// keep them from reaching a destroyed object.
#define G_LOG_DOMAIN "Velto"
#include "launcher/game_sessions.h"

#include <glib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "launcher/game_launch/before_command.h"
#include "launcher/game_launch/failed_start.h"
#include "launcher/game_launch/game_log.h"
#include "launcher/game_launch/launch_settings.h"
#include "launcher/game_launch/play_log.h"
#include "launcher/game_launch/play_record.h"
#include "launcher/game_launch/start_command.h"
#include "platform/paths.h"
#include "product/start_failure_text.h"
#include "product/ui_text.h"
#include "webhost/services/program_runner.h"
#include "webhost/services/spawn_detached.h"

namespace launcher {
namespace {

// The seconds of the union of the spans (monotonic microseconds).
int64_t UnionSeconds(std::vector<std::pair<int64_t, int64_t>> spans) {
  // Sorting by start lets each span be compared with the open stretch alone. Spans of 0-60 s,
  // 30-90 s and 100-110 s give 90 + 10 = 100 s. The division comes last, so parts of seconds add
  // up before they are cut off.
  std::sort(spans.begin(), spans.end());
  int64_t total = 0, from = 0, to = 0;
  bool open = false;
  for (const auto& [start, end] : spans) {
    if (open && start <= to) {
      to = std::max(to, end);
      continue;
    }
    if (open) total += to - from;
    from = start;
    to = end;
    open = true;
  }
  if (open) total += to - from;
  return total / G_USEC_PER_SEC;
}

std::string Now() {
  g_autoptr(GDateTime) now = g_date_time_new_now_local();
  g_autofree gchar* text = g_date_time_format(now, "%Y-%m-%d %H:%M:%S");
  return text;
}

// Wine's server of the prefix a Windows game runs in: the one beside its
// Wine, the prefix its settings name (else the user's WINEPREFIX, else
// ~/.wine).
void NoteWine(const services::ProgramCommand& command, std::string& wineserver, std::string& winePrefix) {
  if (command.argv.empty()) return;
  // For /opt/w/bin/wine this looks for /opt/w/bin/wineserver, so a build's own server is preferred
  // to the one on PATH.
  g_autofree gchar* folder = g_path_get_dirname(command.argv[0].c_str());
  g_autofree gchar* beside = g_build_filename(folder, "wineserver", nullptr);
  if (g_file_test(beside, G_FILE_TEST_IS_EXECUTABLE)) {
    wineserver = beside;
  } else {
    g_autofree gchar* found = g_find_program_in_path("wineserver");
    wineserver = found ? found : "";
  }
  // The string may still hold the prefix of an earlier start of this game. The last WINEPREFIX
  // entry wins, and an empty one counts as not set.
  winePrefix.clear();
  for (const std::string& entry : command.environment)
    if (entry.rfind("WINEPREFIX=", 0) == 0) winePrefix = entry.substr(11);
  if (winePrefix.empty()) {
    const char* own = g_getenv("WINEPREFIX");
    winePrefix = own && *own ? own : std::string(g_get_home_dir()) + "/.wine";
  }
}

}  // namespace

// A session that has ended but waits for its exit status stays in the list, yet no longer makes
// the game live.
bool GameSessions::Game::HasLive() const {
  for (const auto& session : sessions)
    if (!session->ended) return true;
  return false;
}

// watch_ reads the member paths_, not the moved-from parameter, which works because paths_ is
// declared before watch_ in the class.
GameSessions::GameSessions(const PageSlot* page, std::string gameDataIni, GameSessionPaths paths)
    : page_(page), gameDataIni_(std::move(gameDataIni)), paths_(std::move(paths)), watch_(paths_.procRoot) {
  if (paths_.keeper.empty()) paths_.keeper = common::GetModulePath(0) + "velto-session";
}

GameSessions::~GameSessions() {
  *alive_ = false;
  // Sessions still live are closed at one common moment and joined with the spans already judged,
  // so overlaps count once here too. The result goes straight to the library file, without asking
  // the page.
  const int64_t now = g_get_monotonic_time();
  const int64_t nowReal = g_get_real_time() / G_USEC_PER_SEC;
  for (auto& [id, game] : games_) {
    // The timer's callback holds a plain pointer to this object, so it must not outlive it.
    if (game.hardStop) g_source_remove(game.hardStop);
    bool live = false;
    for (const auto& session : game.sessions) {
      if (session->ended) continue;
      live = true;
      game.played.emplace_back(session->startedMono, now);
    }
    if (live) game.lastEndReal = nowReal;
    if (game.played.empty()) continue;
    const int64_t seconds = UnionSeconds(game.played);
    g_message("the launcher ends while game %s runs: %lld s of play written to the library", id.c_str(),
              static_cast<long long>(seconds));
    game_launch::AddPlayToLibraryFile(gameDataIni_, id, game.path, seconds, game.lastEndReal);
  }
}

std::string GameSessions::LogFolder() const {
  return paths_.logFolder.empty() ? game_launch::GameLogFolder() : paths_.logFolder;
}

std::string GameSessions::LogPath(const std::string& id) const {
  return game_launch::LatestGameLogPath(LogFolder(), id);
}

size_t GameSessions::Running() const {
  size_t count = 0;
  // This includes sessions that have ended but are not judged yet, so the count can be above zero
  // while IsRunning is already false.
  for (const auto& [id, game] : games_) count += game.sessions.size();
  return count;
}

bool GameSessions::IsRunning(const std::string& id) const {
  const auto it = games_.find(id);
  return it != games_.end() && it->second.HasLive();
}

std::vector<std::pair<std::string, std::string>> GameSessions::RunningGames() const {
  std::vector<std::pair<std::string, std::string>> running;
  for (const auto& [id, game] : games_)
    if (game.HasLive()) running.emplace_back(id, game.path);
  return running;
}

bool GameSessions::Run(const std::string& id, const std::string& path, const std::string& launchJson) {
  const platform::Result<std::string> folder = common::FolderOfPath(path);
  if (!folder) {
    // The bridges refuse such a path before; a record without a full path
    // finds no file, as a click would.
    g_warning("game %s not started: %s", id.c_str(), folder.reason().c_str());
    page_->AlertBox(common::StartFailureMessage(services::StartError::Missing));
    return false;
  }
  const game_launch::LaunchCheck settings =
      game_launch::ReadLaunchSettingsFor(path, launchJson, folder.value());
  if (!settings.ok()) {
    g_warning("game %s not started: its launch settings cannot be used", id.c_str());
    page_->AlertBox(settings.reason());
    return false;
  }
  // A copy, because the log's descriptor, the keeper and the exit callback are added to it below.
  services::StartOptions options = settings.value().options;
  const services::StartKind kind = services::ClassifyStart(path);
  const bool windows =
      kind == services::StartKind::WindowsProgram || kind == services::StartKind::WindowsInstaller;
  const bool program = windows || kind == services::StartKind::Native;
  // Built before the keeper is set in options, so the log's header shows the command without
  // velto-session.
  const services::ProgramCommand command = services::CommandFor(path, options);

  std::shared_ptr<game_launch::GameLog> log;
  if (program) {
    const std::string header =
        "# " + Now() + "\n# " + game_launch::ShellCommandLine(options.workingFolder, command) + "\n";
    auto opened = game_launch::GameLog::Start(LogFolder(), id, header);
    if (opened) {
      log = std::move(opened).value();
      options.outputFd = log->WriteEnd();
    } else {
      g_warning("game %s starts without a log: %s", id.c_str(), opened.reason().c_str());
      // Told once in the life of this object; later starts without a log only leave a warning. The
      // game starts either way.
      if (!toldLogProblem_) page_->AlertBox(common::UiText(common::TextId::GameLogUnwritable));
      toldLogProblem_ = true;
    }
    if (::access(paths_.keeper.c_str(), X_OK) == 0) options.keeper = paths_.keeper;
    else
      g_warning("%s is missing: what game %s leaves behind is not followed", paths_.keeper.c_str(),
                id.c_str());
  }
  // Made before the start because the exit callback must hold it; the leader and start time are
  // filled in once the start has succeeded.
  auto session = std::make_shared<Session>();
  std::weak_ptr<bool> alive = alive_;
  options.exited = [this, alive, id, session](int status) {
    if (alive.expired() || !*alive.lock()) return;
    session->exited = true;
    session->status = status;
    // velto-session ends once nothing of the game is left: the session is
    // over now, not at the next look at /proc.
    if (session->kept && !session->ended) Ended(id, session);
    else Decide(id, session);
  };
  const services::StartResult started = services::StartProgram(path, options);
  // The descriptor has to stay open until StartProgram has used it, and is closed here whether or
  // not the start succeeded.
  if (log) log->CloseWriteEnd();
  if (!started.Ok()) {
    if (log) log->Finish();
    page_->AlertBox(common::StartFailureMessage(started.error));
    return false;
  }
  // Without a session id there is nothing to watch or signal: the game never enters games_, so
  // IsRunning stays false for it and Stop refuses.
  if (started.session <= 0) {
    g_info("game %s started in a way that cannot be followed: no play time", id.c_str());
    return true;
  }
  session->leader = started.session;
  // Taken from options and not from paths_, as the keeper is used only if it was found executable.
  // Stop and HardStop rely on this flag to spare the leader.
  session->kept = !options.keeper.empty();
  session->startedMono = g_get_monotonic_time();
  session->log = log;
  Game& game = games_[id];
  // Read before the new session joins the list, so that the page hears of a running game once and
  // not again for a second overlapping start. The settings stored below are those of the latest
  // start, and Credit uses them for all its sessions.
  const bool wasRunning = game.HasLive();
  game.path = path;
  game.windows = windows;
  game.after = settings.value().after;
  game.afterFolder = options.workingFolder;
  game.afterEnvironment = options.environment;
  // The Wine behind the wrappers, if any.
  if (windows)
    NoteWine(
        {{options.wineProgram.empty() ? services::FindWine() : options.wineProgram}, command.environment},
        game.wineserver, game.winePrefix);
  game.sessions.push_back(session);
  watch_.Follow(started.session, [this, id, session](const services::SessionEnd&) { Ended(id, session); });
  if (!wasRunning) TellRunning(id, true);
  return true;
}

void GameSessions::Ended(const std::string& id, const std::shared_ptr<Session>& session) {
  if (session->ended) return;  // told by velto-session's end already
  session->ended = true;
  session->endedMono = g_get_monotonic_time();
  session->endedReal = g_get_real_time() / G_USEC_PER_SEC;
  const auto it = games_.find(id);
  // Told before the session is judged, so the page need not wait for the exit status. While
  // another session of the game is live, nothing is told.
  if (it != games_.end() && !it->second.HasLive()) TellRunning(id, false);
  if (!session->exited) {
    // The first process's status is on its way through the main loop; a
    // start whose status never comes (no child of ours) counts as a normal end.
    struct Late {
      GameSessions* self;
      std::weak_ptr<bool> alive;
      std::string id;
      std::shared_ptr<Session> session;
    };
    // This timer's id is not kept, so the destructor cannot remove it; the weak alive pointer
    // makes a late call do nothing. If the status came within the 2 s, the exit callback has
    // judged the session already. Otherwise status keeps its initial 0.
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 2000,
        [](gpointer data) -> gboolean {
          auto* late = static_cast<Late*>(data);
          if (!late->alive.expired() && *late->alive.lock() && !late->session->exited) {
            late->session->exited = true;
            late->self->Decide(late->id, late->session);
          }
          return G_SOURCE_REMOVE;
        },
        new Late{this, alive_, id, session}, [](gpointer data) { delete static_cast<Late*>(data); });
    return;
  }
  Decide(id, session);
}

void GameSessions::Decide(const std::string& id, const std::shared_ptr<Session>& session) {
  // Both events call this in either order, and the first to come returns here; the second does the
  // work.
  if (!session->ended || !session->exited) return;
  const auto it = games_.find(id);
  if (it == games_.end()) return;
  Game& game = it->second;
  const auto place = std::find(game.sessions.begin(), game.sessions.end(), session);
  // A session already taken out of the list was judged before, so a repeated call changes nothing.
  if (place == game.sessions.end()) return;
  game.sessions.erase(place);
  const std::string output = session->log ? session->log->Finish() : std::string();
  const int64_t micros = session->endedMono - session->startedMono;
  game_launch::EarlyEnd early;
  const std::string first = session->log ? session->log->FirstLines() : std::string();
  // A session the player stopped is not judged as a failed start, however short. The window is in
  // seconds and depends on the first lines of output: with a window of 10, a session of 9.5 s is
  // judged and one of 10 s is not.
  if (!session->stopped && micros < game_launch::FailedStartWindow(first) * G_USEC_PER_SEC)
    early = game_launch::JudgeEarlyEnd(session->status, output, first);
  if (early.failed) {
    g_warning("game %s failed to start (wait status %d): no play time; its output is in %s", id.c_str(),
              session->status, LogPath(id).c_str());
    common::PageCaller* page = page_->Page();
    const std::string logPath = session->log ? session->log->Path() : std::string();
    // The alert is the fallback for a page that is gone or does not take the call.
    if (!page || !page->CallPageFunction("OnGameStartFailed", {id, early.message, logPath}))
      page_->AlertBox(early.message);
  } else {
    game.played.emplace_back(session->startedMono, session->endedMono);
    // A session that waited for its status can be judged after one that ended later, so the later
    // end must be kept.
    game.lastEndReal = std::max(game.lastEndReal, session->endedReal);
  }
  // Spans gather until no session is left: if one copy of the game ends while another plays on,
  // its time waits in played for the joint total.
  if (game.sessions.empty()) Credit(id, game);
}

void GameSessions::Credit(const std::string& id, Game& game) {
  // The path, total and end time are copied out first, since erasing the entry below ends the life
  // of game. The id is used after that as well, so callers must not pass a reference to the map's
  // own key.
  const std::string path = game.path;
  // Runs even when no session counted as play.
  game_launch::RunAfterCommand(game.after, game.afterFolder, game.afterEnvironment);
  const bool any = !game.played.empty();
  const int64_t seconds = UnionSeconds(game.played);
  const int64_t endedAt = game.lastEndReal;
  // With the game over, a pending SIGKILL must not fire later on a new start with the same id.
  if (game.hardStop) g_source_remove(game.hardStop);
  games_.erase(id);
  if (!any) return;
  // The start is worked back from the end: an end at 5000 with 3600 s of play is logged as
  // starting at 1400. The length comes from the monotonic clock, so a changed system clock does
  // not alter it.
  game_launch::LogPlay(gameDataIni_, id, endedAt - seconds, seconds);
  const std::string secondsText = std::to_string(seconds);
  const std::string endedText = std::to_string(endedAt);
  common::PageCaller* page = page_->Page();
  // A page that takes the call saves the time itself; writing to the file as well would count it
  // twice.
  if (page && page->CallPageFunction("OnGamePlayed", {id, secondsText, endedText, path})) return;
  g_message("no page took the play time of game %s: written to the library directly", id.c_str());
  game_launch::AddPlayToLibraryFile(gameDataIni_, id, path, seconds, endedAt);
}

bool GameSessions::Stop(const std::string& id) {
  const auto it = games_.find(id);
  if (it == games_.end() || !it->second.HasLive()) return false;
  Game& game = it->second;
  for (const auto& session : game.sessions) {
    if (session->ended) continue;
    // Set before the signals go out, so that a quick death by SIGTERM is already known as a stop
    // when Decide looks at it.
    session->stopped = true;
    for (const pid_t pid : services::SessionTree(paths_.procRoot, session->leader))
      if (!(session->kept && pid == session->leader)) ::kill(pid, SIGTERM);
  }
  g_message("game %s asked to end (SIGTERM)", id.c_str());
  // A second Stop sends SIGTERM again but does not push back the deadline of the first. The plain
  // self pointer in the timer's data holds because the destructor and Credit both remove the
  // timer.
  if (!game.hardStop) {
    struct Later {
      GameSessions* self;
      std::string id;
    };
    game.hardStop = g_timeout_add_full(
        G_PRIORITY_DEFAULT, kStopGraceMs,
        [](gpointer data) -> gboolean {
          auto* later = static_cast<Later*>(data);
          later->self->HardStop(later->id);
          return G_SOURCE_REMOVE;
        },
        new Later{this, id}, [](gpointer data) { delete static_cast<Later*>(data); });
  }
  return true;
}

void GameSessions::HardStop(const std::string& id) {
  const auto it = games_.find(id);
  if (it == games_.end()) return;
  Game& game = it->second;
  // The timer ends itself on return, so its id is cleared here; otherwise Credit or the destructor
  // would try to remove a source that is gone.
  game.hardStop = 0;
  bool left = false;
  for (const auto& session : game.sessions) {
    if (session->ended) continue;
    // The process tree is read afresh, as it may have changed since SIGTERM.
    for (const pid_t pid : services::SessionTree(paths_.procRoot, session->leader)) {
      if (session->kept && pid == session->leader) continue;
      left = true;
      ::kill(pid, SIGKILL);
    }
  }
  // When only the keeper remains there was nothing to kill, and Wine's server is left alone too.
  if (!left) return;
  g_message("game %s did not end in %d s: killed", id.c_str(), kStopGraceMs / 1000);
  if (!game.windows || game.wineserver.empty()) return;
  // Only the server of this game's prefix: other prefixes' games go on.
  const platform::Result<void> killed =
      services::SpawnDetached({game.wineserver, "-k"}, "", {"WINEPREFIX=" + game.winePrefix}, nullptr);
  if (!killed)
    g_warning("cannot end Wine's server of %s: %s", game.winePrefix.c_str(), killed.reason().c_str());
}

// The page gets 1 or 0 if there is one; the change callback runs with or without a page, after
// games_ has been updated, so it can ask RunningGames for the new set.
void GameSessions::TellRunning(const std::string& id, bool running) {
  if (common::PageCaller* page = page_->Page())
    page->CallPageFunction("OnGameRunning", {id, int32_t{running}});
  if (changed_) changed_();
}

}  // namespace launcher

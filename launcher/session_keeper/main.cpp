// velto-session: the first process of a game's session. It runs the game
// as its child and, as the child subreaper, adopts every process the game
// leaves behind (a launcher that ends at once, a program that daemonizes
// with setsid or a double fork), so that the session lasts as long as
// anything of the game runs. It ends with the game's own exit status (or
// signal) once nothing of the game is left but Wine's server, which serves
// every game of its prefix and is not waited for.
//
//   velto-session /usr/bin/wine /games/star/star.exe -windowed
//
// SIGTERM does not end it (the launcher's stop signals every process of the
// game, and this one must stay to reap them); SIGKILL does.
#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

bool IsNumber(const char* name) {
  if (!*name) return false;
  for (const char* c = name; *c; ++c)
    if (*c < '0' || *c > '9') return false;
  return true;
}

// "pid (comm) state ppid …" of a process: its command name and parent.
bool ReadStat(const std::string& pid, std::string* comm, long* ppid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  *comm = text.substr(open + 1, close - open - 1);
  char state = 0;
  return std::sscanf(text.c_str() + close + 1, " %c %ld", &state, ppid) == 2;
}

// Whether every child left is a Wine server (there may be none).
bool OnlyWineServersLeft() {
  const long self = static_cast<long>(::getpid());
  DIR* dir = ::opendir("/proc");
  if (!dir) return false;
  bool only = true;
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsNumber(entry->d_name)) continue;
    std::string comm;
    long ppid = 0;
    if (ReadStat(entry->d_name, &comm, &ppid) && ppid == self && comm.rfind("wineserver", 0) != 0) {
      only = false;
      break;
    }
  }
  ::closedir(dir);
  return only;
}

[[noreturn]] void EndAs(int status) {
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    ::signal(signal, SIG_DFL);
    ::kill(::getpid(), signal);
  }
  std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT…]\n", argv[0]);
    return 2;
  }
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
    std::fprintf(stderr, "velto-session: cannot adopt the game's processes: %s\n", std::strerror(errno));
  ::signal(SIGTERM, SIG_IGN);
  ::signal(SIGINT, SIG_IGN);
  ::signal(SIGHUP, SIG_IGN);
  const pid_t game = ::fork();
  if (game < 0) {
    std::fprintf(stderr, "velto-session: cannot start %s: %s\n", argv[1], std::strerror(errno));
    return 127;
  }
  if (game == 0) {
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    ::execv(argv[1], argv + 1);
    // The words the system uses ("Exec format error", "No such file or
    // directory"), for the launcher's message of a failed start.
    std::fprintf(stderr, "velto-session: cannot execute %s: %s\n", argv[1], std::strerror(errno));
    std::_Exit(127);
  }
  // Every change of what is left comes with a reaped child: a process is
  // adopted when its parent ends, and that parent was a child here or is
  // below one that still runs. So the check after each end suffices.
  int gameStatus = 0;
  bool gameEnded = false;
  for (;;) {
    int status = 0;
    const pid_t reaped = ::waitpid(-1, &status, 0);
    if (reaped < 0) {
      if (errno == EINTR) continue;
      break;  // ECHILD: nothing is left
    }
    if (reaped == game) {
      gameStatus = status;
      gameEnded = true;
    }
    if (gameEnded && OnlyWineServersLeft()) break;
  }
  EndAs(gameStatus);
}

/*
 * Runs the launcher as a child process with private folders and lets a test talk to it through two
 * ini files. The script written before launch defines T. Page code stores values with T.put, which
 * Result and the WaitResult calls read back, while Tell writes the requests that T.get and T.when
 * read. Environment builds the variables for both the spawned launchers and RunCommand. The free
 * functions below inspect the outcome from outside, through /proc and the xdotool and xprop tools,
 * and WindowManager makes sure that a window manager is there.
 */
#include "tests/launcher/launcher_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ini_file.h"

extern char** environ;

namespace launcher_test {
namespace {

// Defines T for the test scripts (the temporary paths hold no quotes).
std::string Prelude(const std::string& results, const std::string& requests) {
  // Section 't' must match the one that Result and Tell use. T.when polls every 50 ms until its
  // key is non-empty, so telling it an empty value never fires the callback.
  return "var T = {results: " + std::string("'") + results + "', requests: '" + requests +
         "',\n"
         "  page: location.pathname.slice(-3),\n"
         "  put: function (k, v) { window.external.SetConfigString('t', k, String(v), T.results); },\n"
         "  get: function (k) { return window.external.GetConfigString('t', k, T.requests); },\n"
         "  when: function (k, f) { var id = setInterval(function () {\n"
         "    if (T.get(k) !== '') { clearInterval(id); f(); } }, 50); }};\n";
}

}  // namespace

LauncherProcess::LauncherProcess(const std::string& script, int toolsPort)
    : script_(script), toolsPort_(toolsPort) {
  ::chmod(runtime_.path().c_str(), 0700);
  // Each test gets its own copy of the program folder, so changes to it do not reach the build
  // output or another test.
  std::filesystem::copy(
      VELTO_PROGRAM_DIR, program_.path(),
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

// Covers only the process in pid_; those from StartAnother belong to the caller. The waitpid after
// SIGKILL leaves no zombie behind.
LauncherProcess::~LauncherProcess() {
  if (pid_ > 0 && Running()) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void LauncherProcess::Start() {
  // Beside the program folder, so that a test may make that one read-only
  // or full.
  const std::string scriptFile = exchange_ / "test-script.js";
  // Must be written before the spawn, since the environment passes only the file's path.
  testing_support::WriteFile(scriptFile, Prelude(ResultsFile(), exchange_ / "requests.ini") + script_);
  pid_ = StartAnother();
}

// Returns the new pid, or -1 if the spawn fails. The caller has to reap it. The entries of
// extraEnv are appended without removing earlier ones of the same name, unlike those of extraEnv_.
pid_t LauncherProcess::StartAnother(const std::vector<std::string>& extraEnv) const {
  std::vector<std::string> env = Environment();
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp;
  // envp points into the strings of env, so env must not change or go away before the spawn.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string exe = program_ / "Velto";
  char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid = -1;
  return pid;
}

LauncherProcess::CommandRun LauncherProcess::RunCommand(const std::vector<std::string>& args) const {
  // A launcher it starts runs the test's script too.
  const std::string scriptFile = exchange_ / "test-script.js";
  // Works without a prior Start, and leaves a script that is already there alone, as a running
  // launcher may be using it.
  if (!testing_support::Exists(scriptFile))
    testing_support::WriteFile(scriptFile, Prelude(ResultsFile(), exchange_ / "requests.ini") + script_);
  std::vector<std::string> env = Environment();
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = program_ / "Velto";
  std::vector<std::string> words = args;
  std::vector<char*> argv{exe.data()};
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  CommandRun run;
  g_autofree gchar* out = nullptr;
  g_autofree gchar* err = nullptr;
  gint wait = 0;
  // Blocks until the command ends, collecting both outputs. If it cannot be started, run keeps its
  // initial values.
  if (g_spawn_sync(nullptr, argv.data(), envp.data(), G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &wait,
                   nullptr)) {
    // Here status is the decoded exit code, with -1 for death by a signal; WaitExit returns the
    // raw wait status instead.
    run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    run.out = out ? out : "";
    run.err = err ? err : "";
  }
  return run;
}

std::vector<std::string> LauncherProcess::Environment() const {
  const std::string scriptFile = exchange_ / "test-script.js";
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // Drops inherited settings that would tie the launcher to the developer's session or language.
    // The '=' keeps each match to one exact name, while "VELTO_" removes the whole family.
    if (entry.rfind("XDG_CONFIG_HOME=", 0) == 0 || entry.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
        entry.rfind("XDG_DATA_HOME=", 0) == 0 || entry.rfind("XDG_CONFIG_DIRS=", 0) == 0 ||
        entry.rfind("DESKTOP_STARTUP_ID=", 0) == 0 || entry.rfind("XDG_ACTIVATION_TOKEN=", 0) == 0 ||
        entry.rfind("VELTO_", 0) == 0 || entry.rfind("LANGUAGE=", 0) == 0 || entry.rfind("LC_ALL=", 0) == 0 ||
        entry.rfind("LC_MESSAGES=", 0) == 0 || entry.rfind("LANG=", 0) == 0)
      continue;
    env.push_back(entry);
  }
  env.push_back("XDG_CONFIG_HOME=" + config_.path());
  env.push_back("XDG_RUNTIME_DIR=" + runtime_.path());
  // The machine-wide registry store and the per-user state folder, private too.
  env.push_back("XDG_CONFIG_DIRS=" + (config_ / "system"));
  env.push_back("XDG_DATA_HOME=" + (config_ / "data"));
  env.push_back("VELTO_TOOLS_HOST=127.0.0.1");
  env.push_back("VELTO_TOOLS_PORT=" + std::to_string(toolsPort_));
  env.push_back("VELTO_TEST_SCRIPT=" + scriptFile);
  // The programs' default language (Chinese), whatever the developer's is.
  env.push_back("LANG=C.UTF-8");
  // A test's own entries replace those above.
  for (const std::string& extra : extraEnv_) {
    // The name keeps its '=': "LANG=de_DE.UTF-8" gives "LANG=", which does not match
    // "LANGUAGE=...". Every extra entry must therefore contain '='. If two share a name, the later
    // one wins.
    const std::string name = extra.substr(0, extra.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    env.push_back(extra);
  }
  return env;
}

std::string LauncherProcess::Result(const std::string& key) const {
  return common::ReadIniString("t", key, ResultsFile());
}

// Rereads the file on each poll, and returns an empty string if no value appears within the limit.
std::string LauncherProcess::WaitResult(const std::string& key, std::chrono::milliseconds limit) const {
  std::string value;
  WaitFor([&] { return !(value = Result(key)).empty(); }, limit);
  return value;
}

bool LauncherProcess::WaitResultContains(const std::string& key, const std::string& part,
                                         std::chrono::milliseconds limit) const {
  return WaitFor([&] { return Result(key).find(part) != std::string::npos; }, limit);
}

void LauncherProcess::Tell(const std::string& key, const std::string& value) const {
  common::WriteIniString("t", key, value, exchange_ / "requests.ini");
}

// Returns the raw wait status, so exit code 3 arrives as 768 and needs WEXITSTATUS; -1 means that
// the limit passed.
int LauncherProcess::WaitExit(std::chrono::milliseconds limit) {
  int status = -1;
  const bool ended = WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
  if (!ended) return -1;
  // The pid is reaped and may be reused by the system, so the destructor must not signal it.
  pid_ = -1;
  return status;
}

// Asking also reaps a child that has ended and discards its status. Call WaitExit first when the
// exit status matters.
bool LauncherProcess::Running() { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

std::set<pid_t> WebProcesses(pid_t launcher) {
  std::set<pid_t> found;
  std::vector<pid_t> tree{launcher};
  // Walks all descendants breadth first. The vector grows during the loop, hence the index instead
  // of iterators. Each thread lists only the children it created, so every task folder is read; a
  // process that has vanished simply adds none.
  for (size_t i = 0; i < tree.size(); ++i) {
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(tree[i]) + "/task", error)) {
      std::ifstream children(task.path() / "children");
      for (pid_t child; children >> child;) tree.push_back(child);
    }
  }
  for (pid_t pid : tree) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    // The kernel cuts comm to 15 characters, so "WebKitWebProcess" shows up without its last
    // letter.
    if (std::getline(comm, name) && name.rfind("WebKitWebProces", 0) == 0) found.insert(pid);
  }
  return found;
}

// The link text looks like "pid:[4026531836]"; equal texts mean the same namespace. Empty if the
// link cannot be read.
std::string PidNamespace(pid_t pid) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/ns/pid", error).string();
}

// Sums the resident size of the WebKit library's non-writable mappings. In smaps a header line
// with an address range opens each mapping, and field lines follow. The engine flag carries the
// header's verdict to them, so "Rss: 340 kB" adds 340 only under a matching header. The second
// word is thus either the permissions or a number.
size_t EngineLibraryResidentKb(pid_t pid) {
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  size_t kb = 0;
  bool engine = false;
  for (std::string line; std::getline(smaps, line);) {
    std::istringstream words(line);
    std::string range, perms;
    words >> range >> perms;
    if (range.find('-') != std::string::npos && range.back() != ':')
      engine = perms.size() == 4 && perms[1] != 'w' && line.find("/libwebkit2gtk-") != std::string::npos;
    else if (engine && range == "Rss:") kb += std::stoul(perms);
  }
  return kb;
}

// Returns standard output with its trailing newline. Error output and the exit status are dropped,
// so a failing command usually just looks empty.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    ::pclose(pipe);
  }
  return out;
}

Geometry WindowGeometry(const std::string& window) {
  Geometry g;
  std::istringstream in(Shell("xdotool getwindowgeometry " + window));
  std::string line;
  while (std::getline(in, line)) {
    // Both patterns are tried on every line; one that does not match leaves the fields as they
    // were. The leading space skips the indentation.
    std::sscanf(line.c_str(), " Position: %d,%d", &g.x, &g.y);
    std::sscanf(line.c_str(), " Geometry: %dx%d", &g.width, &g.height);
  }
  return g;
}

// The name is a regular expression matched against the whole title, so alternatives need
// parentheses for both anchors to apply. It sits in single quotes and must not contain one. The
// size tells the wanted window from others of the same process and title.
std::vector<std::string> FindWindows(pid_t pid, const std::string& name, int width, int height) {
  std::vector<std::string> found;
  std::istringstream in(Shell("xdotool search --pid " + std::to_string(pid) + " --name '^" + name + "$'"));
  std::string id;
  while (in >> id) {
    Geometry g = WindowGeometry(id);
    if (g.width == width && g.height == height) found.push_back(id);
  }
  return found;
}

std::string MainWindow(pid_t launcher) {
  std::vector<std::string> found;
  // Its title is "星岚", or "Velto" in English.
  WaitFor([&] { return !(found = FindWindows(launcher, "(星岚|Velto)", 1000, 600)).empty(); });
  return found.empty() ? "" : found.front();
}

std::string WindowState(const std::string& window) {
  const std::string out = Shell("xprop -id " + window + " WM_STATE");
  for (const char* state : {"Normal", "Iconic", "Withdrawn"})
    if (out.find(std::string("window state: ") + state) != std::string::npos) return state;
  return "Withdrawn";  // no WM_STATE: never managed, or unmapped
}

// Gives 0 by 0 if xdotool prints nothing usable.
std::pair<int, int> ScreenSize() {
  int w = 0, h = 0;
  std::sscanf(Shell("xdotool getdisplaygeometry").c_str(), "%d %d", &w, &h);
  return {w, h};
}

WindowManager::WindowManager() {
  // The root's check window must exist: a manager that has gone leaves the
  // property behind.
  auto running = [] {
    const std::string check = Shell("xprop -root _NET_SUPPORTING_WM_CHECK");
    const size_t at = check.find("window id # ");
    if (at == std::string::npos) return false;
    // 12 is the length of "window id # ", so "window id # 0x60000a" yields "0x60000a". That window
    // is then asked for the same property, which only a living one can answer.
    const std::string id = check.substr(at + 12, check.find_first_of(" \n", at + 12) - at - 12);
    return Shell("xprop -id " + id + " _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
  };
  if (running()) {
    ok_ = installed_ = true;
    return;
  }
  g_autofree gchar* openbox = g_find_program_in_path("openbox");
  installed_ = openbox != nullptr;
  char* argv[] = {const_cast<char*>("openbox"), nullptr};
  // installed_ stays true when openbox exists but fails to start, so a caller can tell that from a
  // missing program.
  if (!installed_ || ::posix_spawnp(&pid_, "openbox", nullptr, nullptr, argv, environ) != 0) {
    pid_ = -1;
    return;
  }
  // Generous: on a loaded machine its start has taken over 10 s.
  ok_ = WaitFor(running, 60s);
}

WindowManager::~WindowManager() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

}  // namespace launcher_test

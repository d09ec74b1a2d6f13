#pragma once
// One launcher per login session. The first process holds an advisory lock
// on <runtime>/<name>.lock (released by the kernel however the process
// ends) and listens on <runtime>/<name>.sock; a later process finds the lock
// taken, sends "raise" over the socket and gives way. The request carries the
// later process's activation token (startup id), which desktops with focus
// stealing prevention want before they let a window come forward:
//
//   auto instance = SingleInstance::Acquire("ProgramMutex", {filesFolder, programFolder});
//   if (!instance)
//     return SingleInstance::NotifyRunning("ProgramMutex", StartupToken(), {filesFolder, programFolder});
//   ...
//   std::string token;
//   if (instance->AcceptRequest(&token)) Present(window, token);
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace platform {

class SingleInstance {
 public:
  // Takes the lock. Returns nullopt when another process of this session
  // holds it. When the session's runtime folder is unsafe (planted by
  // another user), lock and socket live in a private cache folder instead
  // (PrivateCacheFolder); when that cannot be had either (an unwritable
  // XDG_CACHE_HOME), in the first of `fallbackFolders` that can hold them
  // (a program passes where it keeps its files, then its program folder),
  // so that two launchers of one library still meet (logged with the reasons).
  // Only when no folder at all can hold the lock does the caller run as the
  // only instance (an empty object; logged). A socket that cannot listen is
  // logged too (later starts then cannot raise us).
  static std::optional<SingleInstance> Acquire(const std::string& name,
                                               const std::vector<std::string>& fallbackFolders = {});
  // Asks the running instance to come forward, handing over the activation
  // token (may be empty), in the folder whose lock it holds (the same folders
  // as Acquire). False when nobody answers (logged with the reason).
  static bool NotifyRunning(const std::string& name, const std::string& activationToken = {},
                            const std::vector<std::string>& fallbackFolders = {});
  // This process's activation token: XDG_ACTIVATION_TOKEN (Wayland) or
  // DESKTOP_STARTUP_ID (X11), "" when it was started without one.
  static std::string StartupToken();
  // Sends one command line (a "list", "run ID" or "stop ID" request of the
  // command line, without its line end) to the running instance and waits up
  // to `timeoutMs` for its answer, read until it closes. A failure when
  // nobody runs or answers.
  //
  //   auto answer = SingleInstance::Ask("VELTOMutex", "stop 12", folders);
  static Result<std::string> Ask(const std::string& name, const std::string& command,
                                 const std::vector<std::string>& fallbackFolders = {}, int timeoutMs = 10000);

  SingleInstance(SingleInstance&& other) noexcept;
  SingleInstance& operator=(SingleInstance&&) = delete;
  ~SingleInstance();

  // The environment variable naming a lock descriptor that a program started
  // again in place (exec) inherited from itself, still holding the lock:
  // Acquire takes it over instead of finding the lock taken.
  static constexpr char kInheritedLockVariable[] = "VELTO_INSTANCE_LOCK_FD";
  // The lock's descriptor (close-on-exec) or -1.
  int LockFd() const { return lockFd_; }

  // The listening socket (non-blocking) or -1; the UI watches it.
  int ListenFd() const { return listenFd_; }
  // Accepts one waiting client without blocking: its descriptor
  // (non-blocking, close-on-exec; the caller closes it), or -1.
  int AcceptClient();
  // Reads what the client sent so far into `got` without blocking: Raise
  // once it asked to come forward (its activation token, "" when none or
  // malformed, into `activationToken`), Other for anything else, Incomplete
  // while more is to come; Command for a "list", "run " or "stop " line
  // (the line, without its end, into `command`). The UI watches the descriptor
  // and gives a client a deadline, so that a silent one never blocks it:
  //
  //   int fd = instance.AcceptClient();  // when ListenFd() is readable
  //   ... when fd is readable:
  //   switch (SingleInstance::ReadClient(fd, got)) { ... }
  enum class ClientRequest { Incomplete, Raise, Command, Other };
  static ClientRequest ReadClient(int fd, std::string& got, std::string* activationToken = nullptr,
                                  std::string* command = nullptr);
  // The longest command line ReadClient takes.
  static constexpr size_t kMaxCommandLength = 256;

 private:
  static Result<std::string> RunningSocket(const std::string& name,
                                           const std::vector<std::string>& fallbackFolders);
  static Result<void> AskRunning(const std::string& name, const std::string& activationToken,
                                 const std::vector<std::string>& fallbackFolders);
  SingleInstance(int lockFd, int listenFd, std::string sockPath)
      : lockFd_(lockFd), listenFd_(listenFd), sockPath_(std::move(sockPath)) {}
  int lockFd_ = -1;
  int listenFd_ = -1;
  std::string sockPath_;
};

}  // namespace platform

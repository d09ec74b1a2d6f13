#pragma once
// A web process that ends at start in the engine's sandbox leaves every
// window of the program empty: the one check at start (web_sandbox.h) passes
// where bubblewrap can make its namespaces, yet it may still fail to bind
// what the engine asks of it for a web process (a HOME left pointing at
// another user's home, as `su` leaves it, whose ~/.Xauthority it cannot
// read; the accessibility bus's runtime folder gone, where the engine's own
// set-up in this process ends it with a fatal error). Then, before any page
// has come, the program starts again once in place (the same process id and
// arguments) with the sandbox off; the log says why, before and after.
//
//   webhost::ArmSandboxRestart();             // the sandbox was just turned on
//   webhost::NotePageCommitted();             // a main frame committed a page
//   webhost::OnWebProcessEnded("crashed");    // "web-process-terminated"
//   ...
//   if (auto why = webhost::TakeSandboxFailure()) ...   // the restarted program
#include <optional>
#include <string>

namespace webhost {

// A descriptor the program started again keeps (its single-instance lock,
// which must not be free for a moment), named to it by `variable`=<number>
// in its environment. Before ArmSandboxRestart.
void KeepDescriptorAcrossRestart(int fd, const std::string& variable);

// From now until the first page comes, a fatal signal of this process
// (SIGTRAP or SIGABRT: the engine's fatal errors while it sets up the
// sandbox) starts the program again without the sandbox.
void ArmSandboxRestart();

// A main frame committed a document: the web processes work as they are.
void NotePageCommitted();

// A view's web process ended. Before any page came and with the sandbox on,
// the program starts again without it (this returns only when that exec
// fails, logged); otherwise nothing happens here.
void OnWebProcessEnded(const std::string& reason);

// In the program started again: why its web processes must run without the
// sandbox (taken out of the environment, so that nothing the program starts
// inherits it); nothing in an ordinary start.
std::optional<std::string> TakeSandboxFailure();

}  // namespace webhost

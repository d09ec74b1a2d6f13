#pragma once
// The engine's sandbox for the web processes (bubblewrap): on wherever it
// can run, so that a page the programs show (the ad frame, a plug-in's site)
// runs without the user's files, network namespace or session bus. Where
// bubblewrap cannot make its namespaces (a container that forbids them, a
// system without unprivileged user namespaces) the engine would start no
// web process at all and every window would stay empty; there the web
// processes run as before, and the log says why once. Where the check passes
// and a web process still ends at start in the sandbox, the program starts
// again without it (sandbox_restart.h).
//
//   webhost::StartWebSandboxCheck();     // early in main: the check runs beside the start
//   ...
//   WebKitWebContext* ctx = webkit_web_context_new();
//   webhost::ApplyWebSandbox(ctx);       // before the context's first web process
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace webhost {

// Starts the check that bubblewrap works here (a run of `bwrap` with the
// namespaces the engine asks for), without waiting for it. Optional: the
// first ApplyWebSandbox runs the check itself when none was started.
void StartWebSandboxCheck();

// Why the sandbox cannot be used here, or nothing when it can (waits for the
// check; its answer is kept for the process's life).
std::optional<std::string> WebSandboxUnavailableReason();

// Turns the sandbox on for `context` when it can be used, else logs the
// reason. Call before the context starts a web process (the kit makes one
// context per process: SharedWebContext).
void ApplyWebSandbox(WebKitWebContext* context);

// Whether ApplyWebSandbox turned bubblewrap on (false where Flatpak or Snap
// confine the engine their own way).
bool WebSandboxIsOn();

}  // namespace webhost

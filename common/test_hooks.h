#pragma once
// Every switch that the tests set in the environment of the shipped programs,
// read here and nowhere else, so that one file shows all a test can change
// in a program and the README's test section lists the same names. Each
// function reads its variable at the call (a test may set it per process).
// Unset or empty means the program's ordinary behaviour.
//
// Only the programs of the build folder read them: the installed programs
// (`cmake --install`, the Debian package) are linked with no_test_hooks.cpp,
// where every switch is off.
//
//   if (const std::string file = common::test_hooks::PageScript(); !file.empty())
//     AddScriptFromFile(view, file);
#include <optional>
#include <string>

namespace common::test_hooks {

// VELTO_TEST_SCRIPT: a script file added to the launcher's own pages (main
// and settings windows; top frame, at document end): the display tests'
// remote control.
std::string PageScript();

// VELTO_TEST_UPDATE_KILL_AT: the step of a staged install at which the
// updater kills itself with SIGKILL, as a power loss would.
std::string UpdateKillStep();

// VELTO_TEST_HTTP_INIT_FAILS=1: Update and Softpick start as if the HTTP
// library could not be initialised.
bool HttpInitFails();

// VELTO_TEST_MESSAGE_BOX_LOG: a file to which Update and Softpick append
// each message box (caption, text, type, answer; tab-separated) instead of
// showing it. VELTO_TEST_MESSAGE_BOX_ANSWER=cancel answers Cancel, else OK.
std::string MessageBoxLog();
bool MessageBoxAnswersCancel();

// VELTO_TOOLS_SCHEME, VELTO_TOOLS_HOST, VELTO_TOOLS_PORT, VELTO_AD_HOST: the
// outside parties' addresses in place of the build's (the tests' loopback
// tools server). The callers check what they get.
std::optional<std::string> ToolsScheme();
std::optional<std::string> ToolsHost();
std::optional<std::string> ToolsPort();
std::optional<std::string> AdHost();

// VELTO_TEST_BWRAP: the program that the web sandbox's check runs in place
// of bubblewrap (a failing stand-in: the sandbox cannot be used).
std::optional<std::string> Bubblewrap();

// VELTO_TEST_WEB_SANDBOX_FAILS=1: a web process started in the engine's
// sandbox ends at once (as it does where bubblewrap cannot bind what the
// engine asks of it); one started without the sandbox runs as usual.
bool WebProcessFailsInSandbox();

// VELTO_TEST_RES_LOG: a file to which the programs append the path of each
// resource their pages fetch from the res scheme (one a line): which
// pictures a page really loaded.
std::string ResourceLog();
// VELTO_TEST_HIDDEN_SECONDS: how long the launcher's window stays hidden
// before its web processes are let go, in place of a minute.
std::optional<std::string> HiddenSeconds();

// VELTO_UPDATE_PUBLIC_KEY: the release key (hex) for a build made without
// one; a build's own key always wins.
std::optional<std::string> UpdatePublicKey();

}  // namespace common::test_hooks

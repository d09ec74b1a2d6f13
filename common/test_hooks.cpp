/*
 * Reads the test switches from the environment through one helper, Read, which looks the variable
 * up afresh at each call. The functions differ in what they make of a missing value: texts become
 * empty, flags become false, and the optional ones hand nullopt to the caller.
 */
#include "common/test_hooks.h"

#include <cstdlib>

namespace common::test_hooks {
namespace {

std::optional<std::string> Read(const char* name) {
  const char* value = std::getenv(name);
  // Setting a variable to nothing is thus the same as not setting it.
  if (!value || !*value) return std::nullopt;
  // Copied, because a later change of the environment may invalidate getenv's pointer.
  return std::string(value);
}

}  // namespace

std::string PageScript() { return Read("VELTO_TEST_SCRIPT").value_or(""); }
std::string UpdateKillStep() { return Read("VELTO_TEST_UPDATE_KILL_AT").value_or(""); }
// An empty optional never equals "1", so unset means false; so does a value such as "true".
bool HttpInitFails() { return Read("VELTO_TEST_HTTP_INIT_FAILS") == "1"; }
std::string MessageBoxLog() { return Read("VELTO_TEST_MESSAGE_BOX_LOG").value_or(""); }
bool MessageBoxAnswersCancel() { return Read("VELTO_TEST_MESSAGE_BOX_ANSWER") == "cancel"; }
std::optional<std::string> ToolsScheme() { return Read("VELTO_TOOLS_SCHEME"); }
std::optional<std::string> ToolsHost() { return Read("VELTO_TOOLS_HOST"); }
std::optional<std::string> ToolsPort() { return Read("VELTO_TOOLS_PORT"); }
std::optional<std::string> AdHost() { return Read("VELTO_AD_HOST"); }
std::optional<std::string> Bubblewrap() { return Read("VELTO_TEST_BWRAP"); }
bool WebProcessFailsInSandbox() { return Read("VELTO_TEST_WEB_SANDBOX_FAILS") == "1"; }
std::optional<std::string> HiddenSeconds() { return Read("VELTO_TEST_HIDDEN_SECONDS"); }
std::optional<std::string> UpdatePublicKey() { return Read("VELTO_UPDATE_PUBLIC_KEY"); }
std::string ResourceLog() { return Read("VELTO_TEST_RES_LOG").value_or(""); }

}  // namespace common::test_hooks

/*
 * Checks that variables the program sets for itself do not reach what it starts. SetOwnVariable
 * changes the live environment, while UserEnviron and UserLaunchContext give the values from
 * before its first call, so the user's values must be set up ahead of it.
 */
#include "platform/own_environment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Keeps an unset variable apart from an empty one: what the user never had must be absent, not
// blank.
std::optional<std::string> ValueIn(gchar** env, const char* name) {
  const char* value = g_environ_getenv(env, name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// Each own variable reaches what we start as the user had it, however often
// the program set it afterwards; other variables pass unchanged.
TEST(OwnEnvironment, StartedProgramsGetTheUsersOwnValues) {
  g_setenv("VELTO_OWN_SET", "user's", TRUE);
  g_unsetenv("VELTO_OWN_UNSET");
  g_setenv("VELTO_OWN_OTHER", "kept", TRUE);
  common::SetOwnVariable("VELTO_OWN_SET", "ours");
  // This second call must not save "ours" as the user's value.
  common::SetOwnVariable("VELTO_OWN_SET", "ours again");
  common::SetOwnVariable("VELTO_OWN_UNSET", "ours");
  EXPECT_STREQ(g_getenv("VELTO_OWN_SET"), "ours again");
  EXPECT_STREQ(g_getenv("VELTO_OWN_UNSET"), "ours");

  g_auto(GStrv) env = common::UserEnviron();
  EXPECT_EQ(ValueIn(env, "VELTO_OWN_SET"), "user's");
  EXPECT_EQ(ValueIn(env, "VELTO_OWN_UNSET"), std::nullopt);
  EXPECT_EQ(ValueIn(env, "VELTO_OWN_OTHER"), "kept");

  g_autoptr(GAppLaunchContext) context = common::UserLaunchContext();
  g_auto(GStrv) launched = g_app_launch_context_get_environment(context);
  EXPECT_EQ(ValueIn(launched, "VELTO_OWN_SET"), "user's");
  EXPECT_EQ(ValueIn(launched, "VELTO_OWN_UNSET"), std::nullopt);
}

}  // namespace

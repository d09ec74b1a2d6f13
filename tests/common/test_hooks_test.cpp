// The test switches: read at each call, unset and empty alike mean off, and
// the release key taken from them outlives the reading (the programs verify
// with it long after).
#include "common/test_hooks.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "product/update_public_key.h"

namespace common {
namespace {

// Sets a variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
  ~ScopedEnv() { ::unsetenv(name_); }

 private:
  const char* name_;
};

TEST(TestHooks, ReadAtEachCallAndEmptyMeansOff) {
  ::unsetenv("VELTO_TEST_MESSAGE_BOX_ANSWER");
  EXPECT_FALSE(test_hooks::MessageBoxAnswersCancel());
  {
    ScopedEnv answer("VELTO_TEST_MESSAGE_BOX_ANSWER", "cancel");
    EXPECT_TRUE(test_hooks::MessageBoxAnswersCancel());
  }
  ScopedEnv empty("VELTO_TOOLS_HOST", "");
  EXPECT_EQ(test_hooks::ToolsHost(), std::nullopt);
  ScopedEnv kill("VELTO_TEST_UPDATE_KILL_AT", "move:1");
  EXPECT_EQ(test_hooks::UpdateKillStep(), "move:1");
}

TEST(TestHooks, TheReleaseKeyFromTheEnvironmentIsTheOneGiven) {
  ::unsetenv("VELTO_UPDATE_PUBLIC_KEY");
  if (UpdatePublicKey()) GTEST_SKIP() << "this build has a release key of its own";
  const std::string hex = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
  ScopedEnv key("VELTO_UPDATE_PUBLIC_KEY", hex.c_str());
  EXPECT_EQ(UpdatePublicKey(), ParsePublicKey(hex));
}

}  // namespace
}  // namespace common

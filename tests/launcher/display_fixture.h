#pragma once
// A suite of display tests of the real launcher: one window manager for the
// whole suite (minimised and hidden states need one); each test is skipped
// without a display or without openbox, and fails when openbox is there but
// did not come up.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/launcher/launcher_process.h"

namespace launcher_test {

class DisplayFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { wm_ = new WindowManager(); }
  static void TearDownTestSuite() {
    delete wm_;
    wm_ = nullptr;
  }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    VELTO_REQUIRE_WINDOW_MANAGER(*wm_);
  }

 private:
  static inline WindowManager* wm_ = nullptr;
};

}  // namespace launcher_test

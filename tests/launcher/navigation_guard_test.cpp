// The main window's navigation guard: which addresses may be shown, and what
// a refused one hands to the dropped-file rule.
#include "launcher/navigation_guard.h"

#include <gtest/gtest.h>

namespace {

using launcher::IsAdmittedAddress;
using launcher::RefusedTarget;

TEST(NavigationGuard, AdmitsOnlyTheMainPageAndTheAdFrameOfThisProgram) {
  struct {
    const char* url;
    bool admitted;
  } cases[] = {
      {"res:///opt/velto/Velto/104", true},
      {"res:///opt/velto/Velto/182", true},
      {"res:///opt/my%20games/%E6%98%9F/Velto/104", true},  // escaped folder
      {"res:///opt/velto/Velto/136", false},                // the help page
      {"res:///opt/velto/Velto/103", false},                // settings page
      {"res:///opt/velto/velto/104", false},                // case counts
      {"res:///opt/velto/Other/104", false},                // another program
      {"res:///opt/velto/Velto/104#top", false},            // the tail is exact
      {"res:///opt/velto/Velto/1040", false},
      {"res:///opt/velto/XVelto/104", false},
      {"res://Velto/104", true},                            // the short form's tail
      {"http://example.com/Velto/104", false},              // foreign, same tail
      {"file:///opt/velto/Velto/104", false},
      {"file:///home/u/game.exe", false},
      {"about:blank", false},
      {"", false},
      {"res:", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAdmittedAddress(c.url, "Velto"), c.admitted) << c.url;
}

TEST(NavigationGuard, ARefusedFileAddressGivesItsLocalPath) {
  EXPECT_EQ(RefusedTarget("file:///home/u/my%20game.exe", "/home/u/my game.exe"),
            "/home/u/my game.exe");
  EXPECT_EQ(RefusedTarget("http://example.com/x", ""), "http://example.com/x");
}

}  // namespace

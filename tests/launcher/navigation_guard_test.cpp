// The main window's navigation guard: which whole addresses may be shown,
// and that only a dropped file goes on to the game rules.
#include "launcher/navigation_guard.h"

#include <gtest/gtest.h>

namespace {

using launcher::GuardAnswer;
using launcher::JudgeNavigation;

TEST(NavigationGuard, AdmitsOnlyTheMainPageAndTheAdFrameOfThisProgram) {
  const std::string program = "/opt/velto/Velto";
  struct {
    const char* url;
    bool admitted;
  } cases[] = {
      {"res:///opt/velto/Velto/104", true},
      {"res:///opt/velto/Velto/182", true},
      {"res:///opt/velto/Velto/104#top", true},  // the fragment and
      {"res:///opt/velto/Velto/104?x=1", true},  // the query aside
      {"res:///opt/velto/./Velto/104", true},    // dot segments removed
      {"RES:///opt/velto/Velto/104", true},      // the scheme's case
      {"res:///opt/velto/Velto/136", false},     // the help page
      {"res:///opt/velto/Velto/103", false},     // settings page
      {"res:///opt/velto/velto/104", false},     // case counts
      {"res:///opt/velto/Other/104", false},     // another program
      {"res:///elsewhere/Velto/104", false},     // another folder, same tail
      {"res:///opt/velto/Velto/1040", false},
      {"res:///opt/velto/XVelto/104", false},
      {"res://127.0.0.1/opt/velto/Velto/104", false},  // a host
      {"res://127.0.0.1/x/Velto/104", false},
      {"res://Velto/104", false},                         // the short form
      {"res://:8/opt/velto/Velto/104", false},            // a port
      {"res:///opt/velto/Velto/104/../182", true},        // is 182 itself
      {"res:///opt/velto/%2E%2E/velto/Velto/104", true},  // as the engine reads it
      {"res:///opt/velto/Velto/10%34", false},            // decodes to 104; the res handler
      {"res:///opt/velto/Velto/%31%30%34", false},        // reads it as written: no page
      {"res:///opt/velto/Velto%2F104", false},            // nor this
      {"res:///opt/velto/Velto/104?q=1#f", true},         // the page with a query and fragment
      {"res:///opt/velto/Velto/104%00", false},
      {"http://example.com/opt/velto/Velto/104", false},  // foreign, same path
      {"file:///opt/velto/Velto/104", false},
      {"javascript:'res:///opt/velto/Velto/104'", false},
      {"data:text/html,res:///opt/velto/Velto/104", false},
      {"about:blank", false},
      {"", false},
      {"res:", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JudgeNavigation(c.url, false, program) == GuardAnswer::Admit, c.admitted) << c.url;
}

TEST(NavigationGuard, TheProgramFolderIsComparedEscapedOrNot) {
  const std::string program = "/home/u/my games/星岚#1/Velto";
  EXPECT_EQ(launcher::ResPageAddress(program, "104"), "res:///home/u/my%20games/星岚%231/Velto/104");
  EXPECT_EQ(JudgeNavigation("res:///home/u/my%20games/%E6%98%9F%E5%B2%9A%231/Velto/104", false, program),
            GuardAnswer::Admit);
  EXPECT_EQ(JudgeNavigation("res:///home/u/my%20games/星岚#1/Velto/104", false, program), GuardAnswer::Refuse)
      << "an unescaped # starts the fragment";
  EXPECT_EQ(JudgeNavigation("res:///opt/velto/Velto/104", false, ""), GuardAnswer::Refuse);
}

TEST(NavigationGuard, OnlyADroppedFileGoesOnToTheGameRules) {
  const std::string program = "/opt/velto/Velto";
  EXPECT_EQ(JudgeNavigation("file:///home/u/my%20game.exe", true, program), GuardAnswer::DroppedFile);
  // An address the page or a frame navigates to is no drop, whatever it names.
  EXPECT_EQ(JudgeNavigation("file:///home/u/my%20game.exe", false, program), GuardAnswer::Refuse);
  EXPECT_EQ(JudgeNavigation("http://example.com/setup.exe", false, program), GuardAnswer::Refuse);
  EXPECT_EQ(JudgeNavigation("res:///opt/velto/Velto/136", false, program), GuardAnswer::Refuse);
}

}  // namespace

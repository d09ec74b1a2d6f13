#pragma once
// The main page of a real launcher, driven statement by statement: each
// statement is evaluated in the page once it has loaded, and its value comes
// back as text. Give the launcher kPageDriverScript.
//
//   launcher_test::LauncherProcess launcher(launcher_test::kPageDriverScript);
//   launcher.Start();
//   launcher_test::PageDriver page(launcher);
//   EXPECT_EQ(page.Do("$('#sortable2 li').length"), "0");
#include <map>
#include <string>

#include "tests/launcher/launcher_process.h"

namespace launcher_test {

// Runs "cmdN" of the test in the main page, reports its value as "rN".
extern const char kPageDriverScript[];

class PageDriver {
 public:
  explicit PageDriver(LauncherProcess& launcher) : launcher_(launcher) {}
  // The statement's value ("(empty)" for "", "threw …" for an exception; ""
  // when the page did not answer within a minute).
  std::string Do(const std::string& statement);

 private:
  LauncherProcess& launcher_;
  int sent_ = 0;
};

}  // namespace launcher_test

// What the load-error page may ask of its window by address: only its own
// page (as IsSamePage compares) with exactly one of the two queries.
#include <gtest/gtest.h>

#include "webhost/bridge/error_page_command.h"

namespace webhost {
namespace {

TEST(ErrorPageCommand, OnlyTheErrorPageItselfWithOneOfTheTwoQueries) {
  const std::string page = "res:///opt/Velto/Velto/230?lang=en";
  struct Case {
    const char* requested;
    ErrorPageCommand command;
  };
  const Case cases[] = {
      {"res:///opt/Velto/Velto/230?do=retry", ErrorPageCommand::Retry},
      {"res:///opt/Velto/Velto/230?do=close", ErrorPageCommand::Close},
      {"res:///opt/Velto/Velto/230?do=close#top", ErrorPageCommand::Close},  // a fragment aside
      {"res:///opt/Velto/Velto/230?lang=en", ErrorPageCommand::None},        // the page shown
      {"res:///opt/Velto/Velto/230", ErrorPageCommand::None},
      {"res:///opt/Velto/Velto/230?do=close&x=1", ErrorPageCommand::None},  // not exactly the query
      {"res:///opt/Velto/Velto/230?do=Retry", ErrorPageCommand::None},
      {"res:///opt/Velto/Velto/230#?do=close", ErrorPageCommand::None},          // in the fragment
      {"res:///opt/Velto/Velto/104?do=retry", ErrorPageCommand::None},           // another page
      {"res://127.0.0.1/opt/Velto/Velto/230?do=close", ErrorPageCommand::None},  // another host
      {"http://tools.example.com/opt/Velto/Velto/230?do=close", ErrorPageCommand::None},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorPageCommandOf(c.requested, page), c.command) << c.requested;
  EXPECT_EQ(ErrorPageCommandOf("res:///opt/Velto/Velto/230?do=retry", ""), ErrorPageCommand::None)
      << "no error page named";
}

}  // namespace
}  // namespace webhost

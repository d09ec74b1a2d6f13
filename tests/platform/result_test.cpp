// The set-up result type and its TRY helpers, the log writer's capture and
// the --verbose option.
#include "platform/result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/log.h"

namespace platform {
namespace {

// Succeeds with the length of the text, so "cde" gives 3. Two inputs fail: the empty text with a
// bare reason, and "denied" with an errno code.
Result<int> Parse(const std::string& text) {
  if (text.empty()) return Failure("empty");
  if (text == "denied") return Failure::FromErrno("open " + text, EACCES);
  return static_cast<int>(text.size());
}

// A chain of steps: the first failure comes out unchanged, nothing after it runs.
Result<int> Sum(const std::string& a, const std::string& b, int& steps) {
  // On failure the macro returns from Sum at once, so steps counts the parses that succeeded: "ab"
  // with "denied" leaves it at 1.
  VELTO_TRY_ASSIGN(const int first, Parse(a));
  ++steps;
  VELTO_TRY_ASSIGN(const int second, Parse(b));
  ++steps;
  return first + second;
}

Result<void> Check(const std::string& a, int& steps) {
  // Only success matters here and the length is dropped; a failure of Result<int> passes out as
  // one of Result<void>.
  VELTO_TRY(Parse(a));
  ++steps;
  return {};
}

TEST(Result, TryPassesTheFirstFailureOutUnchanged) {
  // A failure without errno has code 0. FromErrno builds its reason from the given text, a colon
  // and the system's message.
  const struct {
    std::string a, b;
    bool ok;
    int value, steps;
    std::string reason;
    int code;
  } cases[] = {
      {"ab", "cde", true, 5, 2, "", 0},
      {"", "cde", false, 0, 0, "empty", 0},
      {"ab", "denied", false, 0, 1, std::string("open denied: ") + g_strerror(EACCES), EACCES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + "+" + c.b);
    int steps = 0;
    const Result<int> sum = Sum(c.a, c.b, steps);
    EXPECT_EQ(sum.ok(), c.ok);
    EXPECT_EQ(static_cast<bool>(sum), c.ok);
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(sum.reason(), c.reason);
    EXPECT_EQ(sum.value_or(0), c.value);
    // The failure is read only where there is one; reason() and value_or() are also used on
    // successes, where the reason is empty.
    if (!c.ok) {
      EXPECT_EQ(sum.failure().code(), c.code);
    }
  }
  int steps = 0;
  EXPECT_TRUE(Check("a", steps));
  EXPECT_EQ(steps, 1);
  const Result<void> failed = Check("denied", steps);
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.failure().code(), EACCES);
  // Still 1 from the successful call, as the failed one returned before its increment.
  EXPECT_EQ(steps, 1);
}

TEST(Result, ValuesMoveOutAndFailuresTakeTheirContext) {
  Result<std::unique_ptr<int>> owned(std::make_unique<int>(7));
  // A unique_ptr cannot be copied, so the result is turned into an rvalue to let the value move
  // out.
  std::unique_ptr<int> taken = std::move(owned).value();
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, 7);
  const Failure inner = Failure::FromErrno("bind /run/x", EADDRINUSE);
  // Within puts the context and a colon before the reason and keeps the code.
  const Failure outer = inner.Within("bridge");
  EXPECT_EQ(outer.reason(), std::string("bridge: bind /run/x: ") + g_strerror(EADDRINUSE));
  EXPECT_EQ(outer.code(), EADDRINUSE);
  EXPECT_THROW(Result<int>(Failure("no")).value(), std::bad_variant_access);
}

TEST(Log, CaptureSeesOnlyTheProgramsAreasWhileItLives) {
  {
    LogCapture log;
    g_log_structured("Velto-Bridge", G_LOG_LEVEL_WARNING, "MESSAGE", "no bridge: %s", "why");
    g_log_structured("Velto", G_LOG_LEVEL_DEBUG, "MESSAGE", "started");
    // Begins with "Velto" but is not captured, while "Velto-Bridge" is: a common beginning is not
    // enough.
    g_log_structured("VeltoOther", G_LOG_LEVEL_WARNING, "MESSAGE", "not ours");
    g_log_structured("Gtk", G_LOG_LEVEL_WARNING, "MESSAGE", "the toolkit's");
    EXPECT_TRUE(log.Has(G_LOG_LEVEL_WARNING, "Velto-Bridge", "no bridge: why"));
    EXPECT_TRUE(log.Has(G_LOG_LEVEL_DEBUG, "Velto", "started"));
    EXPECT_FALSE(log.Has(G_LOG_LEVEL_DEBUG, "Velto-Bridge", "no bridge"));
    EXPECT_EQ(log.Lines().size(), 2u);
  }
  // Starts empty, so nothing carries over from the capture that ended with the block.
  LogCapture later;
  EXPECT_TRUE(later.Lines().empty());
}

TEST(Log, VerboseOptionIsTakenOutOfTheArguments) {
  // Repeated options are all removed and the order of the rest is kept; "--verbose=1" is not the
  // option and stays.
  const struct {
    std::vector<std::string> given, kept;
    bool verbose;
  } cases[] = {
      {{"Velto"}, {"Velto"}, false},
      {{"Velto", "--verbose"}, {"Velto"}, true},
      {{"Update", "--sync", "--verbose", "x", "--verbose"}, {"Update", "--sync", "x"}, true},
      {{"Softpick", "--verbose=1", "-v"}, {"Softpick", "--verbose=1", "-v"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given.size());
    // argv needs pointers to writable text, so the strings are copied and must outlive argv.
    std::vector<std::string> storage = c.given;
    std::vector<char*> argv;
    for (std::string& arg : storage) argv.push_back(arg.data());
    // Mirrors the argv of main, whose closing null pointer argc does not count.
    argv.push_back(nullptr);
    int argc = static_cast<int>(storage.size());
    EXPECT_EQ(TakeVerboseOption(argc, argv.data()), c.verbose);
    std::vector<std::string> kept(argv.begin(), argv.begin() + argc);
    EXPECT_EQ(kept, c.kept);
    // The null moves down with the arguments: the Update case goes from five to three, so argv[3]
    // must be null.
    EXPECT_EQ(argv[argc], nullptr);
  }
}

}  // namespace
}  // namespace platform

// The bridge with the real engine: calling rules, nesting, page calls from
// other threads, dialogs through the host. Runs under Xvfb.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/webhost/web_fixture.h"
#include "webhost/bridge/page_call.h"
#include "webhost/gtk/ui_thread.h"

namespace webhost::test {
namespace {

// One page function makes all the bridge calls and reports each outcome under a key, as type and
// value or as the error thrown. The test then compares the reports, so it checks what a script
// sees rather than what the native side returned.
TEST(BridgeDisplay, CallingRulesAsTheScriptSeesThem) {
  WebFixture f;
  ASSERT_TRUE(f.Load("1"));
  ASSERT_TRUE(f.CallPage("RunRules"));
  // Arguments are converted where possible: numeric text becomes a number, and a number or an
  // array becomes text. Text that is no number and a number too large fail with different codes,
  // and the message names the method and the argument. An unknown method is the engine's own
  // TypeError, while errors from the bridge are plain Error objects ending in a code.
  const std::pair<const char*, const char*> expected[] = {
      {"lower", "number:1"},
      {"upper", "number:1"},
      {"unknown", "throw:TypeError:"},
      {"too-many", "throw:Error:Invalid number of parameters. (GetVersion) (0x8002000E)"},
      {"too-few", "throw:Error:Parameter not optional. (AddInts) (0x8002000F)"},
      {"numeric-text", "number:42"},
      {"letters", "throw:Error:Type mismatch. (AddInts, argument 1) (0x80020005)"},
      {"overflow", "throw:Error:Overflow. (AddInts, argument 1) (0x8002000A)"},
      {"number-as-string", "string:42"},
      {"array-as-string", "string:1,2,3"},
      {"unicode", "string:游戏 é"},
      {"bool", "boolean:true"},
      {"nothing", "undefined:undefined"},
      {"handler-throws", "throw:Error:path without a folder (0x80020009)"},
      {"page-handle", "boolean:true"},
      {"not-replaceable", "string:object"},
      {"frame", "string:undefined"},
  };
  for (const auto& [key, value] : expected) {
    // Only the start is compared for a TypeError, because the rest of the message is the engine's
    // own wording and may change with it.
    if (std::string(value).rfind("throw:TypeError:", 0) == 0)
      EXPECT_EQ(f.Report(key).rfind(value, 0), 0u) << key << ": " << f.Report(key);
    else EXPECT_EQ(f.Report(key), value) << key;
  }
}

TEST(BridgeDisplay, NestedCallsNativePageNative) {
  WebFixture f;
  ASSERT_TRUE(f.Load("1"));
  // native -> Nest(3) -> Down(3) -> Nest(2) -> Down(2) -> ... -> Nest(0)
  ASSERT_TRUE(f.CallPage("Nest", {3}));
  // Three native entries against four page entries: Nest(0) ends the descent without calling
  // native code again. The falling order shows that each level logs before it goes deeper.
  EXPECT_EQ(f.nativeLog, (std::vector<std::string>{"native3", "native2", "native1"}));
  ASSERT_TRUE(f.CallPage("Received"));
  EXPECT_EQ(f.Report("received"), "page3 page2 page1 page0");
}

// CallPage answers false for a missing function, for one that throws and for a name that is not a
// function, so native callers need no exception handling for the page's faults.
TEST(BridgeDisplay, PageCallsPassArgumentsInOrderAndReportFailures) {
  WebFixture f;
  ASSERT_TRUE(f.Load("1"));
  EXPECT_TRUE(f.CallPage("Args", {1, std::string("two"), -3}));
  EXPECT_EQ(f.Report("args"), "number:1,string:two,number:-3");
  EXPECT_FALSE(f.CallPage("NoSuchFunction"));
  EXPECT_FALSE(f.CallPage("Throws"));
  EXPECT_FALSE(f.CallPage("received")) << "not a function";
  EXPECT_TRUE(f.CallPage("Args", {0, 0, 0})) << "a throwing call leaves later calls working";
}

TEST(BridgeDisplay, CallbackSlotFromWorkerThreadsWhileThePageIsBusy) {
  WebFixture f;
  ASSERT_TRUE(f.Load("1"));
  ASSERT_TRUE(f.CallPage("Register"));
  EXPECT_TRUE(f.ctrl.FireCallBack(5));
  EXPECT_EQ(f.Report("callback"), "5");

  // The page is inside a bridge call whose handler, on the UI thread, waits
  // for a worker that fires progress events. The worker posts them and goes
  // on without waiting for the busy UI thread; once the handler turns the
  // loop, each one reaches the page, re-entrantly, in order.
  std::atomic<bool> workerDone{false};
  // Counts the events that were accepted, which need not have reached the page yet; delivery is
  // checked separately through the page's own count.
  std::atomic<int> posted{0};
  bool allRan = false;
  // Runs on the UI thread inside the page's BlockInBridge call. It holds references to the locals
  // above, which therefore have to outlive that call.
  f.onBlock = [&] {
    std::thread worker([&] {
      for (int pct = 0; pct < 20; ++pct)
        if (common::FireDownloadProgress(1, 7, 42, pct)) ++posted;
      // Posted after the twenty events, so once it has run, the events queued before it have run
      // as well.
      PostToUiThread([&] { allRan = true; });
      workerDone = true;
    });
    // Not turning the loop meanwhile: a worker that waited would hang here.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!workerDone && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(workerDone.load()) << "the worker waited for the UI thread";
    // Turning the loop here, inside the handler, lets the events into a page that is still in the
    // middle of its own call.
    RunUntil([&] { return allRan; });
    worker.join();
  };
  ASSERT_TRUE(f.CallPage("BlockInBridge"));
  EXPECT_EQ(posted.load(), 20);
  // The page counted all twenty before its blocked call returned.
  EXPECT_EQ(f.Report("unblocked"), "20");

  // The page is busy in a script loop: the worker does not wait, nothing is
  // lost.
  ASSERT_TRUE(f.CallPage("Received"));
  workerDone = false;
  allRan = false;
  std::thread worker([&] {
    // The rounds 0 to 3 send event 1 and round 4 sends event 2, with event -100 last, so the
    // expected report shows both the values and the order.
    for (int pct = 0; pct < 5; ++pct) common::FireDownloadProgress(pct == 4 ? 2 : 1, 7, 42, pct);
    common::FireDownloadProgress(-100, 7, 42, 0);
    PostToUiThread([&] { allRan = true; });
    workerDone = true;
  });
  ASSERT_TRUE(f.CallPage("BusyFor", {200}));
  ASSERT_TRUE(RunUntil([&] { return allRan; }));
  worker.join();
  // The report holds only this phase's six events: the Received call made before the worker
  // started already took the earlier ones.
  ASSERT_TRUE(f.CallPage("Received"));
  EXPECT_EQ(f.Report("received"), "1/7/42/0 1/7/42/1 1/7/42/2 1/7/42/3 2/7/42/4 -100/7/42/0");
}

// A registration belongs to the document that made it. Loading the page anew, even the same one,
// empties the callback slot until the new document registers, and a kept handle to the old
// document refuses calls instead of reaching the new page.
TEST(BridgeDisplay, ANewDocumentReplacesTheOldOneForPageCalls) {
  WebFixture f;
  ASSERT_TRUE(f.Load("1"));
  ASSERT_TRUE(f.CallPage("Register"));
  auto oldDocument = f.ctrl.CurrentDocument();
  ASSERT_TRUE(f.Load("1"));
  EXPECT_FALSE(common::FireCallBack(1)) << "the left page receives nothing";
  EXPECT_FALSE(oldDocument->CallPageFunction("Args", {1, 2, 3}));
  ASSERT_TRUE(f.CallPage("Register"));
  EXPECT_TRUE(common::FireCallBack(2));
  EXPECT_EQ(f.Report("callback"), "2");
}

// The callback slot is shared by the whole process, while the bridge table belongs to one control.
// A later registration therefore takes the callbacks away from the first page but leaves its
// bridge calls alone.
TEST(BridgeDisplay, TwoControlsShareOneSlotAndEachKeepsItsBridge) {
  WebFixture first, second;
  ASSERT_TRUE(first.Load("1"));
  ASSERT_TRUE(second.Load("1"));
  ASSERT_TRUE(first.CallPage("Register"));
  ASSERT_TRUE(second.CallPage("Register"));
  EXPECT_TRUE(common::FireCallBack(3));
  EXPECT_EQ(second.Report("callback"), "3");
  EXPECT_EQ(first.Report("callback"), "<none>") << "the page that registered last gets the call";
  // Each page's bridge calls reach its own control's table.
  ASSERT_TRUE(first.CallPage("RunRules"));
  EXPECT_EQ(first.Report("lower"), "number:1");
  EXPECT_EQ(second.Report("lower"), "<none>");
}

// The script stands still until the host's box is answered, so its report is there as soon as
// CallPage returns.
TEST(BridgeDisplay, AlertAndConfirmFromInsideAPageCallUseTheHostMessageBox) {
  WebFixture f;
  ASSERT_TRUE(f.Load("1"));
  ASSERT_TRUE(f.CallPage("AlertInside", {std::string("hello")}));
  EXPECT_EQ(f.Report("after-alert"), "hello");
  ASSERT_EQ(f.boxes.size(), 1u);
  EXPECT_EQ(f.boxes[0].text, "hello");
  EXPECT_EQ(f.boxes[0].caption, "Test Page");
  EXPECT_EQ(f.boxes[0].owner, f.host->Handle());

  // The match needs a space on both sides: "uses ActiveX controls" is swallowed while "theActiveX
  // control" is shown, which makes two boxes with the first "hello".
  ASSERT_TRUE(f.CallPage("AlertInside", {std::string("This page uses ActiveX controls")}));
  ASSERT_TRUE(f.CallPage("AlertInside", {std::string("needs theActiveX control")}));
  EXPECT_EQ(f.boxes.size(), 2u) << "only the message with \" ActiveX \" is swallowed";

  // The answer has to be set before the call, because the box is answered while the page function
  // is still running.
  f.boxAnswer = IDCANCEL;
  ASSERT_TRUE(f.CallPage("ConfirmInside"));
  EXPECT_EQ(f.Report("confirm"), "false");
  f.boxAnswer = IDOK;
  ASSERT_TRUE(f.CallPage("ConfirmInside"));
  EXPECT_EQ(f.Report("confirm"), "true");
}

}  // namespace
}  // namespace webhost::test

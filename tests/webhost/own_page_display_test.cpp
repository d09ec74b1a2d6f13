// Only the window's own page speaks to the program: the bridge for exact
// addresses, the main frame kept on them, dialogs of frames dropped, the own
// page's dialogs never before its window shows.
#include <gtest/gtest.h>

#include "tests/webhost/web_fixture.h"

namespace webhost::test {
namespace {

std::string Title(WebFixture& f) {
  const char* t = webkit_web_view_get_title(f.ctrl.View());
  return t ? t : "";
}

TEST(OwnPageDisplay, OnlyTheWindowsOwnPagesGetTheBridge) {
  WebFixture f;
  f.ctrl.SetMainFrame(MainFrame::Any);
  ASSERT_TRUE(f.Load("1"));
  struct {
    std::string url;
    const char* title;
  } cases[] = {
      {WebFixture::ResUrl("6"), "external:undefined"},             // same origin, another resource
      {"res://127.0.0.1/opt/Velto%20Games/Velto/1", "Test Page"},  // the own page's path under a host
  };
  for (const auto& c : cases) {
    f.completed.clear();
    webkit_web_view_load_uri(f.ctrl.View(), c.url.c_str());
    ASSERT_TRUE(RunUntil([&] { return !f.completed.empty(); })) << c.url;
    EXPECT_TRUE(RunUntil([&] { return Title(f) == c.title; }, 3000)) << c.url << " shows " << Title(f);
    EXPECT_EQ(f.ctrl.CurrentDocument(), nullptr) << c.url;
  }
  // Made an own page, the same resource gets it; the query does not count.
  f.ctrl.AddOwnPage(WebFixture::ResUrl("6"));
  webkit_web_view_load_uri(f.ctrl.View(), (WebFixture::ResUrl("6") + "?from=test").c_str());
  EXPECT_TRUE(RunUntil([&] { return Title(f) == "external:object"; })) << Title(f);
}

// Addresses whose escapes decode to the own page's path are answered with an
// error by the res handler (it reads them as written): the engine's error
// document shown there gets no bridge. The page itself, with a query and a
// fragment, loads and gets it.
TEST(OwnPageDisplay, OnlyTheDocumentServedAtTheOwnPageGetsTheBridge) {
  WebFixture f;
  f.ctrl.SetMainFrame(MainFrame::Any);
  ASSERT_TRUE(f.Load("1"));
  struct {
    std::string url;
    bool bridge;
  } cases[] = {
      {"res:///opt/Velto%20Games/Velto/%31", false},
      {"res:///opt/Velto%20Games/Velto%2F1", false},
      {WebFixture::ResUrl("1?q=1#f"), true},
  };
  for (const auto& c : cases) {
    f.completed.clear();
    webkit_web_view_load_uri(f.ctrl.View(), c.url.c_str());
    ASSERT_TRUE(RunUntil([&] { return !f.completed.empty(); })) << c.url;
    RunUntil([] { return false; }, 1000);  // the document's bridge request
    EXPECT_EQ(f.ctrl.CurrentDocument() != nullptr, c.bridge) << c.url << " shows " << Title(f);
    if (c.bridge) {
      EXPECT_EQ(Title(f), "Test Page");
    }
  }
}

TEST(OwnPageDisplay, TheMainFrameStaysOnTheOwnPages) {
  WebFixture f;  // the default: own pages only
  ASSERT_TRUE(f.Load("1"));
  auto page = f.ctrl.CurrentDocument();
  ASSERT_TRUE(f.CallPage("GoElsewhere", {WebFixture::ResUrl("6")}));
  RunUntil([] { return false; }, 1500);
  EXPECT_EQ(Title(f), "Test Page");
  EXPECT_EQ(f.ctrl.CurrentDocument(), page) << "the same document, with its bridge";
  EXPECT_TRUE(f.CallPage("Args", {1, 2, 3}));
  // Its frames still load what the guard admits.
  ASSERT_TRUE(f.CallPage("AddFrame", {std::string("7")}));
  EXPECT_TRUE(RunUntil([&] {
    f.CallPage("FrameReport");
    return f.Report("frame-report").rfind("dialogs:", 0) == 0;
  }));
}

// Going back loads the page anew (no page cache): a restored document would
// have kept none of its bridge.
TEST(OwnPageDisplay, BackToAnOwnPageComesWithItsBridge) {
  WebFixture f;
  f.ctrl.AddOwnPage(WebFixture::ResUrl("6"));
  ASSERT_TRUE(f.Load("1"));
  webkit_web_view_load_uri(f.ctrl.View(), WebFixture::ResUrl("6").c_str());
  ASSERT_TRUE(RunUntil([&] { return Title(f) == "external:object"; }));
  webkit_web_view_go_back(f.ctrl.View());
  ASSERT_TRUE(
      RunUntil([&] { return Title(f) == "Test Page" && f.CallPage("SendHost", {f.host->Handle()}); }));
  EXPECT_EQ(f.Report("send"), "99");
}

TEST(OwnPageDisplay, FramesDialogsAreDroppedTheOwnPagesWaitForTheWindow) {
  WebFixture f;
  ASSERT_TRUE(f.Load("1"));
  ASSERT_TRUE(f.CallPage("AddFrame", {std::string("7")}));
  ASSERT_TRUE(RunUntil([&] {
    f.CallPage("FrameReport");
    return f.Report("frame-report").rfind("dialogs:", 0) == 0;
  }));
  // alert gave nothing, confirm false, prompt null: as if dismissed at once.
  EXPECT_EQ(f.Report("frame-report"), "dialogs:,false,");
  EXPECT_TRUE(f.boxes.empty()) << f.boxes.front().text;

  // The own page's alert, while its window is hidden: the window shows first.
  gtk_widget_hide(f.window);
  bool visibleAtTheBox = false;
  auto previous = SetMessageBoxHandler([&](const MessageBoxRequest& r) {
    visibleAtTheBox = gtk_widget_get_visible(f.window);
    f.boxes.push_back(r);
    return IDOK;
  });
  ASSERT_TRUE(f.CallPage("AlertInside", {std::string("own")}));
  SetMessageBoxHandler(previous);
  ASSERT_EQ(f.boxes.size(), 1u);
  EXPECT_EQ(f.boxes[0].text, "own");
  EXPECT_TRUE(visibleAtTheBox);
}

}  // namespace
}  // namespace webhost::test

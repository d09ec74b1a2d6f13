// Origins of navigated addresses, res addresses, tools server addresses.
#include <gtest/gtest.h>

#include "product/tools_server.h"
#include "tests/support/temp_dir.h"
#include "webhost/bridge/origin.h"
#include "webhost/bridge/page_address.h"
#include "webhost/bridge/served_page.h"
#include "webhost/res/res_address.h"

namespace webhost {
namespace {

using namespace std::string_view_literals;

// Two addresses share an origin when scheme, host and port agree, with 80 filled in for http and
// 443 for https. User name, path, query and fragment do not count, and all res addresses here form
// one origin whatever their path.
TEST(Origin, EqualByCaseFreeSchemeAndHostAndDefaultPort) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"http://Tools.Example.com:8088/a", "HTTP://tools.example.com:8088/b?x#y", true},
      {"http://example.com/", "http://example.com:80/index.html", true},
      {"https://example.com/", "https://example.com:443/", true},
      {"http://example.com/", "https://example.com/", false},
      {"http://example.com:8088/", "http://example.com:8089/", false},
      {"http://example.com/", "http://example.org/", false},
      {"http://user@example.com/", "http://example.com/", true},
      {"http://[::1]:8088/", "http://[::1]:8088/x", true},
      {"res:///opt/My Games/Velto/104", "res:///other/path/JS/#132", true},
      {"res:///opt/Velto/104", "file:///opt/Velto/104", false},
      {"not a url", "not a url", false},
      {"http://example.com:99999/", "http://example.com:99999/", false},
  };
  // An address without a usable origin equals nothing, not even itself: "not a url" and port
  // 99999, above the limit of 65535, are each compared with their own copy and must differ.
  // Otherwise two unreadable addresses would pass as the same origin.
  for (const auto& c : cases) EXPECT_EQ(OriginOf(c.a) == OriginOf(c.b), c.equal) << c.a << " vs " << c.b;
}

// The bridge goes to a window's own pages only: whole addresses compared.
TEST(PageAddress, SamePageByOriginAndDecodedPathQueryAside) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // The left side of most web rows; each right side changes one part of it, so a failing row
  // points at the part that was misjudged.
  const char* update =
      "http://tools.example.com:8088/Manager/Update/Velto/Velto_Update_Mes.aspx?ToolId=9&ClientVersion=V1";
  // Scheme, host and port compare as in an origin, but the path must match too, and with its case.
  // Paths are decoded and resolved first: "%34" is "4", so 10%34 equals 104, and /a/../b equals
  // /b. A broken escape (104%) or an encoded slash (104%2f) makes another page. For res addresses
  // the host and the whole folder path count as well, unlike in the origin test.
  const Case cases[] = {
      {update,
       "http://Tools.Example.com:8088/Manager/Update/Velto/Velto_Update_Mes.aspx?ToolId=9&ClientVersion=V2",
       true},
      {update, "http://tools.example.com:8088/Manager/Update/Velto/Velto_Update_Mes.aspx#x", true},
      {update, "http://tools.example.com:8088/Manager/Update/Velto/other.aspx?ToolId=9", false},
      {update, "http://tools.example.com:8088/manager/update/velto/velto_update_mes.aspx", false},
      {update, "http://tools.example.com:8089/Manager/Update/Velto/Velto_Update_Mes.aspx", false},
      {update, "https://tools.example.com:8088/Manager/Update/Velto/Velto_Update_Mes.aspx", false},
      {update, "http://evil.example.com:8088/Manager/Update/Velto/Velto_Update_Mes.aspx", false},
      {"http://example.com/a", "http://example.com:80/a", true},
      {"http://example.com/a%20b", "http://example.com/a b", true},
      {"http://example.com/a/../b", "http://example.com/b", true},
      {"res:///opt/Velto/Velto/104", "res:///opt/Velto/Velto/182", false},
      {"res:///opt/Velto/Velto/104", "res://127.0.0.1/opt/Velto/Velto/104", false},
      {"res:///opt/Velto/Velto/104", "res:///elsewhere/Velto/104", false},
      {"res:///opt/Velto/Velto/104", "res:///opt/Velto/Velto/104%", false},
      {"res:///opt/Velto/Velto/104", "res:///opt/Velto/Velto/10%34", true},
      {"res:///opt/Velto/Velto/104", "res:///opt/Velto/Velto/104%2f", false},
      {"res:///opt/Velto/Velto/104", "about:blank", false},
      {"not a url", "not a url", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSamePage(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

TEST(ResAddress, TailDecidesTheResource) {
  struct Case {
    const char* url;
    const char* path;  // nullptr: no resource
  };
  // The fragment plays two parts. After a type folder it holds the number, so JS/#132 gives
  // /res/JS/132; after a page number it is dropped like a query, so 104?q=1#f gives /res/104. A
  // fragment that is no number, or a folder named "..", gives no resource.
  const Case cases[] = {
      {"res:///opt/Velto/Velto/104", "/res/104"},
      {"res:///opt/My%20Games/%E6%B8%B8%E6%88%8F/Velto/104", "/res/104"},
      {"res:///opt/Velto/Velto/JS/#132", "/res/JS/132"},
      {"res:///opt/Velto/Velto/CSS/#141", "/res/CSS/141"},
      {"res:///opt/Velto/Velto/JPG/#142", "/res/JPG/142"},
      {"res:///JPG/#153", "/res/JPG/153"},
      {"res:///opt/Velto/Velto/PNG/#154", "/res/PNG/154"},
      {"res:///opt/Velto/Velto/104?x=1", "/res/104"},
      {"res:///opt/Velto/Velto/104#top", "/res/104"},  // after a page, an ordinary fragment
      {"res:///opt/Velto/Velto/104?q=1#f", "/res/104"},
      {"res:///opt/Velto/Velto/%31%30%34", nullptr},  // read as written
      {"res:///opt/Velto/Velto%2F104", nullptr},
      {"res:///opt/Velto/Velto/182", "/res/182"},
      {"res:///opt/Velto/Velto/", nullptr},
      {"res:///opt/Velto/Velto/JS/#abc", nullptr},
      {"res:///opt/Velto/Velto/../#1", nullptr},
      {"res:///opt/Velto/Velto/x.html", nullptr},
      {"http://example.com/104", nullptr},
  };
  for (const auto& c : cases) {
    auto got = ResourcePathOfResUrl(c.url);
    // value_or turns a missing path into a readable failure, where reading an empty optional would
    // be undefined.
    if (c.path) EXPECT_EQ(got.value_or("<none>"), c.path) << c.url;
    else EXPECT_FALSE(got.has_value()) << c.url << " -> " << *got;
  }
}

// The bridge's rule: each refused row differs from the accepted one above it
// in one property. The test binary holds the test pages' resources ("1").
TEST(ServedPage, OnlyTheDocumentItsServerServedAtTheOwnPage) {
  // The res page is served from the program itself, the web page by a server. Their rows differ in
  // what proves the serving: an existing resource for the one, the last main frame answer for the
  // other.
  const std::string res = "res:///opt/Velto%20Games/Velto/1", web = "http://h:8088/a.aspx";
  // A default answer goes with the res rows, which must pass without any HTTP answer. The fields
  // of the good one are the address that answered, the HTTP status and whether the load succeeded;
  // the rows below spoil one at a time.
  const MainFrameResponse none, ok{web, 200, true};
  struct Case {
    std::string address;
    std::vector<std::string> pages;
    MainFrameResponse last;
    bool served;
  };
  // Two rules must agree for a res page. With "%31" the address decodes to the own page, yet the
  // resource lookup reads names as written and finds nothing, so it is refused. For web pages the
  // query is ignored in matching: ?v=2 matches the plain page and is accepted, but with ?v=3 also
  // listed it matches two entries and is refused, since it is then unclear which page is meant.
  const Case cases[] = {
      {res, {res}, none, true},
      {res + "?q=1#f", {res}, none, true},                         // the page with a query and a fragment
      {"res:///opt/Velto%20Games/Velto/%31", {res}, none, false},  // decodes to the page, handler: 404
      {"res:///opt/Velto%20Games/Velto%2F1", {res}, none, false},
      {"res:///opt/Velto%20Games/Velto/6", {"res:///opt/Velto%20Games/Velto/6"}, none, true},
      {"res:///opt/Velto%20Games/Velto/9",
       {"res:///opt/Velto%20Games/Velto/9"},
       none,
       false},  // no such resource
      {web, {web}, ok, true},
      {web, {web}, {web, 404, true}, false},                     // the server's error page
      {web, {web}, {web, 200, false}, false},                    // the load failed: the engine's page
      {web, {web}, {web, 0, true}, false},                       // no HTTP answer
      {web, {web}, {"http://h:8088/b.aspx", 200, true}, false},  // served was another page
      {web, {"http://h:8088/b.aspx"}, ok, false},                // not an own page
      {web + "?v=2", {web}, {web + "?v=2", 200, true}, true},
      {web + "?v=2", {web, web + "?v=3"}, {web + "?v=2", 200, true}, false},  // two pages match
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsServedOwnPage(c.address, c.pages, c.last), c.served)
        << c.address << " last " << c.last.address << " " << c.last.status;
}

// The type folder alone does not settle the type: the three JPG resources here are a bitmap, a
// JPEG and a PNG, told apart by their first bytes.
TEST(ResAddress, MimeTypesByContentAndType) {
  // The sv suffix keeps the whole literal, zero bytes included. As a plain C string it would end
  // at the first zero, after three bytes.
  EXPECT_EQ(MimeTypeOfResource("/res/JPG/142", "BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28"sv), "image/bmp");
  EXPECT_EQ(MimeTypeOfResource("/res/JPG/171", "\xFF\xD8\xFF\xE0"), "image/jpeg");
  EXPECT_EQ(MimeTypeOfResource("/res/JPG/149", "\x89PNG\r\n\x1a\n...."sv), "image/png");
  EXPECT_EQ(MimeTypeOfResource("/res/JS/132", "var a=1;"), "application/javascript");
  // The font name's bytes are valid UTF-8, so the charset is stated for the style sheet.
  EXPECT_EQ(MimeTypeOfResource("/res/CSS/141", "body{font-family:\"\xE5\xAE\x8B\xE4\xBD\x93\"}"),
            "text/css; charset=utf-8");
  // GB2312 text is not valid UTF-8: the page's declared charset applies.
  EXPECT_EQ(MimeTypeOfResource("/res/104", "<html>\xC4\xE3\xBA\xC3</html>"), "text/html");
  // Being in the PNG folder is not enough: bytes without a known image signature get the general
  // binary type.
  EXPECT_EQ(MimeTypeOfResource("/res/PNG/1", "junk"), "application/octet-stream");
}

// Both overrides are read at run time, and every address below starts with the same base, which
// has no slash at its end. The argument of each builder goes into the query: the version and the
// set-up flag for the check, the version for the update page, the game's id for the soft page.
TEST(ToolsServer, AddressesFromTheBuildAndTheEnvironment) {
  testing_support::ScopedEnv host("VELTO_TOOLS_HOST", "127.0.0.1");
  testing_support::ScopedEnv port("VELTO_TOOLS_PORT", "18088");
  EXPECT_EQ(common::ToolsServerBase(), "http://127.0.0.1:18088");
  EXPECT_EQ(common::UpdateCheckUrl("1.0.5", "0"),
            "http://127.0.0.1:18088/Manager/Update/checkupdate.ashx?ToolId=9&ClientVersion=1.0.5&SetUp=0");
  EXPECT_EQ(common::UpdaterDownloadUrl(), "http://127.0.0.1:18088/VeltoToolWeb/Update.exe");
  EXPECT_EQ(common::GamePluginUrl(), "http://127.0.0.1:18088/Velto/GamePlugin/index.html");
  EXPECT_EQ(common::UpdatePageUrl("1.0.4"),
            "http://127.0.0.1:18088/Manager/Update/Velto/Velto_Update_Mes.aspx?ToolId=9&ClientVersion=1.0.4");
  EXPECT_EQ(common::ChooseSoftUrl("17"),
            "http://127.0.0.1:18088/Softpick/VeltoSoftpick/ChooseSoft.aspx?GameId=17");
}

TEST(ToolsServer, UnusableOverridesFallBackToTheBuild) {
  std::string buildHost, buildBase;
  int buildPort;
  {
    // The first readings serve as the reference for the rest of the test. They sit in their own
    // block so that these overrides end before the next ones are set.
    testing_support::ScopedEnv host("VELTO_TOOLS_HOST", "");
    testing_support::ScopedEnv port("VELTO_TOOLS_PORT", "");
    buildHost = common::ToolsServerHost();
    buildPort = common::ToolsServerPort();
  }
  // Makes sure that the reference is a real host, or the comparison below would prove little.
  EXPECT_FALSE(buildHost.empty());
  // A host with "/" and "?" would push its own path and query into every address built from it,
  // and 70000 is above the highest port, 65535. Neither may get through, not even in part.
  testing_support::ScopedEnv host("VELTO_TOOLS_HOST", "evil.example/path?");
  testing_support::ScopedEnv port("VELTO_TOOLS_PORT", "70000");
  EXPECT_EQ(common::ToolsServerHost(), buildHost);
  EXPECT_EQ(common::ToolsServerPort(), buildPort);
}

}  // namespace
}  // namespace webhost

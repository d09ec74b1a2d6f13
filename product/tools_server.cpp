/*
 * Builds the outside addresses from build-time values and optional overrides from test_hooks. Host
 * and port overrides are checked first, and a refused one gives way to the build's value. The
 * scheme depends on the host finally used, so ToolsServerScheme asks ToolsServerHost before it
 * decides. Nothing is cached: each call reads the overrides again.
 */
#include "product/tools_server.h"

#include <optional>
#include <string_view>

#include "common/test_hooks.h"

#ifndef VELTO_TOOLS_ALLOW_HTTP
#define VELTO_TOOLS_ALLOW_HTTP 0
#endif
#ifndef VELTO_TOOLS_SCHEME
#error "the build defines the tools server's address (common/CMakeLists.txt)"
#endif

namespace common {
namespace {

// A hook that is set but empty still counts as set; the callers' own checks then turn it down.
std::string HookOr(const std::optional<std::string>& hook, const char* fallback) {
  return hook ? *hook : fallback;
}

// A host name from the environment must not smuggle a path, query or
// credentials into the addresses built from it.
bool IsPlainHost(std::string_view host) {
  if (host.empty()) return false;
  for (char c : host) {
    // The cast keeps bytes above 127 from being negative where char is signed, which would make
    // them count as control characters. A colon is let through.
    if (c == '/' || c == '?' || c == '#' || c == '@' || c == '\\' || static_cast<unsigned char>(c) <= ' ')
      return false;
  }
  return true;
}

int ParsePort(const std::string& text) {
  // Five digits reach at most 99999, so the sum below cannot overflow an int. "8080" grows as 8,
  // 80, 808, 8080; "0" and "70000" fail the range test.
  if (text.empty() || text.size() > 5) return -1;
  int port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    port = port * 10 + (c - '0');
  }
  return port >= 1 && port <= 65535 ? port : -1;
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
  if (host == "localhost" || host == "::1" || host == "[::1]") return true;
  if (!host.starts_with("127.")) return false;
  int dots = 0;
  for (char c : host) {
    if (c == '.') ++dots;
    else if (c < '0' || c > '9') return false;
  }
  return dots == 3;
}

std::string ToolsServerScheme() {
  const std::string host = ToolsServerHost();
  const bool loopback = IsLoopbackHost(host);
  std::string scheme = HookOr(test_hooks::ToolsScheme(), "");
  if (scheme != "http" && scheme != "https") {
    // A test server on this machine, named in the environment, speaks http.
    const std::optional<std::string> hookHost = test_hooks::ToolsHost();
    // The comparison with the hook matters: when ToolsServerHost refused the named host, the
    // build's host is in use and keeps the build's scheme.
    scheme = hookHost && host == *hookHost && loopback ? "http" : VELTO_TOOLS_SCHEME;
  }
  // This comes last so that it also overrules an http that came from the hook or from the build's
  // own scheme.
  if (scheme == "http" && !loopback && !VELTO_TOOLS_ALLOW_HTTP) return "https";
  return scheme;
}

std::string ToolsServerHost() {
  std::string host = HookOr(test_hooks::ToolsHost(), VELTO_TOOLS_HOST);
  return IsPlainHost(host) ? host : VELTO_TOOLS_HOST;
}

int ToolsServerPort() {
  int port = ParsePort(HookOr(test_hooks::ToolsPort(), VELTO_TOOLS_PORT));
  // A hook such as "80a" parses to -1 and leaves the build's port in force.
  return port > 0 ? port : ParsePort(VELTO_TOOLS_PORT);
}

std::string ToolsServerBase() {
  return ToolsServerScheme() + "://" + ToolsServerHost() + ":" + std::to_string(ToolsServerPort());
}

std::string ToolsServerUrl(const std::string& path) { return ToolsServerBase() + path; }

std::string UpdateCheckUrl(const std::string& clientVersion, const std::string& setUp) {
  return ToolsServerUrl("/Manager/Update/checkupdate.ashx?ToolId=9&ClientVersion=" + clientVersion +
                        "&SetUp=" + setUp);
}

std::string UpdaterDownloadUrl() { return ToolsServerUrl("/VeltoToolWeb/Update.exe"); }

std::string GamePluginUrl() { return ToolsServerUrl("/Velto/GamePlugin/index.html"); }

std::string UpdatePageUrl(const std::string& installedVersion) {
  return ToolsServerUrl("/Manager/Update/Velto/Velto_Update_Mes.aspx?ToolId=9&ClientVersion=" +
                        installedVersion);
}

std::string ChooseSoftUrl(const std::string& gameId) {
  return ToolsServerUrl("/Softpick/VeltoSoftpick/ChooseSoft.aspx?GameId=" + gameId);
}

std::string MakerSite() { return VELTO_MAKER_SITE; }
std::string DownloadSite() { return VELTO_DOWNLOAD_SITE; }
std::string FeedbackPage() { return VELTO_FEEDBACK_PAGE; }
std::string AdHost() {
  std::string host = HookOr(test_hooks::AdHost(), VELTO_AD_HOST);
  // An empty override does not switch the ad server off, since IsPlainHost refuses it and the
  // build's value is returned.
  return IsPlainHost(host) ? host : VELTO_AD_HOST;
}

}  // namespace common

#pragma once
// Every address of the maker's tools server and of the other outside sites.
// The values come from the build (CMake cache: VELTO_TOOLS_SCHEME/HOST/PORT,
// VELTO_MAKER_SITE, VELTO_DOWNLOAD_SITE, VELTO_FEEDBACK_PAGE, VELTO_AD_HOST);
// VELTO_TOOLS_HOST and VELTO_TOOLS_PORT in the environment replace the tools
// server's host and port at run time, VELTO_AD_HOST the ad server's host
// (development and tests).
#include <string>
#include <string_view>

namespace common {

// The scheme is https unless the build allows plain http
// (VELTO_TOOLS_ALLOW_HTTP) or the host is this machine (localhost, 127.x.y.z,
// ::1). VELTO_TOOLS_SCHEME in the environment picks one of the two within
// that rule; without it, a loopback host named in the environment (a test
// server) is reached over http.
std::string ToolsServerScheme();
bool IsLoopbackHost(std::string_view host);
std::string ToolsServerHost();
int ToolsServerPort();
// scheme://host:port, no trailing "/".
std::string ToolsServerBase();
// ToolsServerBase() + path; path starts with "/".
std::string ToolsServerUrl(const std::string& path);

// The update check without its JSONP "callback" and "_" parameters, which the
// page's script appends; the three values go unencoded, in this order.
std::string UpdateCheckUrl(const std::string& clientVersion, const std::string& setUp);
// The updater program file, saved as "Update" in the program folder.
std::string UpdaterDownloadUrl();
// The game plug-in page.
std::string GamePluginUrl();
// The update page for the installed version (unencoded).
std::string UpdatePageUrl(const std::string& installedVersion);
// The companion's choose-software page for one game (id unencoded).
std::string ChooseSoftUrl(const std::string& gameId);

std::string MakerSite();
std::string DownloadSite();
std::string FeedbackPage();
// host[:port]; empty when there is no ad server.
std::string AdHost();

}  // namespace common

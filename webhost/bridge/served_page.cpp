/*
 * Finds the one own page that the address names, then checks that the address was really answered
 * with it. For res the handler's rules decide and the last response is not consulted; other
 * schemes depend on it.
 */
#include "webhost/bridge/served_page.h"

#include "webhost/bridge/origin.h"
#include "webhost/bridge/page_address.h"
#include "webhost/res/res_address.h"

namespace webhost {
namespace {

bool IsHttp(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

bool ServedAs(const std::string& address, const std::string& page, const MainFrameResponse& last) {
  if (OriginOf(address).scheme == "res")
    return ResAddressIsServed(address) && ResourcePathOfResUrl(address) == ResourcePathOfResUrl(page);
  if (!last.succeeded || !IsSamePage(last.address, address)) return false;
  // Schemes without an HTTP status pass on success alone.
  return !IsHttp(OriginOf(address).scheme) || (last.status >= 200 && last.status <= 299);
}

}  // namespace

bool IsServedOwnPage(const std::string& address, const std::vector<std::string>& pages,
                     const MainFrameResponse& last) {
  const std::string* match = nullptr;
  for (const auto& page : pages) {
    if (!IsSamePage(page, address)) continue;
    // A page listed twice also counts as two matches.
    if (match) return false;  // two pages at one address: which one was served is unknown
    match = &page;
  }
  return match && ServedAs(address, *match, last);
}

}  // namespace webhost

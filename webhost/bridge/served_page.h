#pragma once
// Whether a main-frame document is one of a window's own pages as its server
// served it, the rule by which the kit grants window.external. An address
// that names an own page (IsSamePage) is not enough: the engine shows its
// own error document at the address of a load that failed, and an address
// whose escapes decode to the page's path ("…/App/%31%30%34",
// "…/App%2F104") is answered with an error by the res handler, which reads
// the address as written. So the document must also be the successful
// answer for that address:
//   - res: the res handler serves the address (ResAddressIsServed), and the
//     same resource as the page's own address;
//   - any other scheme: the main frame's last response was for the address
//     and succeeded (HTTP: status 200-299), and the load did not fail since.
// Exactly one of the pages must match.
//
//   MainFrameResponse last{"http://h/a.aspx", 200, true};
//   IsServedOwnPage("http://h/a.aspx", {"http://h/a.aspx"}, last)  // true
//   IsServedOwnPage("res:///opt/V/App/%31%30%34", {"res:///opt/V/App/104"}, last)  // false
#include <string>
#include <vector>

namespace webhost {

// The main frame's last response as the view saw it (response policy), and
// whether its load went on without failing.
struct MainFrameResponse {
  std::string address;
  int status = 0;          // the HTTP status; 0 for schemes without one
  bool succeeded = false;  // a response came and the load did not fail after it
};

bool IsServedOwnPage(const std::string& address, const std::vector<std::string>& pages,
                     const MainFrameResponse& last);

}  // namespace webhost

#pragma once
// The two things the program's load-error page may ask of its window, as
// addresses it navigates to: its own page with the query "do=retry" (load
// the page that failed again) or "do=close" (close the window). The window
// takes them instead of loading them, and only while the error page is the
// document it shows (see webhost/gtk/load_error_page.h); the page itself
// gets no bridge.
//
//   ErrorPageCommandOf("res:///opt/App/App/230?do=retry", "res:///opt/App/App/230?lang=en")
//       // ErrorPageCommand::Retry
//   ErrorPageCommandOf("res:///opt/App/App/104?do=retry", "res:///opt/App/App/230")
//       // ErrorPageCommand::None (another page)
#include <string>

namespace webhost {

enum class ErrorPageCommand { None, Retry, Close };

// The command `requested` carries when it is the error page `errorPage`
// (the same page, IsSamePage) with exactly one of the two queries; None
// otherwise.
ErrorPageCommand ErrorPageCommandOf(const std::string& requested, const std::string& errorPage);

}  // namespace webhost

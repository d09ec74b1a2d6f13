/*
 * Maps a navigation to the error page's own address onto a window command by comparing the whole
 * query.
 */
#include "webhost/bridge/error_page_command.h"

#include "webhost/bridge/page_address.h"

namespace webhost {

ErrorPageCommand ErrorPageCommandOf(const std::string& requested, const std::string& errorPage) {
  if (errorPage.empty() || !IsSamePage(requested, errorPage)) return ErrorPageCommand::None;
  // The fragment is cut first, so "230?do=retry#top" still gives the query "do=retry". Without a
  // '#', substr keeps everything.
  const std::string address = requested.substr(0, requested.find('#'));
  const size_t mark = address.find('?');
  if (mark == std::string::npos) return ErrorPageCommand::None;
  const std::string query = address.substr(mark + 1);
  if (query == "do=retry") return ErrorPageCommand::Retry;
  if (query == "do=close") return ErrorPageCommand::Close;
  return ErrorPageCommand::None;
}

}  // namespace webhost

#include "launcher/navigation_guard.h"

#include <glib.h>

#include "webhost/bridge/page_address.h"
#include "webhost/res/res_address.h"

namespace launcher {

std::string ResPageAddress(const std::string& programPath, const std::string& name) {
  g_autofree gchar* path = g_uri_escape_string(programPath.c_str(), "/", TRUE);
  return std::string("res://") + path + "/" + name;
}

namespace {

// The page at this address, and the res handler answers it with that page:
// "…/Velto/%31%30%34" decodes to the main page's path, yet the handler,
// reading the address as written, answers it with an error.
bool IsServedPage(const std::string& url, const std::string& page) {
  const auto resource = webhost::ResourcePathOfResUrl(url);
  return webhost::IsSamePage(url, page) && resource && resource == webhost::ResourcePathOfResUrl(page);
}

}  // namespace

GuardAnswer JudgeNavigation(const std::string& url, bool dropped, const std::string& programPath) {
  if (!programPath.empty() && (IsServedPage(url, ResPageAddress(programPath, "104")) ||
                               IsServedPage(url, ResPageAddress(programPath, "182"))))
    return GuardAnswer::Admit;
  return dropped ? GuardAnswer::DroppedFile : GuardAnswer::Refuse;
}

}  // namespace launcher

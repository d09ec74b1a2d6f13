#include "launcher/navigation_guard.h"

#include <glib.h>

#include "webhost/bridge/page_address.h"

namespace launcher {

std::string ResPageAddress(const std::string& programPath, const std::string& name) {
  g_autofree gchar* path = g_uri_escape_string(programPath.c_str(), "/", TRUE);
  return std::string("res://") + path + "/" + name;
}

GuardAnswer JudgeNavigation(const std::string& url, bool dropped, const std::string& programPath) {
  if (!programPath.empty() && (webhost::IsSamePage(url, ResPageAddress(programPath, "104")) ||
                               webhost::IsSamePage(url, ResPageAddress(programPath, "182"))))
    return GuardAnswer::Admit;
  return dropped ? GuardAnswer::DroppedFile : GuardAnswer::Refuse;
}

}  // namespace launcher

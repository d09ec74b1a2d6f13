/*
 * Compares, lowercases and trims short texts, and works out the user's folders from environment
 * variables. A folder variable such as XDG_CONFIG_HOME or TMPDIR counts when it holds an absolute
 * path; otherwise a default under the home folder or /tmp takes its place. PrivateFolder then
 * checks owner and permissions of the folders made here.
 */
#include "platform/text.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {
std::string HomeFolder();
}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    // 'A' is 65 and 65 + 32 is 97, 'a'; bytes outside the range stay as they are, so UTF-8 text is
    // never altered.
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string UserConfigFolder() {
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') return x;
  return HomeFolder() + "/.config";
}

namespace {

// `dir`, created 0700 when missing, when it is a real folder of ours that
// nobody else can write to; "" for a folder someone else planted there.
std::string PrivateFolder(const std::string& dir) {
  ::mkdir(dir.c_str(), 0700);
  struct stat st {};
  // lstat does not follow a link, so a link of that name is refused. Mode 0755 passes; 0775 fails
  // on its group write bit.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & (S_IWGRP | S_IWOTH)))
    return {};
  return dir;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  std::string h = (home && *home) ? home : "";
  if (h.empty()) {
    // The account database stands in for an unset or empty HOME.
    if (const passwd* pw = ::getpwuid(::getuid())) h = pw->pw_dir;
  }
  return h;
}

}  // namespace

std::string SessionRuntimeFolder() {
  if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x == '/') return x;
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
  return PrivateFolder(base + "/velto-" + std::to_string(::getuid()));
}

std::string PrivateCacheFolder() {
  std::string cache;
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x == '/') cache = x;
  else if (std::string home = HomeFolder(); !home.empty()) cache = home + "/.cache";
  if (cache.empty()) return {};
  ::mkdir(cache.c_str(), 0700);
  // mkdir makes one level at a time, so the cache folder had to come first.
  return PrivateFolder(cache + "/" VELTO_MAKER_FOLDER);
}

}  // namespace platform

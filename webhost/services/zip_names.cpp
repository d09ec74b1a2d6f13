/*
 * Turns the stored bytes of an entry name into UTF-8 and strips the parts that would lead out of
 * the target folder. Decoding comes first: MakeSafeZipName looks for separators and the drive
 * colon in UTF-8 text, while in GBK the second byte of a character can equal a backslash. Both
 * functions work on the text alone and do not look at the file system.
 */
#include "webhost/services/zip_names.h"

#include <iconv.h>

#include <array>
#include <optional>

namespace services {
namespace {

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t extra;
    char32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The last continuation byte sits at i + extra, so it must lie inside the text; a sequence cut
    // off at the end is invalid.
    if (i + extra >= s.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr std::array<char32_t, 4> kMin = {0, 0x80, 0x800, 0x10000};
    // The bytes C0 AF would decode to 0x2F, a slash; a two-byte form must be at least 0x80, so
    // they are refused.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// The whole of `in` converted by iconv, or nullopt when any byte sequence is
// invalid or incomplete in the source code page.
std::optional<std::string> Convert(const char* fromCode, std::string_view in) {
  iconv_t cd = ::iconv_open("UTF-8", fromCode);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // A UTF-8 character takes at most four bytes, so this leaves room even if every input byte is a
  // character of its own.
  std::string out(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  const size_t rc = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  ::iconv_close(cd);
  if (rc == static_cast<size_t>(-1) || srcLeft != 0) return std::nullopt;
  out.resize(out.size() - dstLeft);
  return out;
}

// The byte length of the first character of a UTF-8 text.
size_t FirstCharLength(std::string_view s) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
  return n < s.size() ? n : s.size();
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

bool IsZipSeparator(char c) { return c == '/' || c == '\\'; }

std::string DecodeZipName(std::string_view stored) {
  stored = stored.substr(0, stored.find('\0'));
  // UTF-8 has to be tried before the code pages, since its bytes could also decode as GBK and give
  // a wrong name. Plain ASCII ends here too.
  if (IsValidUtf8(stored)) return std::string(stored);
  if (auto gbk = Convert("CP936", stored)) return *gbk;
  if (auto oem = Convert("CP437", stored)) return *oem;
  // CP437 maps every byte; this is only reached when iconv is unusable.
  std::string ascii(stored);
  for (char& c : ascii)
    if (static_cast<unsigned char>(c) >= 0x80) c = '_';
  return ascii;
}

std::string MakeSafeZipName(std::string name) {
  static constexpr std::array<std::string_view, 4> kClimbs = {"\\..\\", "\\../", "/../", "/..\\"};
  // Each removal can expose another prefix, so the checks restart from the top. Every pass
  // shortens the name or returns, which ends the loop. "C:\..\..\a.txt" loses "C:", then the
  // leading "\", then everything through the last "\..\", leaving "a.txt".
  for (;;) {
    const size_t first = FirstCharLength(name);
    // Measured in characters, not bytes, so a two-byte letter before the colon is removed whole.
    if (first > 0 && name.size() > first && name[first] == ':') {
      name.erase(0, first + 1);
      continue;
    }
    if (!name.empty() && IsZipSeparator(name[0])) {
      name.erase(0, 1);
      continue;
    }
    bool climbed = false;
    for (std::string_view climb : kClimbs) {
      const size_t at = name.find(climb);
      if (at != std::string::npos) {
        // The folders before the climb go as well, not just the one it would cancel: "x/y/../b"
        // becomes "b", not "x/b".
        name.erase(0, at + climb.size());
        climbed = true;
        break;
      }
    }
    if (climbed) continue;
    if (name == "..") {
      name.clear();
      continue;
    }
    if (StartsWith(name, "..\\") || StartsWith(name, "../")) {
      name.erase(0, 3);
      continue;
    }
    return name;
  }
}

}  // namespace services

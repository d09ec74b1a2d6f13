// Messages of this file go to the log under the program's domain.
#define G_LOG_DOMAIN "Velto-State"

#include "platform/ini_file.h"

#include <glib.h>

#include <cerrno>

#include "platform/atomic_file.h"
#include "platform/file_lock.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace common {
namespace ini {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Walks the lines of an INI text, keeping track of the current section.
struct Line {
  size_t begin = 0;  // offset of the first byte of the line
  size_t end = 0;    // offset of the line break (or text end)
  size_t next = 0;   // offset of the next line
};

class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {
    if (text_.starts_with(kBom)) pos_ = kBom.size();
  }
  bool Next(Line& line) {
    if (pos_ >= text_.size()) return false;
    line.begin = pos_;
    size_t nl = text_.find('\n', pos_);
    line.end = nl == std::string_view::npos ? text_.size() : nl;
    line.next = nl == std::string_view::npos ? text_.size() : nl + 1;
    pos_ = line.next;
    return true;
  }
  std::string_view Content(const Line& line) const {
    std::string_view s = text_.substr(line.begin, line.end - line.begin);
    if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    return s;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// "[name]" → name; nullopt for other lines.
std::optional<std::string_view> SectionName(std::string_view content) {
  std::string_view t = platform::TrimSpaces(content);
  if (t.empty() || t.front() != '[') return std::nullopt;
  size_t close = t.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return platform::TrimSpaces(t.substr(1, close - 1));
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyLine> SplitKeyLine(std::string_view content) {
  std::string_view t = platform::TrimSpaces(content);
  if (t.empty() || t.front() == ';') return std::nullopt;
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return KeyLine{platform::TrimSpaces(t.substr(0, eq)), platform::TrimSpaces(t.substr(eq + 1))};
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

std::optional<std::string_view> Find(std::string_view text, std::string_view section, std::string_view key) {
  LineCursor cursor(text);
  Line line;
  bool inSection = false;
  while (cursor.Next(line)) {
    std::string_view content = cursor.Content(line);
    if (auto name = SectionName(content)) {
      inSection = platform::EqualsIgnoreCase(*name, section);
      continue;
    }
    if (!inSection) continue;
    if (auto kv = SplitKeyLine(content); kv && platform::EqualsIgnoreCase(kv->key, key)) return kv->value;
  }
  return std::nullopt;
}

std::optional<std::string> Set(std::string_view text, std::string_view section, std::string_view key,
                               std::string_view value) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return std::nullopt;
  const std::string_view eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";

  LineCursor cursor(text);
  Line line;
  bool inSection = false, sectionFound = false;
  size_t insertAt = std::string_view::npos;  // after the section's last key line
  while (cursor.Next(line)) {
    std::string_view content = cursor.Content(line);
    if (auto name = SectionName(content)) {
      if (inSection) break;  // the wanted section ended without the key
      inSection = platform::EqualsIgnoreCase(*name, section);
      if (inSection) {
        sectionFound = true;
        insertAt = line.next;
      }
      continue;
    }
    if (!inSection) continue;
    auto kv = SplitKeyLine(content);
    if (!kv) continue;
    if (platform::EqualsIgnoreCase(kv->key, key)) {
      // Replace the value, keep the line's own key spelling and line break.
      const size_t valueBegin = line.begin + static_cast<size_t>(content.find('=') + 1);
      std::string out;
      out.reserve(text.size() + value.size());
      out.append(text.substr(0, valueBegin));
      out.append(value);
      out.append(text.substr(line.begin + content.size()));
      return out;
    }
    insertAt = line.next;
  }

  std::string out;
  out.reserve(text.size() + section.size() + key.size() + value.size() + 8);
  if (sectionFound) {
    out.append(text.substr(0, insertAt));
    if (insertAt > 0 && text[insertAt - 1] != '\n') out.append(eol);
    out.append(key).append("=").append(value).append(eol);
    out.append(text.substr(insertAt));
    return out;
  }
  out.append(text);
  if (!out.empty() && out.back() != '\n') out.append(eol);
  out.append("[").append(section).append("]").append(eol);
  out.append(key).append("=").append(value).append(eol);
  return out;
}

}  // namespace ini

std::string ResolveIniPath(const std::string& file, const std::string& folder) {
  if (!file.empty() && file.front() == '/') return file;
  return folder + file;
}

std::string ReadIniString(const std::string& section, const std::string& key, const std::string& file) {
  std::string text;
  if (!platform::ReadWholeFile(ResolveIniPath(file, GetModulePath(0)), text)) return {};
  auto value = ini::Find(text, section, key);
  return value ? std::string(*value) : std::string();
}

bool WriteIniString(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& file) {
  const std::string path = ResolveIniPath(file, GetModulePath(0));
  // All three programs write these files: one writer at a time, so that no
  // write is lost between another's read and rename.
  platform::FileLock lock(path);
  std::string text;
  const bool existed = platform::ReadWholeFile(path, text);
  if (!existed && errno != ENOENT) {
    g_warning("%s cannot be read (%s); [%s] %s was not written", path.c_str(), g_strerror(errno),
              section.c_str(), key.c_str());
    return false;
  }
  auto updated = ini::Set(text, section, key, value);
  if (!updated) {
    g_warning("[%s] %s of %s was not written: a line break in the text", section.c_str(), key.c_str(),
              path.c_str());
    return false;
  }
  // The file says so already: no write (and no wait for the disk).
  if (existed && *updated == text) return true;
  if (!platform::WriteFileAtomically(path, *updated)) {
    g_warning("[%s] %s of %s could not be written (%s)", section.c_str(), key.c_str(), path.c_str(),
              g_strerror(errno));
    return false;
  }
  return true;
}

}  // namespace common

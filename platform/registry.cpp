// Messages of this file go to the log under the program's domain.
#define G_LOG_DOMAIN "Velto-State"

#include "platform/registry.h"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/atomic_file.h"
#include "platform/file_lock.h"
#include "platform/text.h"

namespace platform {
namespace {

std::string NormaliseKeyPath(const std::string& subkey) {
  std::string out;
  for (size_t i = 0; i < subkey.size();) {
    size_t j = subkey.find('\\', i);
    if (j == std::string::npos) j = subkey.size();
    if (j > i) {
      if (!out.empty()) out += '\\';
      out.append(subkey, i, j - i);
    }
    i = j + 1;
  }
  return out;
}

// "a\b" is below "a" (and is "a" itself when equal).
bool IsSameOrBelow(const std::string& key, const std::string& parent) {
  if (parent.empty()) return true;
  if (key.size() < parent.size()) return false;
  if (!EqualsIgnoreCase(std::string_view(key).substr(0, parent.size()), parent)) return false;
  return key.size() == parent.size() || key[parent.size()] == '\\';
}

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

// Reads a quoted string at s[pos] ('"' expected); advances pos past it.
bool Unquote(std::string_view s, size_t& pos, std::string& out) {
  if (pos >= s.size() || s[pos] != '"') return false;
  out.clear();
  for (++pos; pos < s.size(); ++pos) {
    char c = s[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c == '\\' && pos + 1 < s.size()) {
      char e = s[++pos];
      out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
    } else {
      out += c;
    }
  }
  return false;
}

// A root file as its lines. Every line is kept byte for byte (comments,
// blank lines, values written in forms this store does not read, the tails
// of multi-line values); only the lines of values that are set or deleted
// and of keys that are created or deleted change.
struct Document {
  std::vector<std::string> lines;  // without their '\n' ('\r' kept)
  bool endsWithNewline = true;

  static Document From(const std::string& text) {
    Document d;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) {
        d.lines.push_back(text.substr(start));
        d.endsWithNewline = false;
        break;
      }
      d.lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return d;
  }

  std::string Text() const {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
      out += lines[i];
      if (i + 1 < lines.size() || endsWithNewline) out += '\n';
    }
    return out;
  }
};

// "[path]" → the normalised key path.
std::optional<std::string> HeaderOf(const std::string& raw) {
  std::string_view line = TrimSpaces(raw);
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  return NormaliseKeyPath(std::string(line.substr(1, line.size() - 2)));
}

// A value line: "name"=..., or @=... for the key's default value (name "").
std::optional<RegValue> ValueOf(const std::string& raw) {
  std::string_view line = TrimSpaces(raw);
  RegValue v;
  size_t pos = 0;
  if (line.starts_with("@=")) {
    pos = 1;
  } else if (!Unquote(line, pos, v.name) || pos >= line.size() || line[pos] != '=') {
    return std::nullopt;
  }
  ++pos;
  std::string_view rhs = line.substr(pos);
  if (!rhs.empty() && rhs.front() == '"') {
    size_t p = 0;
    if (!Unquote(rhs, p, v.data) || p != rhs.size()) return std::nullopt;
    v.type = RegValue::Type::String;
  } else if (rhs.starts_with("expand:")) {
    size_t p = 7;
    if (!Unquote(rhs, p, v.data) || p != rhs.size()) return std::nullopt;
    v.type = RegValue::Type::ExpandString;
  } else {
    v.type = RegValue::Type::Other;
    v.data = std::string(rhs);
  }
  return v;
}

std::string ValueLine(const RegValue& v) {
  std::string out = v.name.empty() ? "@" : Quote(v.name);
  out += '=';
  if (v.type == RegValue::Type::String) out += Quote(v.data);
  else if (v.type == RegValue::Type::ExpandString) out += "expand:" + Quote(v.data);
  else out += v.data;
  return out;
}

// The lines of one key: its header and everything up to the next header.
struct Block {
  size_t header = 0;
  size_t end = 0;  // one past the block's last line
  std::string path;
};

std::vector<Block> Blocks(const Document& d) {
  std::vector<Block> blocks;
  for (size_t i = 0; i < d.lines.size(); ++i) {
    auto path = HeaderOf(d.lines[i]);
    if (!path) continue;
    if (!blocks.empty()) blocks.back().end = i;
    blocks.push_back({i, d.lines.size(), *path});
  }
  return blocks;
}

// The first block of the key (a key written twice is read from its first
// block, and only that one is changed).
std::optional<Block> FindBlock(const Document& d, const std::string& path) {
  for (const Block& b : Blocks(d))
    if (EqualsIgnoreCase(b.path, path)) return b;
  return std::nullopt;
}

// The line index of the named value inside a block.
std::optional<size_t> FindValueLine(const Document& d, const Block& b, const std::string& name) {
  for (size_t i = b.header + 1; i < b.end; ++i)
    if (auto v = ValueOf(d.lines[i]); v && EqualsIgnoreCase(v->name, name)) return i;
  return std::nullopt;
}

std::vector<RegValue> ValuesOf(const Document& d, const Block& b) {
  std::vector<RegValue> out;
  for (size_t i = b.header + 1; i < b.end; ++i)
    if (auto v = ValueOf(d.lines[i])) out.push_back(std::move(*v));
  return out;
}

// The file's content; an empty document when it does not exist yet; nullopt
// when it exists but cannot be read (it must then never be written over).
std::optional<Document> Load(const std::string& file) {
  std::string text;
  if (ReadWholeFile(file, text)) return Document::From(text);
  if (errno == ENOENT) return Document{{"; registry store, one root key per file"}, true};
  g_warning("registry: %s cannot be read (%s); it is left as it is", file.c_str(), g_strerror(errno));
  return std::nullopt;
}

bool Save(const std::string& file, const Document& d) {
  if (WriteFileAtomically(file, d.Text())) return true;
  g_warning("registry: %s could not be written (%s)", file.c_str(), g_strerror(errno));
  return false;
}

bool MakeFolders(const std::string& folder) {
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i == folder.size() || folder[i] == '/') {
      std::string part = folder.substr(0, i);
      ::mkdir(part.c_str(), 0700);
    }
  }
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

Registry::Registry(std::string folder) : folder_(std::move(folder)) {}

std::string Registry::DefaultFolder() { return UserConfigFolder() + "/" VELTO_MAKER_FOLDER "/registry"; }

const char* Registry::RootName(int root) {
  static const char* const kNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",     "HKEY_LOCAL_MACHINE",
                                       "HKEY_USERS",        "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG"};
  return ValidRoot(root) ? kNames[root] : nullptr;
}

std::string Registry::FileOf(int root) const { return folder_ + "/" + RootName(root) + ".reg"; }

bool Registry::KeyExists(int root, const std::string& subkey) const {
  return Values(root, subkey).has_value();
}

bool Registry::CreateKey(int root, const std::string& subkey) {
  if (!ValidRoot(root)) return false;
  const std::string path = NormaliseKeyPath(subkey);
  if (path.empty()) return true;  // the root itself always exists
  if (!MakeFolders(folder_)) return false;
  const std::string file = FileOf(root);
  FileLock lock(file);
  auto doc = Load(file);
  if (!doc) return false;
  if (FindBlock(*doc, path)) return true;
  // Missing parents first, as the system's key creation does.
  std::vector<std::string> missing;
  for (size_t i = path.find('\\'); i != std::string::npos; i = path.find('\\', i + 1))
    if (!FindBlock(*doc, path.substr(0, i))) missing.push_back(path.substr(0, i));
  missing.push_back(path);
  for (const std::string& key : missing) {
    doc->lines.push_back("");
    doc->lines.push_back("[" + key + "]");
  }
  doc->endsWithNewline = true;
  return Save(file, *doc);
}

bool Registry::DeleteKey(int root, const std::string& subkey) {
  if (!ValidRoot(root)) return false;
  const std::string path = NormaliseKeyPath(subkey);
  if (path.empty()) return false;
  const std::string file = FileOf(root);
  FileLock lock(file);
  auto doc = Load(file);
  if (!doc) return false;
  bool found = false;
  auto blocks = Blocks(*doc);
  // From the last block back, so that earlier indexes stay valid.
  for (auto b = blocks.rbegin(); b != blocks.rend(); ++b) {
    if (!IsSameOrBelow(b->path, path)) continue;
    if (b->end == doc->lines.size()) doc->endsWithNewline = true;
    doc->lines.erase(doc->lines.begin() + static_cast<std::ptrdiff_t>(b->header),
                     doc->lines.begin() + static_cast<std::ptrdiff_t>(b->end));
    found = true;
  }
  return found && Save(file, *doc);
}

std::optional<std::vector<RegValue>> Registry::Values(int root, const std::string& subkey) const {
  if (!ValidRoot(root)) return std::nullopt;
  const std::string path = NormaliseKeyPath(subkey);
  auto doc = Load(FileOf(root));
  if (!doc) return std::nullopt;
  if (path.empty()) return std::vector<RegValue>{};
  if (auto b = FindBlock(*doc, path)) return ValuesOf(*doc, *b);
  return std::nullopt;
}

std::optional<RegValue> Registry::GetValue(int root, const std::string& subkey,
                                           const std::string& name) const {
  auto values = Values(root, subkey);
  if (!values) return std::nullopt;
  for (RegValue& v : *values)
    if (EqualsIgnoreCase(v.name, name)) return std::move(v);
  return std::nullopt;
}

bool Registry::SetString(int root, const std::string& subkey, const std::string& name,
                         const std::string& text) {
  return SetValue(root, subkey, {name, RegValue::Type::String, text});
}

bool Registry::SetValue(int root, const std::string& subkey, const RegValue& value) {
  if (!ValidRoot(root)) return false;
  const std::string file = FileOf(root);
  FileLock lock(file);
  auto doc = Load(file);
  if (!doc) return false;
  auto b = FindBlock(*doc, NormaliseKeyPath(subkey));
  if (!b) return false;
  if (auto at = FindValueLine(*doc, *b, value.name)) {
    // Keep the stored spelling of the name.
    RegValue stored = value;
    stored.name = ValueOf(doc->lines[*at])->name;
    doc->lines[*at] = ValueLine(stored);
  } else {
    // After the key's last value line (or its header), before any comment
    // or blank lines that lead to the next key.
    size_t after = b->header + 1;
    for (size_t i = b->header + 1; i < b->end; ++i)
      if (ValueOf(doc->lines[i])) after = i + 1;
    doc->lines.insert(doc->lines.begin() + static_cast<std::ptrdiff_t>(after), ValueLine(value));
    if (after == doc->lines.size() - 1) doc->endsWithNewline = true;
  }
  return Save(file, *doc);
}

bool Registry::DeleteValue(int root, const std::string& subkey, const std::string& name) {
  if (!ValidRoot(root)) return false;
  const std::string file = FileOf(root);
  FileLock lock(file);
  auto doc = Load(file);
  if (!doc) return false;
  auto b = FindBlock(*doc, NormaliseKeyPath(subkey));
  if (!b) return false;
  auto at = FindValueLine(*doc, *b, name);
  if (!at) return false;
  doc->lines.erase(doc->lines.begin() + static_cast<std::ptrdiff_t>(*at));
  return Save(file, *doc);
}

}  // namespace platform

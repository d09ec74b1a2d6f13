#include "platform/registry.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/atomic_file.h"
#include "platform/text.h"

namespace platform {
namespace {

struct Key {
  std::string path;  // normalised: no leading, trailing or doubled '\'
  std::vector<RegValue> values;
};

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

std::vector<Key> Parse(const std::string& text) {
  std::vector<Key> keys;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line = TrimSpaces(std::string_view(text).substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      keys.push_back({NormaliseKeyPath(std::string(line.substr(1, line.size() - 2))), {}});
      continue;
    }
    if (keys.empty() || line.front() != '"') continue;
    RegValue v;
    size_t pos = 0;
    if (!Unquote(line, pos, v.name) || pos >= line.size() || line[pos] != '=') continue;
    ++pos;
    std::string_view rhs = line.substr(pos);
    if (!rhs.empty() && rhs.front() == '"') {
      size_t p = 0;
      if (!Unquote(rhs, p, v.data)) continue;
      v.type = RegValue::Type::String;
    } else if (rhs.starts_with("expand:")) {
      size_t p = 7;
      if (!Unquote(rhs, p, v.data)) continue;
      v.type = RegValue::Type::ExpandString;
    } else {
      v.type = RegValue::Type::Other;
      v.data = std::string(rhs);
    }
    keys.back().values.push_back(std::move(v));
  }
  return keys;
}

std::string Serialise(const std::vector<Key>& keys) {
  std::string out = "; registry store, one root key per file\n";
  for (const Key& k : keys) {
    out += "\n[" + k.path + "]\n";
    for (const RegValue& v : k.values) {
      out += Quote(v.name) + "=";
      if (v.type == RegValue::Type::String) out += Quote(v.data);
      else if (v.type == RegValue::Type::ExpandString) out += "expand:" + Quote(v.data);
      else out += v.data;
      out += '\n';
    }
  }
  return out;
}

std::vector<Key> Load(const std::string& file) {
  std::string text;
  if (!ReadWholeFile(file, text)) return {};
  return Parse(text);
}

Key* Find(std::vector<Key>& keys, const std::string& path) {
  for (Key& k : keys)
    if (EqualsIgnoreCase(k.path, path)) return &k;
  return nullptr;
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

std::string Registry::DefaultFolder() { return UserConfigFolder() + "/Tavoro/registry"; }

const char* Registry::RootName(int root) {
  static const char* const names[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                      "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                                      "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG"};
  return ValidRoot(root) ? names[root] : nullptr;
}

std::string Registry::FileOf(int root) const {
  return folder_ + "/" + RootName(root) + ".reg";
}

bool Registry::KeyExists(int root, const std::string& subkey) const {
  return Values(root, subkey).has_value();
}

bool Registry::CreateKey(int root, const std::string& subkey) {
  if (!ValidRoot(root)) return false;
  const std::string path = NormaliseKeyPath(subkey);
  if (path.empty()) return true;  // the root itself always exists
  auto keys = Load(FileOf(root));
  if (Find(keys, path)) return true;
  // Missing parents first, as the system's key creation does.
  for (size_t i = path.find('\\'); i != std::string::npos; i = path.find('\\', i + 1))
    if (!Find(keys, path.substr(0, i))) keys.push_back({path.substr(0, i), {}});
  keys.push_back({path, {}});
  return MakeFolders(folder_) && WriteFileAtomically(FileOf(root), Serialise(keys));
}

bool Registry::DeleteKey(int root, const std::string& subkey) {
  if (!ValidRoot(root)) return false;
  const std::string path = NormaliseKeyPath(subkey);
  if (path.empty()) return false;
  auto keys = Load(FileOf(root));
  auto gone = std::remove_if(keys.begin(), keys.end(),
                             [&](const Key& k) { return IsSameOrBelow(k.path, path); });
  if (gone == keys.end()) return false;
  keys.erase(gone, keys.end());
  return WriteFileAtomically(FileOf(root), Serialise(keys));
}

std::optional<std::vector<RegValue>> Registry::Values(int root, const std::string& subkey) const {
  if (!ValidRoot(root)) return std::nullopt;
  const std::string path = NormaliseKeyPath(subkey);
  auto keys = Load(FileOf(root));
  if (path.empty()) return std::vector<RegValue>{};
  if (Key* k = Find(keys, path)) return std::move(k->values);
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
  auto keys = Load(FileOf(root));
  Key* k = Find(keys, NormaliseKeyPath(subkey));
  if (!k) return false;
  auto it = std::find_if(k->values.begin(), k->values.end(),
                         [&](const RegValue& v) { return EqualsIgnoreCase(v.name, value.name); });
  if (it != k->values.end()) {
    it->type = value.type;
    it->data = value.data;
  } else {
    k->values.push_back(value);
  }
  return WriteFileAtomically(FileOf(root), Serialise(keys));
}

bool Registry::DeleteValue(int root, const std::string& subkey, const std::string& name) {
  if (!ValidRoot(root)) return false;
  auto keys = Load(FileOf(root));
  Key* k = Find(keys, NormaliseKeyPath(subkey));
  if (!k) return false;
  auto it = std::find_if(k->values.begin(), k->values.end(),
                         [&](const RegValue& v) { return EqualsIgnoreCase(v.name, name); });
  if (it == k->values.end()) return false;
  k->values.erase(it);
  return WriteFileAtomically(FileOf(root), Serialise(keys));
}

}  // namespace platform

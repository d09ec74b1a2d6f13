#pragma once
// The registry stand-in: a small file-backed key store with the Windows
// semantics the programs rely on. One text file per root key under
// <config>/<maker>/registry/ (the maker's folder is a setting of the build,
// VELTO_MAKER_FOLDER; format described in the README):
//
//   [Software\Maker\Program\addnew]
//   "name"="text"            string value (\\ \" \n \r \t escapes)
//   "name"=expand:"text"     expandable string, returned unexpanded
//   "name"=dword:0000002a    anything else is kept but is not a string
//
// A key exists only once created; opening for writing never creates it;
// deleting a key removes its values and its subkeys.
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Root numbers as the pages pass them: n stands for 0x80000000 + n.
enum RegRoot : int {
  ClassesRoot = 0,
  CurrentUser = 1,
  LocalMachine = 2,
  Users = 3,
  PerformanceData = 4,
  CurrentConfig = 5,
};

struct RegValue {
  enum class Type { String, ExpandString, Other };
  std::string name;
  Type type = Type::String;
  std::string data;  // the text for strings, the raw right-hand side otherwise
  bool IsString() const { return type != Type::Other; }
};

class Registry {
 public:
  // `folder` holds the root files; the default is <config>/<maker>/registry.
  explicit Registry(std::string folder = DefaultFolder());
  static std::string DefaultFolder();

  static bool ValidRoot(int root) { return root >= 0 && root <= 5; }
  static const char* RootName(int root);

  bool KeyExists(int root, const std::string& subkey) const;
  // Creates the key and its missing parents. False for a bad root or I/O error.
  bool CreateKey(int root, const std::string& subkey);
  // Removes the key, its values and its subkeys. False when it did not exist.
  bool DeleteKey(int root, const std::string& subkey);

  // The values of an existing key in stored order; nullopt when it is missing.
  std::optional<std::vector<RegValue>> Values(int root, const std::string& subkey) const;
  // nullopt when the key or the value is missing.
  std::optional<RegValue> GetValue(int root, const std::string& subkey, const std::string& name) const;
  // Writes a string value into an existing key (never creates the key).
  bool SetString(int root, const std::string& subkey, const std::string& name, const std::string& text);
  bool SetValue(int root, const std::string& subkey, const RegValue& value);
  bool DeleteValue(int root, const std::string& subkey, const std::string& name);

 private:
  std::string FileOf(int root) const;
  std::string folder_;
};

}  // namespace platform

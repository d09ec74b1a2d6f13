#pragma once
// The web-control bridge methods that reach files, folders, INI values and
// the registry. Paths are UTF-8 with "/" as separator. Failures show only in
// the results (0, false or the empty text); nothing is shown to the user.
#include <string>

namespace services {

// The program folder, ending in "/": what the pages get as the folder of the
// program's files unless the program names another (its own rules for where
// it keeps them: WebControlServices::appFolder).
std::string GetAppPath();
// The program file's name without its extension.
std::string GetAppName();

// ReadIniString / WriteIniString of platform/ini_file.h with the file as given
// (a relative name is resolved against `appFolder`, which ends in "/"; empty:
// the program folder). SetConfigString gives 1 when the value was written,
// else 0.
std::string GetConfigString(const std::string& section, const std::string& key, const std::string& file,
                            const std::string& appFolder = {});
int SetConfigString(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& file, const std::string& appFolder = {});

// 1 on success, else 0. A read-only file (no write permission) is neither
// deleted nor replaced.
int DeleteFile(const std::string& path);
// Copies one file over an existing destination (folders are not created);
// the destination is replaced whole, never left half written.
int CopyFile(const std::string& source, const std::string& destination);
// Renames, or copies and deletes across file systems; replaces an existing
// destination.
int MoveFile(const std::string& source, const std::string& destination);
// Deletes the folder tree at `path` (hidden entries included); entries that
// cannot be deleted stay with the folders above them. An empty path deletes
// nothing. The result carries no meaning (always 0).
int DeleteDirectory(const std::string& path);

// The string value `name` of an existing key under root 0..5 (registry
// store of platform/registry.h); empty when the root, key or value is
// missing, the value is not a string, or it is longer than 4096 UTF-16 units.
std::string GetRegString(int root, const std::string& subkey, const std::string& name);
// Writes a string value into an existing key (never creates it). True
// whatever happened.
bool SetRegString(int root, const std::string& subkey, const std::string& name, const std::string& text);

// When something matches `path` (wildcards allowed), the text up to and
// including its last "/"; else the empty text.
std::string GetFilePath(const std::string& path);

}  // namespace services

/*
 * Settles which INI file a bridge call means, then reads or writes one value in it. Reading and
 * writing use no member, so they need no store object.
 */
#include "launcher/settings_store.h"

#include "platform/ini_file.h"
#include "product/state_folder.h"

namespace launcher {

SettingsStore::SettingsStore() : SettingsStore(common::GetStatePath()) {}

// The names are appended without a separator, so the folder must end in a slash: "/a/" gives
// "/a/config.ini", but "/a" would give "/aconfig.ini".
SettingsStore::SettingsStore(const std::string& programFolder)
    : configPath_(programFolder + "config.ini"), gameDataPath_(programFolder + "GameData.ini") {}

std::string SettingsStore::Resolve(const std::string& fileArgument, const std::string& bridgeDefault) {
  return fileArgument.empty() ? bridgeDefault : fileArgument;
}

std::string SettingsStore::Read(const std::string& section, const std::string& key, const std::string& path) {
  return common::ReadIniString(section, key, common::ResolveIniPath(path, common::GetStatePath()));
}

bool SettingsStore::Write(const std::string& section, const std::string& key, const std::string& value,
                          const std::string& path) {
  return common::WriteIniString(section, key, value, common::ResolveIniPath(path, common::GetStatePath()));
}

}  // namespace launcher

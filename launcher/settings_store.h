#pragma once
// The launcher's two INI files and which one a bridge call means.
#include <string>

namespace launcher {

class SettingsStore {
 public:
  // Builds the two paths from the state folder (once, at start-up; see
  // product/state_folder.h).
  SettingsStore();
  explicit SettingsStore(const std::string& programFolder);

  const std::string& ConfigPath() const { return configPath_; }
  const std::string& GameDataPath() const { return gameDataPath_; }

  // The file argument of a bridge call: used as given unless it is empty,
  // then the bridge's default (GameData.ini for the main window, config.ini
  // for the settings window).
  static std::string Resolve(const std::string& fileArgument, const std::string& bridgeDefault);

  // A relative path names a file of the state folder.
  static std::string Read(const std::string& section, const std::string& key, const std::string& path);
  static bool Write(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& path);

 private:
  std::string configPath_;
  std::string gameDataPath_;
};

}  // namespace launcher

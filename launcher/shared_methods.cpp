#include "launcher/shared_methods.h"

#include "launcher/settings_store.h"
#include "platform/paths.h"
#include "product/autorun.h"
#include "product/state_folder.h"

namespace launcher {

using webhost::ArgKind;
using Args = const webhost::CallArgs&;

void AddGetAppPath(webhost::MethodTable& table) {
  // The folder the pages build their file paths on is where this user's
  // state lives (the program folder unless that is read-only).
  table.AddString("GetAppPath", {ArgKind::Int},
                  [](Args a) { return a.Int(0) == 1 ? common::GetModulePath(1) : common::GetStatePath(); });
}

void AddGetAppName(webhost::MethodTable& table) {
  table.AddString("GetAppName", {}, [](Args) { return common::GetModuleName(); });
}

void AddConfigMethods(webhost::MethodTable& table, const std::string& defaultFile) {
  const auto kString = ArgKind::String;
  table.AddString("GetConfigString", {kString, kString, kString}, [defaultFile](Args a) {
    return SettingsStore::Read(a.Str(0), a.Str(1), SettingsStore::Resolve(a.Str(2), defaultFile));
  });
  // 1 when the value is on disk, 0 when it could not be written (the
  // reason is logged); the page tells the user.
  table.AddInt("SetConfigString", {kString, kString, kString, kString}, [defaultFile](Args a) {
    return SettingsStore::Write(a.Str(0), a.Str(1), a.Str(2), SettingsStore::Resolve(a.Str(3), defaultFile))
               ? 1
               : 0;
  });
}

void AddSetAutoRun(webhost::MethodTable& table) {
  table.AddBool("web_SetAutoRun", {ArgKind::String}, [](Args a) {
    common::SetAutoRunValue(a.Str(0));
    return true;
  });
}

}  // namespace launcher

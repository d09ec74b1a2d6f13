#pragma once
// Bridge methods that the main window and the settings window both have;
// each window adds them at its own places in its table.
#include <string>

#include "webhost/bridge/method_table.h"

namespace launcher {

// GetAppPath(flag): flag 1 the program file, else the folder of the
// launcher's state (product/state_folder.h; the program folder when writable).
void AddGetAppPath(webhost::MethodTable& table);
// GetAppName(): the program file's name.
void AddGetAppName(webhost::MethodTable& table);
// GetConfigString(section, key, file) and SetConfigString(section, key,
// value, file), in that order; an empty file means `defaultFile`.
// SetConfigString answers 1 when the value was written, else 0.
void AddConfigMethods(webhost::MethodTable& table, const std::string& defaultFile);
// web_SetAutoRun(flag): "1" starts the launcher with the session, anything
// else stops it; always true.
void AddSetAutoRun(webhost::MethodTable& table);

}  // namespace launcher

#pragma once
// The bridge of the game plug-in window's web control.
#include <memory>

#include "webhost/bridge/method_table.h"

namespace launcher {

std::shared_ptr<webhost::MethodTable> BuildPluginWindowTable();

}  // namespace launcher

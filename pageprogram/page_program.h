#pragma once
// The start-up shared by the updater and the companion: the toolkit, the
// application name (the program file's name), the message boxes, and the
// HTTP library's global start, whose failure shows "更新失败" and ends the
// program before any window. Then the dialog runs until it is closed. There
// is no single-instance guard: every start opens a window of its own.
// `--verbose` shows the debug lines of the log on stderr (platform/log.h).
#include <functional>

namespace pageprogram {

// Returns the program's exit status.
int RunPageProgram(int argc, char** argv, const std::function<void()>& runDialog);

}  // namespace pageprogram

#pragma once
// Which addresses the main window's browser may show: only the program's own
// main page (104) and its ad frame (182). Everything else is refused, and a
// refused address may be a file the user dropped on the window.
#include <string>

namespace launcher {

// True when `url` is a res address whose last two path parts are
// `moduleName` + "/104" or `moduleName` + "/182", exactly (case included),
// after %-escapes are decoded. The program path ends in the program file's
// name, so these are the addresses "res://" + program path + "/104" and
// "/182".
bool IsAdmittedAddress(const std::string& url, const std::string& moduleName);

// What a refused navigation hands to the dropped-file rule: the decoded local
// path of a file address, the address itself otherwise.
std::string RefusedTarget(const std::string& url, const std::string& localPath);

}  // namespace launcher

#pragma once
// The bridge method UnzipFile: extracts a whole zip archive below a folder.
#include <functional>
#include <string>

#include "webhost/services/zip_item.h"

namespace services {

// 1 when every entry was extracted, 0 otherwise (empty arguments, a missing
// archive, a destination that cannot be created, an unreadable archive, or
// the first entry that fails; entries before it stay on disk). Throws
// std::invalid_argument for a destination of one character (a script error
// for the page).
int UnzipFile(const std::string& zipPath, const std::string& destination);
// The same, telling `extracted` each entry's description once the entry is
// written: what a caller needs of the entries without opening the archive
// again.
int UnzipFile(const std::string& zipPath, const std::string& destination,
              const std::function<void(const ZipItem&)>& extracted);

}  // namespace services

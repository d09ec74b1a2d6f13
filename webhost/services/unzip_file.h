#pragma once
// The bridge method UnzipFile: extracts a whole zip archive below a folder.
//
//   if (auto unzipped = services::UnzipFile(zip, folder); !unzipped)
//     g_warning("%s", unzipped.reason().c_str());
#include <functional>
#include <string>

#include "platform/result.h"
#include "webhost/services/zip_item.h"

namespace services {

// Every entry extracted, or a failure with its reason: empty arguments, a
// missing archive, a destination that cannot be created, an unreadable
// archive, or the first entry that fails (entries before it stay on disk).
// A destination of one character for an archive that exists fails with
// code() EINVAL: the bridge hands that one to the script as an error.
platform::Result<void> UnzipFile(const std::string& zipPath, const std::string& destination);
// The same, telling `extracted` each entry's description once the entry is
// written: what a caller needs of the entries without opening the archive
// again.
platform::Result<void> UnzipFile(const std::string& zipPath, const std::string& destination,
                                 const std::function<void(const ZipItem&)>& extracted);

}  // namespace services

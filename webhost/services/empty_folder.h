#pragma once
// Removing the content of a folder, as the updater and the companion do with
// their download folders.
#include <string>

namespace services {

// Deletes everything inside `folder`, deepest first: files (read-only ones
// excepted) and symbolic links are deleted, subfolders are emptied and then
// removed. Every failure is skipped and the walk goes on. A symbolic link
// inside the folder is deleted, never followed, so nothing outside the
// folder is touched; `folder` itself is taken as given.
void EmptyFolder(const std::string& folder);

}  // namespace services

#pragma once
// Handing over to the updater: make sure the program folder holds `Update`
// (fetching it from the tools server when missing), start it, and end.
#include <functional>
#include <optional>
#include <string>

#include "product/update_public_key.h"

namespace launcher {

enum class UpdaterFetch { AlreadyPresent, Fetched, Failed, Unverified };

// When `updaterPath` does not exist, downloads `url` into a temporary file
// beside it and renames it into place only when the whole transfer succeeded
// (and, when `expectedSha256` is not empty, the content has that digest), so
// a broken partial file is never kept as the updater. The file is made
// executable. With a release key, the file is kept only when the signature
// served at `url` + ".sig" verifies (Unverified otherwise, nothing kept).
// The transfer ends (Failed) after ten minutes in all, or when writing would
// eat into the disk reserve (webhost/services/disk_space.h). Blocks the
// calling thread while it lasts: never call it on the UI thread.
// `progress`, when given, hears the percent done (-1 while the size is
// unknown) each time it changes, on the calling thread.
UpdaterFetch EnsureUpdater(const std::string& updaterPath, const std::string& url,
                           const std::string& expectedSha256 = {},
                           const std::optional<common::PublicKey>& key = std::nullopt,
                           const std::function<void(int percent)>& progress = {});

// Starts the program in a session of its own, so that it outlives us.
bool StartDetached(const std::string& path);

}  // namespace launcher

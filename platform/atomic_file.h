#pragma once
// Replacing a file's content so that readers see either the old or the new
// content, never a mix: write a temporary file beside it, flush, rename.
#include <string>
#include <string_view>

namespace platform {

// Writes `content` to `path` atomically. Returns false (and leaves any old
// file untouched, errno telling why) when the folder is not writable, the
// disk is full, etc.
bool WriteFileAtomically(const std::string& path, std::string_view content);

// True for the name of a temporary file that WriteFileAtomically makes:
// "<file>.tmp" followed by eight hex digits.
bool IsTempNameOf(std::string_view name);

// Removes the temporary files of WriteFileAtomically that a killed process
// left in `folder` (ours, regular, last changed at least `olderThanSeconds`
// ago, so that another program's write in progress is not disturbed).
// Returns how many were removed.
int RemoveStaleTempFiles(const std::string& folder, int olderThanSeconds = 60);

// Writes all of `data` to `fd`, retrying short writes and EINTR. False on
// any other error (the disk is full, for instance).
bool WriteAll(int fd, std::string_view data);

// Reads a whole file. Returns false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& out);

}  // namespace platform

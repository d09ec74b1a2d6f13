#pragma once
// An advisory lock that serialises the read-modify-write of one store file
// between processes: every program of the product writes the same INI
// files, and the registry store has one file per root. The lock is taken
// on a companion file "<path>.lock" (the data file itself is replaced by
// rename on every write, so a lock on it would not outlive the first
// write).
//
//   {
//     platform::FileLock lock(path);   // blocks until held
//     read path; change; WriteFileAtomically(path, ...);
//   }                                  // released here
//
// The lock file is never removed (removing it would let two writers hold
// locks on different files). When it cannot be created (a read-only
// folder) the write that follows fails anyway; Held() tells.
#include <string>

namespace platform {

class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace platform

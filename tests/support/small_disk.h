#pragma once
// A small file system of its own for the tests that fill a disk: a tmpfs of
// the given size mounted on a fresh temporary folder, unmounted and removed
// afterwards. Mounting needs root; usable() is false otherwise and the test
// skips.
//
//   SmallDisk disk(8);                     // 8 MB
//   if (!disk.usable()) GTEST_SKIP() << disk.why();
//   ... write below disk.path() ...
#include <cstdint>
#include <string>

namespace testing_support {

class SmallDisk {
 public:
  explicit SmallDisk(int megabytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool usable() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Bytes free for us now.
  uint64_t FreeBytes() const;
  // Every path below the disk's root, sorted, with sizes: "name size\n"...
  std::string Listing() const;

 private:
  std::string path_;
  std::string why_;
  bool mounted_ = false;
};

}  // namespace testing_support

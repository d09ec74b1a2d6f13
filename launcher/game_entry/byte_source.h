#pragma once
// Random access to the bytes of a file or a buffer, so that a parser reads
// only the parts it needs (a game's executable can be gigabytes).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game_entry {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Fills out[0, length) from `offset`. False when the range is not wholly
  // inside the source or the read fails.
  virtual bool ReadAt(uint64_t offset, void* out, size_t length) const = 0;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, void* out, size_t length) const override;

 private:
  std::string_view bytes_;
};

// A regular file read with pread. Opening never blocks on FIFOs or devices:
// anything but a regular file is refused.
class FileSource final : public ByteSource {
 public:
  static std::optional<FileSource> Open(const std::string& path);
  FileSource(FileSource&& other) noexcept;
  FileSource& operator=(FileSource&&) = delete;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  ~FileSource() override;

  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* out, size_t length) const override;

 private:
  FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace game_entry

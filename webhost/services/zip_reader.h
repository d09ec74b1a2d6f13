#pragma once
// Reads a zip archive entry by entry (minizip for the structure, zlib for
// inflating) and writes entries below a base folder with their attributes
// and times. One thread uses a reader at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "webhost/services/zip_destination.h"
#include "webhost/services/zip_item.h"

namespace services {

// Results of the reader's operations; 0 is success.
enum ZipResult : uint32_t {
  ZipOk = 0x0,
  ZipCannotOpen = 0x200,         // a file cannot be opened or created
  ZipWriteFailed = 0x400,        // writing an extracted file failed
  ZipCorrupt = 0x700,            // an entry's local header cannot be read
  ZipReadFailed = 0x800,         // reading the archive failed
  ZipEncrypted = 0x1000,         // the entry needs a password (none is known)
  ZipBadArgument = 0x10000,      // no archive open, index out of range
  ZipNotAReader = 0x80000,       // kept for the numbering; a C++ reader is always one
  ZipAlreadyOpen = 0x1000000,    // Open on a reader that has an archive
  ZipInflateFailed = 0x5000000,  // inflating failed, stopped short or the CRC differs
};

class ZipReader {
 public:
  ZipReader();
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // Opens the archive (a regular file) and reads its directory end. The base
  // folder becomes the current folder.
  uint32_t Open(const std::string& path);
  bool IsOpen() const { return open_; }
  // The base folder becomes `folder`, with "/" appended unless it ends in one
  // (an empty folder is a bad argument).
  uint32_t SetBaseFolder(const std::string& folder);
  const std::string& BaseFolder() const { return destination_.Base(); }
  // Index -1: item.index is the number of entries, every other field empty.
  // 0 .. count-1: the entry's description (the last one is cached).
  uint32_t GetItem(int32_t index, ZipItem& item);
  // Writes entry `index` as `name` below the base folder.
  uint32_t ExtractItem(int32_t index, const std::string& name);
  // Closes the entry, the archive and its file; the reader can be reopened.
  void Close();

  // The size of the copy buffer, allocated at the first extraction.
  static constexpr size_t kCopyBufferSize = 16384;

 private:
  uint32_t MoveTo(int32_t index);
  uint32_t Describe(int32_t index, ZipItem& item);
  void CloseEntry();
  // Copies the open entry into `fd`, at most `declaredSize` bytes; `head`
  // receives its first bytes.
  uint32_t CopyEntryTo(int fd, uint64_t declaredSize, std::string& head);

  bool open_ = false;
  void* archive_ = nullptr;  // unzFile; none for an archive without entries
  int32_t count_ = 0;
  int32_t current_ = -1;  // the entry under minizip's cursor, -1 when unknown
  bool entryOpen_ = false;
  bool cacheValid_ = false;
  ZipItem cached_;
  bool cachedEncrypted_ = false;
  ZipDestination destination_;
  std::vector<char> nameBuffer_;
  std::vector<char> extraBuffer_;
  std::unique_ptr<char[]> copyBuffer_;
};

}  // namespace services

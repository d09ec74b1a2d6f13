#include "webhost/services/zip_reader.h"

#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/atomic_file.h"
#include "webhost/services/disk_space.h"
#include "webhost/services/zip_file_io.h"
#include "webhost/services/zip_file_mode.h"
#include "webhost/services/zip_names.h"

namespace services {
namespace {

unzFile Archive(void* handle) { return static_cast<unzFile>(handle); }

std::string CurrentFolder() {
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return "./";
  std::string folder(buf);
  if (folder.back() != '/') folder.push_back('/');
  return folder;
}

// Writes all of `size` bytes, retrying short writes.
constexpr unsigned long kFlagEncrypted = 0x1;

// An archive without entries is only its 22-byte directory end (and its
// comment). minizip never finds a directory end at the very start of a file,
// so such an archive is recognised here.
bool IsEmptyArchive(const std::string& path, off_t size) {
  if (size < 22 || size > 22 + 65535) return false;
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes) || bytes.size() != static_cast<size_t>(size)) return false;
  const auto le16 = [&](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  return bytes.compare(0, 4, "PK\x05\x06") == 0 && le16(8) == 0 && le16(10) == 0 &&
         le16(20) == bytes.size() - 22;
}

}  // namespace

ZipReader::ZipReader() : nameBuffer_(65536), extraBuffer_(65536) {}

ZipReader::~ZipReader() { Close(); }

uint32_t ZipReader::Open(const std::string& path) {
  if (open_) return ZipAlreadyOpen;
  struct stat st {};
  // Only regular files: a pipe or a device would block or never end.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return ZipCannotOpen;
  zlib_filefunc64_def io = BufferedZipFileIo();
  unzFile uf = ::unzOpen2_64(path.c_str(), &io);
  if (!uf) {
    if (!IsEmptyArchive(path, st.st_size)) return ZipCannotOpen;
    open_ = true;
    count_ = 0;
    destination_.SetBase(CurrentFolder());
    return ZipOk;
  }
  unz_global_info64 info{};
  if (::unzGetGlobalInfo64(uf, &info) != UNZ_OK || info.number_entry > INT32_MAX) {
    ::unzClose(uf);
    return ZipCannotOpen;
  }
  open_ = true;
  archive_ = uf;
  count_ = static_cast<int32_t>(info.number_entry);
  current_ = 0;  // minizip starts on the first entry
  cacheValid_ = false;
  entryOpen_ = false;
  destination_.SetBase(CurrentFolder());
  return ZipOk;
}

void ZipReader::Close() {
  CloseEntry();
  if (archive_) ::unzClose(Archive(archive_));
  archive_ = nullptr;
  open_ = false;
  count_ = 0;
  current_ = -1;
  cacheValid_ = false;
  destination_.Reset();
  copyBuffer_.reset();
}

uint32_t ZipReader::SetBaseFolder(const std::string& folder) {
  // An empty folder would make the base "/", the root of the file system.
  if (!open_ || folder.empty()) return ZipBadArgument;
  std::string base = folder;
  if (base.back() != '/') base.push_back('/');
  destination_.SetBase(std::move(base));
  return ZipOk;
}

void ZipReader::CloseEntry() {
  if (entryOpen_) ::unzCloseCurrentFile(Archive(archive_));
  entryOpen_ = false;
}

uint32_t ZipReader::MoveTo(int32_t index) {
  CloseEntry();
  unzFile uf = Archive(archive_);
  if (current_ < 0 || index < current_) {
    current_ = -1;
    if (::unzGoToFirstFile(uf) != UNZ_OK) return ZipReadFailed;
    current_ = 0;
  }
  while (current_ < index) {
    if (::unzGoToNextFile(uf) != UNZ_OK) {
      current_ = -1;
      return ZipReadFailed;
    }
    ++current_;
  }
  return ZipOk;
}

uint32_t ZipReader::Describe(int32_t index, ZipItem& item) {
  if (cacheValid_ && cached_.index == index) {
    item = cached_;
    return ZipOk;
  }
  if (const uint32_t moved = MoveTo(index); moved != ZipOk) return moved;
  unzFile uf = Archive(archive_);
  unz_file_info64 info{};
  if (::unzGetCurrentFileInfo64(uf, &info, nameBuffer_.data(), nameBuffer_.size(), nullptr, 0, nullptr, 0) !=
      UNZ_OK)
    return ZipReadFailed;

  // The local header (raw, so that no inflating starts) and its extra field.
  if (::unzOpenCurrentFile2(uf, nullptr, nullptr, 1) != UNZ_OK) return ZipCorrupt;
  entryOpen_ = true;
  const int extraSize =
      ::unzGetLocalExtrafield(uf, extraBuffer_.data(), static_cast<unsigned>(extraBuffer_.size()));
  CloseEntry();
  if (extraSize < 0) return ZipReadFailed;

  ZipItem described;
  described.index = index;
  const size_t nameSize = info.size_filename < nameBuffer_.size() ? info.size_filename : nameBuffer_.size();
  described.name = MakeSafeZipName(DecodeZipName(std::string_view(nameBuffer_.data(), nameSize)));
  const uint32_t host = static_cast<uint32_t>(info.version >> 8) & 0xFF;
  const auto external = static_cast<uint32_t>(info.external_fa);
  described.attributes = ZipAttributesFromHost(host, external);
  described.unixMode = ZipUnixModeFromHost(host, external);
  described.unixModeKnown = ZipCarriesUnixMode(host, external);
  described.packedSize = static_cast<uint32_t>(info.compressed_size);
  described.unpackedSize = static_cast<uint32_t>(info.uncompressed_size);
  const uint64_t dosTime = DosDateTimeToFileTime(static_cast<uint32_t>(info.dosDate));
  described.accessTime = described.creationTime = described.writeTime = dosTime;
  ApplyExtendedTimestamp(std::string_view(extraBuffer_.data(), static_cast<size_t>(extraSize)), described);

  cached_ = described;
  cachedEncrypted_ = (info.flag & kFlagEncrypted) != 0;
  cacheValid_ = true;
  item = std::move(described);
  return ZipOk;
}

uint32_t ZipReader::GetItem(int32_t index, ZipItem& item) {
  if (!open_) return ZipBadArgument;
  if (index == -1) {
    item = ZipItem{};
    item.index = count_;
    return ZipOk;
  }
  if (index < 0 || index >= count_) return ZipBadArgument;
  return Describe(index, item);
}

uint32_t ZipReader::ExtractItem(int32_t index, const std::string& name) {
  if (!archive_ || index < 0 || index >= count_) return ZipBadArgument;
  CloseEntry();
  ZipItem item;
  if (const uint32_t described = Describe(index, item); described != ZipOk) return described;
  // Describe may have been served from the cache: put the cursor back.
  if (const uint32_t moved = MoveTo(index); moved != ZipOk) return moved;

  // A name ending in a separator is a folder too, whatever the attributes.
  if ((item.attributes & AttrDirectory) || name.empty() || IsZipSeparator(name.back())) {
    if (name.empty() && !(item.attributes & AttrDirectory)) return ZipCannotOpen;
    return destination_.MakeFolder(name) ? ZipOk : ZipCannotOpen;
  }

  mode_t replacedMode = 0;
  const int fd = destination_.CreateFile(name, item.unixMode, &replacedMode);
  if (fd < 0) return ZipCannotOpen;
  uint32_t result = ZipOk;
  std::string head;
  if (!PlausibleExpansion(item.packedSize, item.unpackedSize) || !RoomFor(fd, item.unpackedSize)) {
    DiscardPartial(fd, 0);
    result = ZipWriteFailed;
  } else if (cachedEncrypted_) {
    result = ZipEncrypted;
  } else if (::unzOpenCurrentFile(Archive(archive_)) != UNZ_OK) {
    result = ZipCorrupt;
  } else {
    entryOpen_ = true;
    result = CopyEntryTo(fd, item.unpackedSize, head);
  }
  // Archives packed on Windows carry no mode: keep the replaced file's, or
  // make a new program executable.
  if (result == ZipOk && !item.unixModeKnown &&
      ::fchmod(fd, ModeWithoutArchiveMode(replacedMode, (item.unixMode & 0222) == 0, head, ProcessUmask())) !=
          0)
    result = ZipWriteFailed;
  if (result == ZipOk) {
    const struct timespec times[2] = {FileTimeToTimespec(item.accessTime),
                                      FileTimeToTimespec(item.writeTime)};
    ::futimens(fd, times);
  }
  ::close(fd);
  return result;
}

uint32_t ZipReader::CopyEntryTo(int fd, uint64_t declaredSize, std::string& head) {
  if (!copyBuffer_) copyBuffer_ = std::make_unique<char[]>(kCopyBufferSize);
  unzFile uf = Archive(archive_);
  uint64_t copied = 0;
  for (;;) {
    const int n = ::unzReadCurrentFile(uf, copyBuffer_.get(), kCopyBufferSize);
    if (n < 0) return ZipInflateFailed;
    if (n > 0) {
      copied += static_cast<uint64_t>(n);
      if (head.size() < kProgramHeadSize)
        head.append(copyBuffer_.get(), std::min(static_cast<size_t>(n), kProgramHeadSize - head.size()));
      // More than the entry declared, or the disk filling meanwhile: the
      // partial entry is removed so that the disk stays usable.
      if (copied > declaredSize || !RoomFor(fd, static_cast<uint64_t>(n)) ||
          !platform::WriteAll(fd, {copyBuffer_.get(), static_cast<size_t>(n)})) {
        DiscardPartial(fd, 0);
        return ZipWriteFailed;
      }
      continue;
    }
    if (::unzeof(uf) != 1) return ZipInflateFailed;
    // The whole entry was read: a CRC that differs means damaged data.
    entryOpen_ = false;
    return ::unzCloseCurrentFile(uf) == UNZ_OK ? ZipOk : ZipInflateFailed;
  }
}

}  // namespace services

/*
 * Writes each entry spec to disk through minizip in list order, so an entry's position in the
 * vector is its index in the archive. The helpers prepare values for a spec: a folder entry, or
 * the bytes for its local extra field. Any failed step ends in an exception.
 */
#include "tests/services/zip_builder.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <stdexcept>

namespace testing_support {
namespace {

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

ZipEntrySpec ZipFolder(const std::string& name) {
  ZipEntrySpec spec;
  spec.name = name;
  spec.externalAttributes = (040755U << 16) | 0x10;
  spec.deflate = false;
  return spec;
}

// The length after "UT" counts the flag byte and the times, not the four header bytes. Flags 0x1
// give 1 + 4 = 5 bytes of data in a block of 9, flags 0x7 give 13 in 17.
std::string ExtendedTimestamp(uint8_t flags, int32_t write, int32_t access, int32_t creation) {
  std::string data(1, static_cast<char>(flags));
  const int32_t times[3] = {write, access, creation};
  for (int bit = 0; bit < 3; ++bit)
    if (flags & (1 << bit)) PutLe(data, static_cast<uint32_t>(times[bit]), 4);
  std::string block = "UT";
  PutLe(block, static_cast<uint32_t>(data.size()), 2);
  return block + data;
}

void BuildZip(const std::string& path, const std::vector<ZipEntrySpec>& entries) {
  zipFile zf = ::zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zf) throw std::runtime_error("zipOpen64 failed: " + path);
  for (const ZipEntrySpec& e : entries) {
    zip_fileinfo info{};
    info.dosDate = e.dosDateTime;
    info.external_fa = e.externalAttributes;
    // minizip needs the CRC before the data when an entry is encrypted, so it is computed up front
    // for every entry.
    const uLong crc =
        ::crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
    const int rc = ::zipOpenNewFileInZip4_64(
        zf, e.name.c_str(), &info, e.localExtra.data(), static_cast<uInt>(e.localExtra.size()), nullptr, 0,
        nullptr, e.deflate ? Z_DEFLATED : 0, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
        Z_DEFAULT_STRATEGY, e.password.empty() ? nullptr : e.password.c_str(), crc, (e.hostSystem << 8) | 20,
        e.utf8Flag ? 0x800 : 0, 0);
    // The checks short-circuit in writing order, and the archive handle is closed before the
    // throw.
    if (rc != ZIP_OK ||
        ::zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size())) != ZIP_OK ||
        ::zipCloseFileInZip(zf) != ZIP_OK) {
      ::zipClose(zf, nullptr);
      throw std::runtime_error("writing entry failed: " + e.name);
    }
  }
  if (::zipClose(zf, nullptr) != ZIP_OK) throw std::runtime_error("zipClose failed: " + path);
}

}  // namespace testing_support

#include "launcher/game_entry/pe_version_info.h"

#include <algorithm>
#include <cstring>

#include "launcher/game_entry/little_endian.h"

namespace game_entry {
namespace {

// One block of the version resource: wLength, wValueLength, wType, a
// NUL-terminated UTF-16 key, padding to 32 bits, the value, padding, then
// the children up to wLength. Offsets are from the resource's start, which
// the format aligns to 32 bits.
struct Block {
  size_t end = 0;  // one past the block (within its parent)
  std::string key;
  size_t valueAt = 0;
  size_t valueUnits = 0;  // UTF-16 units of a text value (up to its end)
  size_t childrenAt = 0;
};

size_t Align4(size_t at) { return (at + 3) & ~size_t{3}; }

class VersionParser {
 public:
  explicit VersionParser(const std::string& data)
      : p_(reinterpret_cast<const unsigned char*>(data.data())), size_(data.size()) {}

  // The block at `at`, which must end by `parentEnd`.
  std::optional<Block> ReadBlock(size_t at, size_t parentEnd) const {
    if (at > parentEnd || parentEnd - at < 6) return std::nullopt;
    const size_t length = Le16(p_ + at);
    const size_t valueLength = Le16(p_ + at + 2);
    const uint16_t type = Le16(p_ + at + 4);
    if (length < 6 || length > parentEnd - at) return std::nullopt;
    Block b;
    b.end = at + length;
    size_t keyEnd = at + 6;
    while (keyEnd + 1 < b.end && (p_[keyEnd] | p_[keyEnd + 1]) != 0) keyEnd += 2;
    if (keyEnd + 1 >= b.end) return std::nullopt;  // the key has no terminator
    b.key = Utf16LeToUtf8(p_ + at + 6, std::min((keyEnd - at - 6) / 2, size_t{64}));
    b.valueAt = std::min(Align4(keyEnd + 2), b.end);
    // A text value's length counts UTF-16 units (some linkers write bytes):
    // the text is read up to its NUL, its declared end or the block's end.
    const size_t valueBytes = type == 1 ? valueLength * 2 : valueLength;
    const size_t valueEnd = std::min(b.valueAt + valueBytes, b.end);
    if (type == 1) {
      size_t units = 0;
      while (b.valueAt + units * 2 + 1 < valueEnd &&
             (p_[b.valueAt + units * 2] | p_[b.valueAt + units * 2 + 1]) != 0)
        ++units;
      b.valueUnits = std::min(units, kMaxVersionStringChars);
    }
    b.childrenAt = std::min(Align4(valueEnd), b.end);
    return b;
  }

  std::string Text(const Block& b) const { return Utf16LeToUtf8(p_ + b.valueAt, b.valueUnits); }
  size_t Size() const { return size_; }

 private:
  const unsigned char* p_;
  size_t size_;
};

void Keep(PeVersionInfo& info, const std::string& key, std::string value) {
  std::string* slot = key == "FileDescription"    ? &info.fileDescription
                      : key == "ProductName"      ? &info.productName
                      : key == "OriginalFilename" ? &info.originalFilename
                      : key == "InternalName"     ? &info.internalName
                      : key == "CompanyName"      ? &info.companyName
                                                  : nullptr;
  if (slot && slot->empty()) *slot = std::move(value);
}

}  // namespace

std::string Utf16LeToUtf8(const unsigned char* data, size_t units) {
  std::string out;
  for (size_t i = 0; i < units; ++i) {
    uint32_t c = Le16(data + i * 2);
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < units) {
      const uint32_t low = Le16(data + (i + 1) * 2);
      if (low >= 0xdc00 && low <= 0xdfff) {
        c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
        ++i;
      } else {
        c = 0xfffd;
      }
    } else if (c >= 0xd800 && c <= 0xdfff) {
      c = 0xfffd;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xc0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xe0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3f));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return out;
}

std::optional<PeVersionInfo> ParseVersionResource(const std::string& data) {
  // Three levels below the root: StringFileInfo, its string tables, their
  // strings. Every child starts after its parent's header and each step
  // moves forward by at least 8 bytes (a block is 6 or more, aligned), so
  // the walk ends within the data's size.
  const VersionParser parser(data);
  const std::optional<Block> root = parser.ReadBlock(0, parser.Size());
  if (!root || root->key != "VS_VERSION_INFO") return std::nullopt;
  PeVersionInfo info;
  for (size_t at = root->childrenAt; at < root->end;) {
    const std::optional<Block> file = parser.ReadBlock(at, root->end);
    if (!file) break;
    if (file->key == "StringFileInfo") {
      for (size_t t = file->childrenAt; t < file->end;) {
        const std::optional<Block> table = parser.ReadBlock(t, file->end);
        if (!table) break;
        for (size_t s = table->childrenAt; s < table->end;) {
          const std::optional<Block> text = parser.ReadBlock(s, table->end);
          if (!text) break;
          Keep(info, text->key, parser.Text(*text));
          s = Align4(text->end);
        }
        t = Align4(table->end);
      }
    }
    at = Align4(file->end);
  }
  return info;
}

std::optional<PeVersionInfo> ReadPeVersionInfo(const ByteSource& source, const PeReadLimits& limits) {
  PeResources resources(source, limits);
  if (!resources.Open()) return std::nullopt;
  const std::optional<PeDirEntry> type = FindDirectoryById(resources.ReadDirectory(0), kRtVersion);
  if (!type) return std::nullopt;
  for (const PeDirEntry& name : resources.ReadDirectory(type->offset)) {
    if (!name.isDirectory) continue;
    const std::optional<PeDataEntry> entry = resources.FirstData(name.offset);
    if (!entry) continue;
    const std::optional<std::string> data = resources.ReadData(*entry, limits.maxVersionBytes);
    if (!data) continue;
    if (std::optional<PeVersionInfo> info = ParseVersionResource(*data)) return info;
  }
  return std::nullopt;
}

}  // namespace game_entry

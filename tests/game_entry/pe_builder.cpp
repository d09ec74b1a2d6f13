/*
 * Assembles PE files and the resources inside them as byte strings for the tests. GroupIcon,
 * SolidDib32 and the version functions make the contents of leaves; BuildPe has ResourceSection
 * lay these leaves out as a resource tree and puts the headers in front. Version blocks are built
 * from the inside out, since a block's length is known only once its children are in it. Nothing
 * is checked here: the caller gets the bytes it asked for, and may damage them afterwards with
 * SetLe32.
 */
#include "tests/game_entry/pe_builder.h"

#include <map>

namespace pe_builder {

// Overwrites four bytes in place, lowest first, so 0x1000 becomes 00 10 00 00. The index is not
// checked: the string must already reach at + 4.
void SetLe32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i) & 0xff);
}

namespace {

// Writes 16 bytes. The last two 16-bit fields count the named entries, here none, and the entries
// with a numeric id.
void DirectoryHeader(std::string& out, size_t idEntries) {
  PutLe32(out, 0);
  PutLe32(out, 0);
  PutLe32(out, 0);
  PutLe16(out, 0);
  PutLe16(out, static_cast<uint32_t>(idEntries));
}

// Works in two passes: the first gives every part its offset, the second writes the parts in the
// same order. The loops of both must stay in step, or the offsets point at the wrong bytes. When
// two leaves share type and id, the later one wins.
std::string ResourceSection(const std::vector<Leaf>& leaves) {
  // Sorted maps, because the format wants id entries in ascending order. The data is only pointed
  // to, so the leaves must outlive the tree.
  std::map<uint32_t, std::map<uint32_t, const std::string*>> tree;
  for (const Leaf& leaf : leaves) tree[leaf.type][leaf.id] = &leaf.data;

  // Offsets of every part, in layout order.
  uint32_t at = 16 + 8 * static_cast<uint32_t>(tree.size());
  // For one icon and its group the root takes 16 + 2 * 8 = 32 bytes, the type directories start at
  // 32 and 56, the name directories at 80 and 104, the data entries at 128 and 144, and the data
  // at 160.
  std::map<uint32_t, uint32_t> typeDir;
  for (const auto& [type, names] : tree) {
    typeDir[type] = at;
    at += 16 + 8 * static_cast<uint32_t>(names.size());
  }
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> nameDir, dataEntry, dataAt;
  for (const auto& [type, names] : tree)
    for (const auto& name : names) {
      nameDir[{type, name.first}] = at;
      at += 16 + 8;
    }
  for (const auto& [type, names] : tree)
    for (const auto& name : names) {
      dataEntry[{type, name.first}] = at;
      at += 16;
    }
  for (const auto& [type, names] : tree)
    for (const auto& [id, data] : names) {
      dataAt[{type, id}] = at;
      // Rounds up to 8, so 20 bytes take 24. All parts before the data have sizes divisible by 8,
      // so padding the whole string in the last loop gives the same offsets.
      at += static_cast<uint32_t>((data->size() + 7) / 8 * 8);
    }

  std::string s;
  DirectoryHeader(s, tree.size());
  for (const auto& entry : tree) {
    PutLe32(s, entry.first);
    // The high bit marks the offset of a further directory; the language entries below leave it
    // clear because they lead to a data entry.
    PutLe32(s, 0x80000000u | typeDir[entry.first]);
  }
  for (const auto& [type, names] : tree) {
    DirectoryHeader(s, names.size());
    for (const auto& name : names) {
      PutLe32(s, name.first);
      PutLe32(s, 0x80000000u | nameDir[{type, name.first}]);
    }
  }
  for (const auto& [type, names] : tree)
    for (const auto& name : names) {
      DirectoryHeader(s, 1);
      PutLe32(s, 0x409);
      PutLe32(s, dataEntry[{type, name.first}]);
    }
  for (const auto& [type, names] : tree)
    for (const auto& [id, data] : names) {
      // Directory offsets count from the start of the section, but a data entry holds an address
      // in the loaded image, hence the added kSectionRva.
      PutLe32(s, kSectionRva + dataAt[{type, id}]);
      PutLe32(s, static_cast<uint32_t>(data->size()));
      PutLe32(s, 0);
      PutLe32(s, 0);
    }
  for (const auto& [type, names] : tree)
    for (const auto& [id, data] : names) {
      s += *data;
      s.resize((s.size() + 7) / 8 * 8, '\0');
    }
  return s;
}

}  // namespace

std::string BuildPe(const std::vector<Leaf>& leaves, bool pe32plus) {
  const std::string section = ResourceSection(leaves);
  // Both sizes end with 16 data directories of 8 bytes: 112 + 128 for PE32+ and 96 + 128 for PE32.
  const uint32_t optionalSize = pe32plus ? 240 : 224;
  std::string pe(0x40, '\0');
  pe[0] = 'M';
  pe[1] = 'Z';
  SetLe32(pe, 0x3c, 0x40);
  // The length is given because the string would otherwise stop at the first NUL.
  pe += std::string("PE\0\0", 4);
  PutLe16(pe, pe32plus ? 0x8664 : 0x14c);  // machine
  PutLe16(pe, 1);                          // one section
  PutLe32(pe, 0);
  PutLe32(pe, 0);
  PutLe32(pe, 0);
  PutLe16(pe, optionalSize);
  PutLe16(pe, 0x0102);
  std::string optional(optionalSize, '\0');
  optional[0] = 0x0b;
  optional[1] = pe32plus ? 0x02 : 0x01;
  const size_t countAt = pe32plus ? 108 : 92;
  SetLe32(optional, countAt, 16);
  // The directories follow the count, and the resource directory is the third, 2 * 8 = 16 bytes
  // in: its address first, then its size.
  SetLe32(optional, countAt + 4 + 16, kSectionRva);
  SetLe32(optional, countAt + 4 + 20, static_cast<uint32_t>(section.size()));
  pe += optional;
  std::string header(".rsrc\0\0\0", 8);
  PutLe32(header, static_cast<uint32_t>(section.size()));  // virtual size
  PutLe32(header, kSectionRva);
  PutLe32(header, static_cast<uint32_t>(section.size()));  // raw size
  PutLe32(header, kSectionFileOffset);
  header.resize(40, '\0');
  pe += header;
  // The headers end at 64 + 24 + 240 + 40 = 368 for PE32+, below kSectionFileOffset (512), so this
  // only pads. Headers grown past that offset would be cut off.
  pe.resize(kSectionFileOffset, '\0');
  return pe + section;
}

std::string GroupIcon(const std::vector<GroupItem>& items) {
  std::string g;
  PutLe16(g, 0);
  PutLe16(g, 1);
  PutLe16(g, static_cast<uint32_t>(items.size()));
  for (const GroupItem& item : items) {
    // Width and height have one byte each, so 256 is written as 0.
    g += static_cast<char>(item.size >= 256 ? 0 : item.size);
    g += static_cast<char>(item.size >= 256 ? 0 : item.size);
    g += '\0';
    g += '\0';
    PutLe16(g, 1);
    PutLe16(g, static_cast<uint32_t>(item.bitCount));
    // The image's byte size is left at 0; only the data entry of the icon tells its real size.
    PutLe32(g, 0);
    PutLe16(g, item.iconId);
  }
  return g;
}

std::string SolidDib32(int size, uint32_t bgra) {
  std::string d;
  PutLe32(d, 40);
  PutLe32(d, static_cast<uint32_t>(size));
  // An icon's DIB height counts the colour rows and the mask rows together, hence twice the size.
  PutLe32(d, static_cast<uint32_t>(2 * size));
  PutLe16(d, 1);
  PutLe16(d, 32);
  for (int i = 0; i < 6; ++i) PutLe32(d, 0);
  for (int i = 0; i < size * size; ++i) PutLe32(d, bgra);
  // Mask rows have one bit per pixel and are padded to 32 bits: a 48-pixel row takes 8 bytes, so
  // the mask takes 384.
  d += std::string(static_cast<size_t>((size + 31) / 32 * 4 * size), '\0');
  return d;
}

std::string Utf16(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) PutLe16(out, c);
  return out;
}

namespace {

// Counts from the start of the string, which is right inside a larger block only because children
// are put at multiples of 4.
void Pad4(std::string& bytes) {
  while (bytes.size() % 4) bytes += '\0';
}

}  // namespace

// For "ProductName" with "Star Quest" the header and key end at 6 + 24 = 30, padding leads to 32,
// and 22 bytes of value make wLength 54 with a value length of 11 units.
std::string VersionBlock(const std::u16string& key, const std::string& value, uint16_t valueLength,
                         uint16_t type, const std::vector<std::string>& children) {
  std::string block(6, '\0');
  block += Utf16(key);
  PutLe16(block, 0);
  Pad4(block);
  block += value;
  for (const std::string& child : children) {
    Pad4(block);
    block += child;
  }
  // Written last, when all children are in. The field has 16 bits, so a block above 65535 bytes
  // would get a wrong length.
  block[0] = static_cast<char>(block.size() & 0xff);
  block[1] = static_cast<char>(block.size() >> 8 & 0xff);
  block[2] = static_cast<char>(valueLength & 0xff);
  block[3] = static_cast<char>(valueLength >> 8);
  block[4] = static_cast<char>(type);
  return block;
}

std::string VersionString(const std::u16string& key, const std::u16string& value) {
  return VersionBlock(key, Utf16(value) + std::string(2, '\0'), static_cast<uint16_t>(value.size() + 1), 1);
}

std::string VersionInfo(const std::vector<std::vector<std::string>>& tables) {
  std::string fixed;
  PutLe32(fixed, 0xfeef04bd);  // VS_FIXEDFILEINFO signature, the rest zero
  fixed.resize(52, '\0');
  std::vector<std::string> stringTables;
  // An empty list leaves StringFileInfo without children, and several lists give tables with the
  // same key.
  for (const auto& strings : tables) stringTables.push_back(VersionBlock(u"040904b0", "", 0, 1, strings));
  std::string translation;
  PutLe32(translation, 0x04b00409);
  const std::string var = VersionBlock(u"Translation", translation, 4, 0);
  return VersionBlock(u"VS_VERSION_INFO", fixed, 52, 0,
                      {VersionBlock(u"StringFileInfo", "", 0, 1, stringTables),
                       VersionBlock(u"VarFileInfo", "", 0, 1, {var})});
}

}  // namespace pe_builder

// Zip extraction: names, attributes, times and the containment of every
// write inside the destination, on archives built by the tests.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <stdexcept>

#include "tests/services/zip_builder.h"
#include "tests/support/temp_dir.h"
#include "webhost/services/unzip_file.h"
#include "webhost/services/zip_names.h"
#include "webhost/services/zip_reader.h"

namespace {

namespace fs = std::filesystem;
using namespace services;
using testing_support::BuildZip;
using testing_support::ExtendedTimestamp;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::ZipEntrySpec;
using testing_support::ZipFolder;

// Leaves the other fields at their defaults: a deflated entry from a Unix host with mode 0644 and
// no password.
ZipEntrySpec File(const std::string& name, const std::string& data) {
  ZipEntrySpec spec;
  spec.name = name;
  spec.data = data;
  return spec;
}

// Every entry below `root` (links not followed) with its kind and content.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), root).string();
    // The link test comes first because is_directory() follows links: a link to a folder would
    // otherwise be recorded as "dir" and its target would go unnoticed.
    if (it->is_symlink()) tree[rel] = "link:" + fs::read_symlink(it->path()).string();
    else if (it->is_directory()) tree[rel] = "dir";
    else tree[rel] = "file:" + ReadFile(it->path().string());
  }
  return tree;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  // lstat describes a link itself, so a test can tell a link from the file it points to. On
  // failure the zeroed struct yields mode 0.
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

// A work folder holding the archive, the destination and a folder "outside"
// that no extraction may touch.
class ZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp_ / "outside");
    testing_support::WriteFile(tmp_ / "outside/secret", "keep");
    // Only the path is set. The destination does not exist yet, so a test that needs it beforehand
    // creates it.
    dest_ = tmp_ / "dest";
    zip_ = tmp_ / "test.zip";
  }
  // Each call overwrites the same archive, while the destination keeps what earlier calls left
  // there. Tests use this to extract over existing files.
  int Unzip(const std::vector<ZipEntrySpec>& entries, const std::string& dest) {
    BuildZip(zip_, entries);
    return UnzipFile(zip_, dest).ok() ? 1 : 0;
  }
  // Everything except the destination and the archive is as it was.
  void ExpectNothingOutside() {
    auto tree = Snapshot(tmp_.path());
    // Keys are relative to the work folder, so one prefix test drops "dest" and everything below
    // it.
    std::erase_if(tree,
                  [](const auto& kv) { return kv.first == "test.zip" || kv.first.rfind("dest", 0) == 0; });
    const std::map<std::string, std::string> expected = {{"outside", "dir"}, {"outside/secret", "file:keep"}};
    EXPECT_EQ(tree, expected);
  }

  TempDir tmp_;
  std::string dest_;
  std::string zip_;
};

TEST_F(ZipTest, FoldersAndFilesLandBelowANewDestination) {
  const std::string dest = tmp_ / "dest/new/out";  // parents missing too
  ASSERT_EQ(Unzip({ZipFolder("a/"), File("a/b.txt", "bee"), File("c.txt", "sea")}, dest), 1);
  EXPECT_TRUE(fs::is_directory(dest + "/a"));
  EXPECT_EQ(ReadFile(dest + "/a/b.txt"), "bee");
  EXPECT_EQ(ReadFile(dest + "/c.txt"), "sea");
  ExpectNothingOutside();
}

TEST_F(ZipTest, EmptyArchiveWithTrailingSeparatorCreatesAnEmptyDestination) {
  ASSERT_EQ(Unzip({}, dest_ + "/"), 1);
  EXPECT_TRUE(fs::is_directory(dest_));
  EXPECT_TRUE(fs::is_empty(dest_));
  // Both forms of the destination fill the same folder.
  ASSERT_EQ(Unzip({File("x", "1")}, dest_ + "/"), 1);
  ASSERT_EQ(Unzip({File("y", "2")}, dest_), 1);
  EXPECT_EQ(Snapshot(dest_), (std::map<std::string, std::string>{{"x", "file:1"}, {"y", "file:2"}}));
}

TEST_F(ZipTest, ArgumentChecks) {
  BuildZip(zip_, {File("x", "1")});
  testing_support::WriteFile(tmp_ / "not.zip", "PK\x03\x04 this is no archive");
  // Each row has one bad argument next to a good one, so the reason can come from that argument
  // alone. The code is an errno value, or 0 where the failure carries none.
  const struct {
    std::string zip, dest, reason;
    int code;  // EINVAL: the script's error, not a failed extraction
  } cases[] = {
      {tmp_ / "missing.zip", dest_, "UnzipFile: " + tmp_ / "missing.zip" + ": " + g_strerror(ENOENT), ENOENT},
      {zip_, "", "UnzipFile: an empty argument", 0},
      {"", dest_, "UnzipFile: an empty argument", 0},
      {zip_, "d", "UnzipFile: destination too short: d", EINVAL},
      {tmp_ / "not.zip", dest_, "UnzipFile: " + tmp_ / "not.zip" + " is no readable archive", 0},
      {tmp_.path(), dest_, "UnzipFile: " + tmp_.path() + " is no readable archive", 0},  // a folder
  };
  for (const auto& c : cases) {
    const auto unzipped = UnzipFile(c.zip, c.dest);
    ASSERT_FALSE(unzipped.ok()) << c.zip << " -> " << c.dest;
    EXPECT_EQ(unzipped.reason(), c.reason);
    EXPECT_EQ(unzipped.failure().code(), c.code) << c.reason;
  }
}

TEST_F(ZipTest, ClimbingAndAbsoluteNamesStayInsideTheDestination) {
  // Pairs of stored name and expected path below the destination. "a/../../x3" climbs one level
  // more than it descends and must still land at "x3". The final names all differ, so no entry can
  // hide another by overwriting it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/etc/x", "etc/x"}, {"\\x1", "x1"},         {"C:\\x2", "x2"},        {"a/../../x3", "x3"},
      {"../x4", "x4"},     {"..\\..\\x5", "x5"},   {"C:/../x6", "x6"},      {"//\\/x7", "x7"},
      {"./../x8", "x8"},   {"b/./../../x9", "x9"}, {"c\\d/x10", "c/d/x10"}, {"../outside/x11", "outside/x11"},
  };
  std::vector<ZipEntrySpec> entries;
  std::map<std::string, std::string> expected;
  for (const auto& [stored, written] : cases) {
    // The stored name is also the content, so the snapshot shows which entry landed at which path.
    entries.push_back(File(stored, stored));
    expected[written] = "file:" + stored;
  }
  ASSERT_EQ(Unzip(entries, dest_), 1);
  auto tree = Snapshot(dest_);
  // Parents such as "etc" and "c/d" appear as folders of their own; only the files are compared.
  std::erase_if(tree, [](const auto& kv) { return kv.second == "dir"; });
  EXPECT_EQ(tree, expected);
  EXPECT_FALSE(fs::exists("/etc/x"));
  ExpectNothingOutside();
}

TEST_F(ZipTest, SymbolicLinkEntryIsWrittenAsAPlainFile) {
  ZipEntrySpec link = File("link", "../outside/secret");
  // Mode 0120777 marks a symbolic link, whose entry data is the link target. The target must end
  // up as plain text in a regular file, and the entry after it must still be extracted.
  link.externalAttributes = 0120777U << 16;
  ASSERT_EQ(Unzip({link, File("link2", "x")}, dest_), 1);
  EXPECT_TRUE(S_ISREG(ModeOf(dest_ + "/link")));
  EXPECT_EQ(ReadFile(dest_ + "/link"), "../outside/secret");
  ExpectNothingOutside();
}

TEST_F(ZipTest, ExistingSymbolicLinksInsideTheDestinationAreNotFollowed) {
  fs::create_directories(dest_);
  fs::create_directory_symlink(tmp_ / "outside", dest_ + "/dirlink");
  fs::create_symlink(tmp_ / "outside/secret", dest_ + "/filelink");
  // The names cover replacing a file behind a folder link, creating one there, writing to a linked
  // file, and making a folder behind a link: "dirlink/" becomes the folder entry "dirlink/sub/".
  for (const std::string name : {"dirlink/secret", "dirlink/new", "filelink", "dirlink/"}) {
    SCOPED_TRACE(name);
    ZipEntrySpec entry = name.back() == '/' ? ZipFolder(name + "sub/") : File(name, "evil");
    EXPECT_EQ(Unzip({File("first", "1"), entry}, dest_), 0);
    EXPECT_EQ(ReadFile(dest_ + "/first"), "1");  // earlier entries stay
    ExpectNothingOutside();
  }
  // A hard link into the destination is replaced, never written through.
  fs::create_hard_link(tmp_ / "outside/secret", dest_ + "/hard");
  // "hard" and outside/secret share one inode, so writing into the existing file would change
  // both. Only a fresh file under that name leaves "keep" outside.
  EXPECT_EQ(Unzip({File("hard", "new")}, dest_), 1);
  EXPECT_EQ(ReadFile(dest_ + "/hard"), "new");
  ExpectNothingOutside();
}

TEST_F(ZipTest, FailingEntriesStopTheExtractionAndEarlierOnesStay) {
  ZipEntrySpec secret = File("b.txt", "password protected");
  secret.password = "pw";
  // UnzipFile is given no password, so the second of three entries fails. The first shows that
  // finished work stays, the third that nothing after the failure is tried.
  EXPECT_EQ(Unzip({File("a.txt", "A"), secret, File("c.txt", "C")}, dest_), 0);
  EXPECT_EQ(ReadFile(dest_ + "/a.txt"), "A");
  EXPECT_FALSE(fs::exists(dest_ + "/c.txt"));

  // Damaged entry data: a broken deflate stream, and stored bytes whose CRC
  // no longer matches.
  for (const bool deflate : {true, false}) {
    SCOPED_TRACE(deflate);
    // Without this, a.txt from the previous round could satisfy the check below even if this round
    // wrote nothing.
    fs::remove_all(dest_);
    ZipEntrySpec big = File("big.txt", std::string(20000, 'q') + "tail");
    big.deflate = deflate;
    BuildZip(zip_, {File("a.txt", "A"), big, File("c.txt", "C")});
    std::string bytes = ReadFile(zip_);
    // The name occurs again in the central directory, but the local header comes first in the file
    // and find() returns that one. With no local extra field, the entry's data starts right after
    // the 7 bytes of the name.
    const size_t data = bytes.find("big.txt") + 7;  // the name ends the local header
    // In the stored case this turns a 'q' (0x71) into 0x24 without changing the size, so only the
    // CRC can reveal it.
    bytes[data + 2] = static_cast<char>(bytes[data + 2] ^ 0x55);
    testing_support::WriteFile(zip_, bytes);
    EXPECT_NE(UnzipFile(zip_, dest_).reason().find("cannot be extracted"), std::string::npos);
    EXPECT_EQ(ReadFile(dest_ + "/a.txt"), "A");
    EXPECT_FALSE(fs::exists(dest_ + "/c.txt"));
  }
}

TEST_F(ZipTest, ReadOnlyEntriesAreNotReplacedEvenByRoot) {
  ZipEntrySpec dos = File("dos.txt", "d");
  dos.hostSystem = testing_support::kHostDos;
  dos.externalAttributes = 0x21;  // READONLY | ARCHIVE
  ZipEntrySpec unixRo = File("unix.txt", "u");
  unixRo.externalAttributes = 0100444U << 16;
  ZipEntrySpec program = File("run.sh", "#!/bin/sh\n");
  program.externalAttributes = 0104755U << 16;  // set-uid is dropped
  ::umask(022);
  ASSERT_EQ(Unzip({dos, unixRo, program}, dest_), 1);
  // The mask 07777 drops the file type but keeps the set-id bits, so 0755 for run.sh also proves
  // that set-uid is gone.
  EXPECT_EQ(ModeOf(dest_ + "/dos.txt") & 07777, 0444U);
  EXPECT_EQ(ModeOf(dest_ + "/unix.txt") & 07777, 0444U);
  EXPECT_EQ(ModeOf(dest_ + "/run.sh") & 07777, 0755U);
  // The kernel lets root write to a 0444 file, so under root this refusal has to come from the
  // extraction looking at the mode itself.
  ASSERT_EQ(Unzip({File("dos.txt", "again")}, dest_), 0);
  EXPECT_EQ(ReadFile(dest_ + "/dos.txt"), "d");
  // A writable file is replaced.
  ASSERT_EQ(Unzip({File("run.sh", "new")}, dest_), 1);
  EXPECT_EQ(ReadFile(dest_ + "/run.sh"), "new");
}

// Archives packed on Windows carry no Unix mode: a replaced file keeps its
// mode (the launcher stays executable), a new program gets exec bits.
TEST_F(ZipTest, EntriesWithoutAUnixModeKeepTheReplacedModeOrBecomeProgramsByContent) {
  // The literal is split because a hex escape takes every hex digit that follows: in "\x7fELF" the
  // E would become part of the number.
  const std::string elf = std::string(
                              "\x7f"
                              "ELF\x02\x01\x01",
                              7) +
                          std::string(40, '\0');
  struct Case {
    const char* why;
    uint32_t host, external;  // the entry
    mode_t existing;          // 0: no file before
    std::string data;
    // The expected mode starts from 0777 for a new program and 0666 for other new files, less the
    // umask: a script under 077 gets 0700, a text under 022 gets 0644. The read-only bit then
    // removes the write bits, so 0755 becomes 0555. A replaced file's mode is kept without
    // applying the umask.
    mode_t umask, expected;
  };
  const Case cases[] = {
      {"windows tool over the launcher", testing_support::kHostDos, 0x20, 0755, elf, 022, 0755},
      {"windows tool over a private file", testing_support::kHostDos, 0x20, 0640, "x", 022, 0640},
      {"set-id bits of the old file are not kept", testing_support::kHostDos, 0x20, 06755, elf, 022, 0755},
      {"unix host with mode 0 over the launcher", testing_support::kHostUnix, 0, 0755, "x", 022, 0755},
      {"new ELF image", testing_support::kHostDos, 0x20, 0, elf, 022, 0755},
      {"new script", testing_support::kHostDos, 0x20, 0, "#!/bin/sh\n", 022, 0755},
      {"new script, strict umask", testing_support::kHostDos, 0x20, 0, "#!/bin/sh\n", 077, 0700},
      {"new text", testing_support::kHostDos, 0x20, 0, "text", 022, 0644},
      {"new read-only program", testing_support::kHostDos, 0x21, 0, elf, 022, 0555},
      {"tiny file", testing_support::kHostDos, 0x20, 0, "#", 002, 0664},
      {"unix modes stay as they are", testing_support::kHostUnix, 0100600U << 16, 0755, elf, 022, 0600},
  };
  // The umask belongs to the whole process, so the old value is kept to be put back after the
  // loop.
  const mode_t saved = ::umask(022);
  for (const Case& c : cases) {
    fs::remove_all(dest_);
    fs::create_directories(dest_);
    const std::string target = dest_ + "/Velto";
    if (c.existing) {
      testing_support::WriteFile(target, "old");
      // chmod ignores the umask and can set the set-id bits, so the old file has exactly the mode
      // of its row.
      ASSERT_EQ(::chmod(target.c_str(), c.existing), 0);
    }
    ZipEntrySpec entry = File("Velto", c.data);
    entry.hostSystem = c.host;
    entry.externalAttributes = c.external;
    ::umask(c.umask);
    EXPECT_EQ(Unzip({entry}, dest_), 1) << c.why;
    EXPECT_EQ(ModeOf(target) & 07777, c.expected) << c.why;
    EXPECT_EQ(ReadFile(target), c.data) << c.why;
  }
  ::umask(saved);
}

TEST_F(ZipTest, TimesComeFromTheDosTimeAsLocalTimeAndTheUtField) {
  testing_support::ScopedEnv tz("TZ", "CST-8");  // eight hours east of UTC
  ::tzset();
  // 2020-01-02 03:04:06 local is 2020-01-01 19:04:06 UTC.
  const uint32_t dos = ((40U << 9 | 1U << 5 | 2U) << 16) | (3U << 11 | 4U << 5 | 3U);
  // DOS times count seconds in steps of two: the 3 in the lowest bits is second 6. Years count
  // from 1980, so 40 is 2020.
  const int64_t dosUtc = 1577905446;
  ZipEntrySpec plain = File("plain", "p");
  plain.dosDateTime = dos;
  ZipEntrySpec writeOnly = File("write-only", "w");
  writeOnly.dosDateTime = dos;
  // The explicit length keeps the zero bytes. This block has a four-byte header and two bytes of
  // data, which the reader must step over by its size to reach the "UT" block.
  writeOnly.localExtra = std::string("\x0a\x00\x02\x00\x00\x00", 6) +  // another block first
                         ExtendedTimestamp(0x1, 1000000000);
  ZipEntrySpec all = File("all", "a");
  all.localExtra = ExtendedTimestamp(0x7, 1100000000, 1200000000, 1300000000);
  ASSERT_EQ(Unzip({plain, writeOnly, all}, dest_), 1);
  ::tzset();

  // Only stat is used here, since reading a file's content could move its access time before it is
  // compared.
  const auto times = [&](const std::string& name) {
    struct stat st {};
    ::stat((dest_ + "/" + name).c_str(), &st);
    return std::pair<int64_t, int64_t>(st.st_mtim.tv_sec, st.st_atim.tv_sec);
  };
  EXPECT_EQ(times("plain"), std::make_pair(dosUtc, dosUtc));
  // The "UT" field holds the write time alone, so the access time falls back to the DOS time.
  EXPECT_EQ(times("write-only"), std::make_pair(int64_t{1000000000}, dosUtc));
  EXPECT_EQ(times("all"), std::make_pair(int64_t{1100000000}, int64_t{1200000000}));

  ZipReader reader;
  ASSERT_EQ(reader.Open(zip_), ZipOk);
  ZipItem item;
  // The creation time is checked through the reader, as stat has no field for it. Index 2 is
  // "all", the third entry written.
  ASSERT_EQ(reader.GetItem(2, item), ZipOk);
  EXPECT_EQ(item.creationTime, UnixTimeToFileTime(1300000000));
  // The result counts units of 100 ns from 1601, so Unix time 0 is 11644473600 seconds times
  // 10,000,000.
  EXPECT_EQ(UnixTimeToFileTime(0), 116444736000000000ULL);
}

TEST_F(ZipTest, ReaderDescribesEntriesInAnyOrder) {
  ZipEntrySpec dos = File("sys.bin", std::string(1000, 'z'));
  dos.hostSystem = testing_support::kHostDos;
  dos.externalAttributes = 0x27;
  BuildZip(zip_, {ZipFolder("dir/"), File("../up.txt", "12345"), dos});
  ZipReader reader;
  ASSERT_EQ(reader.Open(zip_), ZipOk);
  EXPECT_EQ(reader.Open(zip_), ZipAlreadyOpen);
  ZipItem item;
  // Index -1 asks about the archive as a whole: the item's index then holds the number of entries,
  // so valid indexes here are 0 to 2.
  ASSERT_EQ(reader.GetItem(-1, item), ZipOk);
  EXPECT_EQ(item.index, 3);
  EXPECT_TRUE(item.name.empty());
  EXPECT_EQ(reader.GetItem(3, item), ZipBadArgument);
  EXPECT_EQ(reader.GetItem(-2, item), ZipBadArgument);
  EXPECT_EQ(reader.ExtractItem(3, "x"), ZipBadArgument);

  struct Expected {
    int index;
    const char* name;
    uint32_t attributes;
    uint32_t unpacked;
  };
  // The order jumps back and repeats an entry, so a reader that could only move forward would
  // fail. DOS attributes come through unchanged, while Unix entries get 0x20, plus 0x10 for a
  // folder. "../up.txt" is already reported under its cleaned name.
  const Expected order[] = {{2, "sys.bin", 0x27, 1000},
                            {0, "dir/", 0x30, 0},
                            {1, "up.txt", 0x20, 5},
                            {1, "up.txt", 0x20, 5},
                            {2, "sys.bin", 0x27, 1000}};
  for (const Expected& e : order) {
    ASSERT_EQ(reader.GetItem(e.index, item), ZipOk) << e.index;
    EXPECT_EQ(item.index, e.index);
    EXPECT_EQ(item.name, e.name);
    EXPECT_EQ(item.attributes, e.attributes);
    EXPECT_EQ(item.unpackedSize, e.unpacked);
    // Deflate can make very short data longer, and the folder has 0 bytes on both sides, so a
    // plain "less than unpacked" would fail.
    EXPECT_LT(item.packedSize, e.unpacked + 20);
  }
  EXPECT_EQ(reader.SetBaseFolder(""), ZipBadArgument);
  ASSERT_EQ(reader.SetBaseFolder(dest_), ZipOk);
  EXPECT_EQ(reader.BaseFolder(), dest_ + "/");
  // The name passed in replaces the stored one and is taken relative to the base folder.
  EXPECT_EQ(reader.ExtractItem(1, "renamed.txt"), ZipOk);
  EXPECT_EQ(ReadFile(dest_ + "/renamed.txt"), "12345");
  reader.Close();
  EXPECT_EQ(reader.GetItem(0, item), ZipBadArgument);
  EXPECT_EQ(ZipReader().Open(tmp_ / "missing.zip"), ZipCannotOpen);
}

TEST(ZipNames, RulesAreAppliedUntilNoneMatches) {
  // Removing one prefix can expose another, as in "C:C:/\../x", so a single pass is not enough.
  // Dots count only as a whole path part: "..." and "..a/b" stay. A final ".." after a folder, as
  // in "x/..", stays too, while ".." alone becomes empty.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a/b.txt", "a/b.txt"}, {"/etc/x", "etc/x"}, {"\\x", "x"},
      {"C:\\x", "x"},         {"C:x", "x"},        {"a/../../x", "x"},
      {"../x", "x"},          {"..", ""},          {"..\\..\\..", ""},
      {"a\\..\\b/../c", "c"}, {"x/..", "x/.."},    {"...", "..."},
      {"..a/b", "..a/b"},     {"中:x", "x"},       {"C:C:/\\../x", "x"},
      {"dir/", "dir/"},       {"a/..\\b", "b"},    {"/", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(MakeSafeZipName(in), out) << in;
}

TEST(ZipNames, StoredBytesAreDecodedLikeTheToolThatWroteThem) {
  // In the fourth row the byte 0x5c is half of a character, not a separator, so decoding has to
  // come before backslashes are treated as such. In "caf\x82" the last byte would start a GBK pair
  // that never ends, which leaves CP437.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain.txt", "plain.txt"},
      {"中文.txt", "中文.txt"},              // UTF-8
      {"\xd6\xd0\xce\xc4.txt", "中文.txt"},  // GBK
      {"\x95\x5c.txt", "昞.txt"},            // GBK whose second byte is "\"
      {"caf\x82", "café"},                   // CP437: not GBK
      {std::string("cut\0here", 8), "cut"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(DecodeZipName(in), out) << in;
}

TEST_F(ZipTest, NamesInWindowsCodePagesAreWrittenAsUtf8) {
  // Takes the 0x5c case through a whole extraction: the name must give one folder and one file,
  // not a further folder split off at that byte.
  ZipEntrySpec gbk = File("\xd6\xd0\xce\xc4/\x95\x5c.txt", "g");
  ZipEntrySpec utf8 = File("数据.txt", "u");
  utf8.utf8Flag = true;
  ASSERT_EQ(Unzip({gbk, utf8}, dest_), 1);
  EXPECT_EQ(ReadFile(dest_ + "/中文/昞.txt"), "g");
  EXPECT_EQ(ReadFile(dest_ + "/数据.txt"), "u");
}

TEST_F(ZipTest, FolderNamesWithoutTheFolderAttributeAreFolders) {
  ZipEntrySpec folder = File("plain-dir/", "");
  // With no attributes at all, the trailing slash is the only sign of a folder. The second entry
  // can be written only if a folder was really made.
  folder.externalAttributes = 0;
  ASSERT_EQ(Unzip({folder, File("plain-dir/f", "f")}, dest_), 1);
  EXPECT_EQ(ReadFile(dest_ + "/plain-dir/f"), "f");
  // A file entry whose name is empty after the rules cannot be written.
  EXPECT_EQ(Unzip({File("..", "x")}, dest_), 0);
}

}  // namespace

// The download key, the progress arithmetic and the target rules, without a
// network.
#include <gtest/gtest.h>

#include <climits>

#include "webhost/services/downloader_key.h"
#include "webhost/services/downloader_table.h"

namespace services {
namespace {

// The key is the high half shifted up by 32 bits plus the signed low half, so a negative low half
// borrows one from the high half. For (5, -1) that is 0x500000000 - 1 = 0x4FFFFFFFF, which splits
// into 4 and -1. The page gets these split halves, not the ones that were passed in.
TEST(DownloadKey, HalvesGoBackToThePage) {
  struct Case {
    int32_t idHigh, idLow, high, low;
  };
  for (const Case& c : std::initializer_list<Case>{{7, 42, 7, 42},
                                                   {5, -1, 4, -1},
                                                   {0, INT32_MIN, -1, INT32_MIN},
                                                   {INT32_MIN, -1, INT32_MAX, -1},  // wraps
                                                   {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}}) {
    const int64_t key = MakeDownloadKey(c.idHigh, c.idLow);
    EXPECT_EQ(KeyHigh(key), c.high) << c.idHigh << "," << c.idLow;
    EXPECT_EQ(KeyLow(key), c.low) << c.idHigh << "," << c.idLow;
  }
  EXPECT_EQ(MakeDownloadKey(5, -1), (int64_t{5} << 32) - 1);
  EXPECT_EQ(MakeDownloadKey(1, 0), int64_t{1} << 32);
}

// Percents are cut down to whole numbers: 4096 of 10000 is 40.96 and gives 40, 8192 gives 81 and
// 10000 gives 100.
TEST(DownloadTable, ProgressCallsOnlyWhenTheWholePercentChanges) {
  DownloadTable table;
  const int64_t key = MakeDownloadKey(7, 42);
  ASSERT_TRUE(table.Begin(key, 7, 42));
  std::vector<PageEvent> calls;
  int64_t done = 0;
  for (int64_t read : {4096, 4096, 1808}) {
    done += read;
    if (auto call = table.Report(key, kEventProgress, 10000, done)) calls.push_back(*call);
  }
  // The final event ends the run, which is what lets the same key begin again below.
  if (auto call = table.Report(key, kEventComplete, 10000, done)) calls.push_back(*call);
  EXPECT_EQ(calls,
            (std::vector<PageEvent>{{1, 7, 42, 40}, {1, 7, 42, 81}, {1, 7, 42, 100}, {2, 7, 42, 100}}));

  // Started again: the record keeps its last percent, so an unchanged
  // percent is not reported twice; sizes past 4 GiB stay exact.
  ASSERT_TRUE(table.Begin(key, 7, 42));
  EXPECT_FALSE(table.Begin(key, 7, 42)) << "running";
  // 10000 of 10000 is 100 again, equal to the percent kept from the first run, so no call results.
  EXPECT_FALSE(table.Report(key, kEventProgress, 10000, 10000));
  // 6 GiB, of which a third is 2 GiB, one more than a signed 32-bit number can hold. The 33 is
  // reported although 100 came before it: the table looks for a change, not for a rise.
  const int64_t big = int64_t{6} << 30;
  EXPECT_EQ(table.Report(key, kEventProgress, big, big / 3)->percent, 33);
  EXPECT_FALSE(table.Report(key, kEventProgress, 0, 5000)) << "no size, no percent";
  EXPECT_EQ(*table.Report(key, kEventFailed, 0, 5000), (PageEvent{-1, 7, 42, 0}));
  EXPECT_FALSE(table.Report(MakeDownloadKey(1, 1), kEventFailed, 0, 0)) << "no record";
}

TEST(DownloadTable, StopRequestsNeedARecordAndAreClearedByTheNextStart) {
  DownloadTable table;
  const int64_t key = MakeDownloadKey(5, -1);
  EXPECT_FALSE(table.RequestStop(key));
  ASSERT_TRUE(table.Begin(key, 5, -1));
  EXPECT_TRUE(table.RequestStop(key));
  EXPECT_TRUE(table.StopRequested(key));
  // Begin was given 5, yet the event says 4, because the halves come out of the key after the
  // borrow.
  EXPECT_EQ(*table.Report(key, kEventStopped, 0, 0), (PageEvent{-100, 4, -1, 0}));
  ASSERT_TRUE(table.Begin(key, 5, -1));
  EXPECT_FALSE(table.StopRequested(key));
  EXPECT_EQ(table.Find(key)->state, 1);
}

TEST(DownloadTarget, StaysBelowTheProgramFolder) {
  const std::string base = "/opt/velto/";
  struct Case {
    const char* folder;
    const char* name;
    const char* file;               // nullptr: refused
    const char* created = nullptr;  // the folder created, when not the file's
  };
  // Backslashes count as separators and "." parts drop out. Only a part that is exactly ".." is
  // refused, so "x..y" and "..f" are ordinary names.
  for (const Case& c : std::initializer_list<Case>{
           {"Downloads", "a.zip", "/opt/velto/Downloads/a.zip"},
           {"Downloads\\Soft", "b.exe", "/opt/velto/Downloads/Soft/b.exe"},
           {"", "c", "/opt/velto/c"},
           {"x/./y/", "d", "/opt/velto/x/y/d"},
           {"x", "sub/e", "/opt/velto/x/sub/e", "/opt/velto/x"},
           {"x..y", "..f", "/opt/velto/x..y/..f"},
           {"..", "a", nullptr},
           {"a/../..", "a", nullptr},
           {"a\\..\\..", "a", nullptr},
           {"/etc", "a", nullptr},
           {"\\etc", "a", nullptr},
           {"x", "../a", nullptr},
           {"x", "/a", nullptr},
           {"x", "", nullptr},
           {"x", "dir/", nullptr},
       }) {
    const auto target = MakeDownloadTarget(base, c.folder, c.name);
    SCOPED_TRACE(std::string(c.folder) + " | " + c.name);
    if (!c.file) {
      EXPECT_FALSE(target);
      continue;
    }
    ASSERT_TRUE(target);
    EXPECT_EQ(target->file, c.file);
    // By default the folder is the file's path up to its last slash. For "sub/e" in "x" it is only
    // /opt/velto/x: a folder inside the name is not part of the folder to create.
    EXPECT_EQ(target->folder, c.created ? c.created : target->file.substr(0, target->file.rfind('/')));
  }
}

}  // namespace
}  // namespace services

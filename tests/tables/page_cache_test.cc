// The page cache over a file that can be mapped: what lies in the view is read from it
// without a system call, what lies past it (past the map limit, or appended since the
// last Grow) from the pages, and a view the file has dropped is never used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/env.h"
#include "tables/page_cache.h"
#include "tables/recno_store.h"
#include "tables/walk_ahead.h"

namespace {

using tables::kCachePageSize;
using tables::PageCache;

// A file in memory that maps like the Windows one: the view is its own bytes.
class MappableFile : public platform::File {
 public:
  explicit MappableFile(size_t size) : bytes_(size) {
    for (size_t i = 0; i < size; ++i) bytes_[i] = uint8_t(i * 7 + i / 251);
  }
  int64_t Size() override { return int64_t(bytes_.size()); }
  size_t ReadAt(int64_t offset, void* buffer, size_t n) override {
    ++reads;
    if (offset >= Size()) return 0;
    n = std::min(n, bytes_.size() - size_t(offset));
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
  }
  int WriteAt(int64_t offset, const void* data, size_t n) override {
    if (size_t(offset) + n > bytes_.size()) bytes_.resize(size_t(offset) + n);
    std::memcpy(bytes_.data() + offset, data, n);
    return platform::kOk;
  }
  int Truncate(int64_t size) override {
    view_ = 0;
    bytes_.resize(size_t(size));
    return platform::kOk;
  }
  int Sync() override { return platform::kOk; }
  uint64_t ChangeStamp() override { return bytes_.size(); }
  int Lock(int64_t, int64_t, bool) override { return platform::kOk; }
  void Unlock(int64_t, int64_t) override {}
  int64_t MapPrefix(int64_t length) override {
    view_ = can_map ? std::min(length, Size()) : 0;
    return view_;
  }
  const uint8_t* MappedPrefix(int64_t* length) override {
    *length = view_;
    return view_ ? bytes_.data() : nullptr;
  }

  uint8_t At(size_t i) const { return bytes_[i]; }
  bool can_map = true;
  int reads = 0;

 private:
  std::vector<uint8_t> bytes_;
  int64_t view_ = 0;
};

// Reads n bytes at offset through the cache and compares them with the file's.
void ExpectRead(PageCache& cache, const MappableFile& file, int64_t offset, size_t n) {
  std::vector<uint8_t> got(n, 0xEE);
  ASSERT_EQ(cache.Read(offset, got.data(), n), n) << "at " << offset;
  for (size_t i = 0; i < n; ++i)
    ASSERT_EQ(got[i], file.At(size_t(offset) + i)) << "byte " << offset + int64_t(i);
}

TEST(PageCacheView, ReadsInTheViewCostNoFileRead) {
  MappableFile file(20 * kCachePageSize + 100);
  PageCache cache(4 * kCachePageSize, int64_t(1) << 30);
  cache.Attach(&file);
  cache.Grow(file.Size());
  EXPECT_EQ(cache.mapped_bytes(), file.Size());
  for (int64_t at : {int64_t(0), int64_t(kCachePageSize - 3), file.Size() - 40})
    ExpectRead(cache, file, at, 40);
  EXPECT_EQ(file.reads, 0);
  EXPECT_EQ(cache.resident_pages(), 0u);
}

// What the view does not hold is read from the pages, also a read that starts in the
// view and ends past it; after Grow the appended part is in the view too.
TEST(PageCacheView, PastTheViewTheFileIsReadAndGrowMapsWhatWasAppended) {
  MappableFile file(10 * kCachePageSize);
  PageCache cache(4 * kCachePageSize, int64_t(1) << 30);
  cache.Attach(&file);
  cache.Grow(file.Size());
  const std::vector<uint8_t> more(3 * kCachePageSize, 0x5A);
  file.WriteAt(file.Size(), more.data(), more.size());  // another program appends
  ExpectRead(cache, file, 10 * int64_t(kCachePageSize) - 50, 100);
  ExpectRead(cache, file, 11 * int64_t(kCachePageSize), 100);
  EXPECT_GT(file.reads, 0);
  cache.Invalidate();
  cache.Grow(file.Size());
  EXPECT_EQ(cache.mapped_bytes(), file.Size());
  file.reads = 0;
  ExpectRead(cache, file, 12 * int64_t(kCachePageSize), 200);
  EXPECT_EQ(file.reads, 0);
}

// The limit bounds the view; a file that cannot be mapped, and one that dropped its
// view, are read from the pages alone.
TEST(PageCacheView, TheLimitAFileThatCannotMapAndADroppedView) {
  struct Case {
    const char* name;
    int64_t limit;
    bool can_map;
    bool drop_view;
    int64_t mapped;
  };
  const int64_t size = 16 * int64_t(kCachePageSize);
  for (const Case& c :
       {Case{"limited", 5 * int64_t(kCachePageSize), true, false, 5 * int64_t(kCachePageSize)},
        Case{"no mapping", int64_t(1) << 30, false, false, 0}, Case{"no limit", 0, true, false, 0},
        Case{"view dropped", int64_t(1) << 30, true, true, size}}) {
    SCOPED_TRACE(c.name);
    MappableFile file{size_t(size)};
    file.can_map = c.can_map;
    PageCache cache(2 * kCachePageSize, c.limit);
    cache.Attach(&file);
    cache.Grow(size);
    EXPECT_EQ(cache.mapped_bytes(), c.mapped);
    if (c.drop_view) file.Truncate(size);  // the file drops its view; the cache must notice
    for (int64_t at = 0; at + 64 < size; at += 3001) ExpectRead(cache, file, at, 64);
    const bool all_from_view = c.mapped == size && !c.drop_view;
    EXPECT_EQ(file.reads == 0, all_from_view);
    EXPECT_LE(cache.resident_pages(), cache.capacity_pages());
  }
}

#ifndef _WIN32
// Another program cuts a table the cache reads from a view (POSIX lets it; Windows
// refuses while the view exists): a read past the new end gives what the file now holds
// instead of ending the process, what is left still reads right, and once the file grew
// again Grow maps it again.
TEST(PageCacheView, AFileCutUnderTheViewReadsAsItIsNow) {
  namespace fs = std::filesystem;
  const std::string path =
      (fs::temp_directory_path() / ("cut_view_" + std::to_string(::getpid()) + ".dat")).string();
  platform::Env* env = platform::SystemEnv();
  std::unique_ptr<platform::File> reader, writer;
  ASSERT_EQ(env->Open(path, platform::OpenMode::kTruncate, true, &writer), platform::kOk);
  const size_t size = 6 * kCachePageSize;
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 13 + i / 509);
  ASSERT_EQ(writer->WriteAt(0, bytes.data(), size), platform::kOk);
  ASSERT_EQ(env->Open(path, platform::OpenMode::kRead, true, &reader), platform::kOk);
  PageCache cache(2 * kCachePageSize, int64_t(1) << 30);
  cache.Attach(reader.get());
  cache.Grow(reader->Size());
  ASSERT_EQ(cache.mapped_bytes(), int64_t(size));
  auto read = [&](int64_t offset, size_t n) {
    std::vector<uint8_t> got(n, 0xEE);
    got.resize(cache.Read(offset, got.data(), n));
    return got;
  };
  auto file_bytes = [&](int64_t offset, size_t n) {
    return std::vector<uint8_t>(bytes.begin() + offset, bytes.begin() + offset + int64_t(n));
  };
  EXPECT_EQ(read(5 * int64_t(kCachePageSize), 64), file_bytes(5 * int64_t(kCachePageSize), 64));

  const int64_t cut = int64_t(kCachePageSize) + 100;
  ASSERT_EQ(writer->Truncate(cut), platform::kOk);
  EXPECT_TRUE(read(4 * int64_t(kCachePageSize), 64).empty());  // gone: nothing, no crash
  EXPECT_EQ(read(cut - 60, 100), file_bytes(cut - 60, 60));    // short at the new end
  EXPECT_EQ(read(10, 200), file_bytes(10, 200));

  ASSERT_EQ(writer->WriteAt(cut, bytes.data() + cut, size - size_t(cut)), platform::kOk);
  cache.Grow(reader->Size());
  int64_t held = 0;
  EXPECT_NE(reader->MappedPrefix(&held), nullptr);
  EXPECT_EQ(held, int64_t(size));
  EXPECT_EQ(read(4 * int64_t(kCachePageSize), 64), file_bytes(4 * int64_t(kCachePageSize), 64));
  reader.reset();
  writer.reset();
  fs::remove(path);
}
#endif

// Without a view, reads all over a file of many more pages than the cache holds: every
// read gives the file's bytes, pages are dropped least recently used first (the file is
// read exactly when a model of that order misses), and announcing bytes ahead
// (Prefetch) neither reads the file nor changes which page goes next.
TEST(PageCachePages, ReadsPastTheCapacityFollowTheUseOrder) {
  constexpr size_t kPages = 40, kHeld = 7;
  MappableFile file(kPages * kCachePageSize - 300);  // the last page is short
  file.can_map = false;
  PageCache cache(kHeld * kCachePageSize, int64_t(1) << 30);
  cache.Attach(&file);
  cache.Grow(file.Size());
  std::list<int64_t> model;  // page numbers, most recently used first
  int model_reads = 0;
  auto use = [&](int64_t page) {
    auto it = std::find(model.begin(), model.end(), page);
    if (it != model.end()) {
      model.erase(it);
    } else {
      ++model_reads;
      if (model.size() == kHeld) model.pop_back();
    }
    model.push_front(page);
  };
  std::mt19937 random(7);
  for (int i = 0; i < 4000; ++i) {
    // Mostly a few pages, now and then any: pages come back and are dropped.
    const int64_t page = random() % 4 ? int64_t(random() % 10) : int64_t(random() % kPages);
    const size_t n = 1 + random() % 300;
    const int64_t at = std::min<int64_t>(page * int64_t(kCachePageSize) + random() % kCachePageSize,
                                         file.Size() - int64_t(n));
    const int64_t last = (at + int64_t(n) - 1) / int64_t(kCachePageSize);
    for (int64_t p = at / int64_t(kCachePageSize); p <= last; ++p) use(p);
    ExpectRead(cache, file, at, n);
    ASSERT_EQ(file.reads, model_reads) << "read " << i;
    cache.Prefetch(int64_t(random() % (kPages * kCachePageSize + 500)), 1 + random() % 200);
    ASSERT_EQ(file.reads, model_reads) << "prefetch " << i;
  }
  EXPECT_EQ(cache.resident_pages(), kHeld);
}

// Which page goes when the cache is full and pages carry hints of their next use: the
// least recently used one when no use ahead is known of it, else the one needed last;
// hints whose time has passed count as none.
TEST(PageCacheHints, ThePageNeededLastGoesFirst) {
  struct Case {
    const char* name;
    uint64_t hints[3];  // of pages 0, 1, 2 (read in that order); 0: none
    uint64_t now;
    int64_t dropped;
  };
  for (const Case& c :
       {Case{"no hints", {0, 0, 0}, 10, 0}, Case{"needed last", {100, 50, 200}, 10, 2},
        Case{"oldest without a hint", {0, 50, 60}, 10, 0},
        Case{"oldest hinted, another not", {100, 0, 60}, 10, 0},
        Case{"hints passed", {100, 50, 200}, 300, 0}}) {
    SCOPED_TRACE(c.name);
    MappableFile file(10 * kCachePageSize);
    file.can_map = false;
    PageCache cache(3 * kCachePageSize, 0);
    cache.Attach(&file);
    cache.SetClock(5);
    for (int64_t page = 0; page < 3; ++page) {
      ExpectRead(cache, file, page * int64_t(kCachePageSize), 10);
      cache.SetNextUse(page * int64_t(kCachePageSize) + 7, c.hints[page]);
    }
    cache.SetClock(c.now);
    ExpectRead(cache, file, 3 * int64_t(kCachePageSize), 10);  // one of the three goes
    file.reads = 0;
    for (int64_t page = 0; page < 3; ++page) {
      if (page == c.dropped) continue;
      ExpectRead(cache, file, page * int64_t(kCachePageSize) + 100, 10);
    }
    EXPECT_EQ(file.reads, 0);
    ExpectRead(cache, file, c.dropped * int64_t(kCachePageSize) + 100, 10);
    EXPECT_EQ(file.reads, 1);
  }
}

// Reads of pages in a sequence through a cache of `held` pages, dropping the least
// recently used page, or the page needed last (the fewest reads any cache can make).
int ModelReads(const std::vector<int64_t>& pages, size_t held, bool needed_last) {
  std::vector<int64_t> resident;  // most recently used first
  int reads = 0;
  for (size_t i = 0; i < pages.size(); ++i) {
    auto it = std::find(resident.begin(), resident.end(), pages[i]);
    if (it != resident.end()) {
      resident.erase(it);
    } else {
      ++reads;
      if (resident.size() == held) {
        auto drop = resident.end() - 1;
        if (needed_last) {
          size_t latest = 0;
          for (auto r = resident.begin(); r != resident.end(); ++r) {
            const auto next = std::find(pages.begin() + long(i), pages.end(), *r);
            const size_t at = size_t(next - pages.begin());
            if (at >= latest) {
              latest = at;
              drop = r;
            }
          }
        }
        resident.erase(drop);
      }
    }
    resident.insert(resident.begin(), pages[i]);
  }
  return reads;
}

// A walk through an order that sweeps the file again and again (records of random
// groups, each group in record order), the cache three quarters of the file: every record
// reads as the file holds it, and with the walk looking ahead the cache reads the file
// far less often than by use order alone, near the fewest reads possible. Once the walk
// stops, the pages go by use order again.
TEST(WalkAhead, ASweepingWalkKeepsThePagesItNeedsAgain) {
  constexpr uint32_t kRecordLength = 512, kRecords = 16 * kCachePageSize / kRecordLength;
  constexpr size_t kHeld = 12;
  MappableFile file(kRecords * kRecordLength);
  file.can_map = false;
  PageCache cache(kHeld * kCachePageSize, 0);
  cache.Attach(&file);
  std::mt19937 random(11);
  std::vector<std::pair<uint32_t, uint32_t>> keys;  // group, recno
  for (uint32_t recno = 1; recno <= kRecords; ++recno) keys.push_back({random() % 12, recno});
  std::sort(keys.begin(), keys.end());
  tables::RecnoStore order;
  std::vector<int64_t> pages;
  for (const auto& [group, recno] : keys) {
    ASSERT_TRUE(order.Append(recno));
    pages.push_back(int64_t(recno - 1) * kRecordLength / int64_t(kCachePageSize));
  }
  const tables::WalkAhead::Layout layout{0, kRecordLength, kRecords};
  tables::WalkAhead walk;
  for (uint32_t position = 0; position < kRecords; ++position) {
    walk.Step(order, position, layout, cache);
    const uint32_t recno = order.At(position);
    ExpectRead(cache, file, int64_t(recno - 1) * kRecordLength, kRecordLength);
    walk.Read(recno, cache);
  }
  const int lru = ModelReads(pages, kHeld, false), fewest = ModelReads(pages, kHeld, true);
  EXPECT_LT(fewest * 2, lru);  // the case is one where looking ahead matters
  // The window fills as the walk goes: its first pages may go a little early.
  EXPECT_LE(file.reads, fewest + int(kHeld)) << "use order alone: " << lru;

  // Stopped: the pages read last are the ones held, and the oldest of them goes.
  walk.Stop(cache);
  for (int64_t page = 0; page < int64_t(kHeld); ++page)
    ExpectRead(cache, file, page * int64_t(kCachePageSize), 8);
  file.reads = 0;
  ExpectRead(cache, file, int64_t(kHeld) * int64_t(kCachePageSize), 8);
  for (int64_t page = 1; page < int64_t(kHeld); ++page)
    ExpectRead(cache, file, page * int64_t(kCachePageSize), 8);
  EXPECT_EQ(file.reads, 1);
  ExpectRead(cache, file, 0, 8);
  EXPECT_EQ(file.reads, 2);
}

}  // namespace

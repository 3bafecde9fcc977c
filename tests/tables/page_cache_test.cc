// The page cache over a file that can be mapped: what lies in the view is read from it
// without a system call, what lies past it (past the map limit, or appended since the
// last Grow) from the pages, and a view the file has dropped is never used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "tables/page_cache.h"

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

}  // namespace

// WalkAhead: a walk forward through an order (Skip(1) after Skip(1)) that looks ahead
// and tells the table's page cache when each page it holds is needed next (see
// PageCache::SetNextUse). A walk in an order that does not follow the record order
// sweeps the file again and again; a cache smaller than the file that drops the page
// used longest ago then drops just the pages the coming records need, where dropping
// the page needed last keeps them.
//   - The window reaches kWindow positions ahead of the walk. It fills two positions a
//     step, so a walk that starts anew (any other move, another order) costs nothing up
//     front; record numbers are taken only as the order holds them at hand
//     (RecnoStore::Held), never read from its file for this.
//   - Memory, once an area walks an order: the window's ring, and one time per page of
//     the table up to kMaxPages pages (the pages of a bigger table past those get no
//     hints and go least recently used first).
// Hints change which page is dropped, never what a read gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tables/page_cache.h"
#include "tables/recno_store.h"

namespace tables {

class WalkAhead {
 public:
  static constexpr uint32_t kWindow = 16384;
  static constexpr size_t kMaxPages = size_t(1) << 17;

  struct Layout {
    int64_t header_length = 0;
    uint32_t record_length = 0;
    uint32_t record_count = 0;
    bool operator==(const Layout&) const = default;
  };

  // The walk is now at `position` of `order`: one step on from where it was, or a start.
  void Step(const RecnoStore& order, uint32_t position, const Layout& layout, PageCache& cache);
  // Record recno was just read through the cache: when it is the walk's current one,
  // the cache learns when its page is needed next.
  void Read(uint32_t recno, PageCache& cache);
  // Another kind of read or move: the hints given so far no longer count.
  void Stop(PageCache& cache);

  bool active() const { return active_; }

 private:
  uint64_t TimeOf(uint32_t position) const { return base_ + position; }
  int64_t OffsetOf(uint32_t recno) const {
    return layout_.header_length + int64_t(recno - 1) * layout_.record_length;
  }
  void Start(const RecnoStore& order, uint32_t position, const Layout& layout);
  void Scan(PageCache& cache);

  bool active_ = false;
  const RecnoStore* order_ = nullptr;  // whose walk it is (compared, never read after it goes)
  Layout layout_;
  uint32_t at_ = 0;             // the walk's position
  uint32_t current_ = 0;        // its record number (0: not at hand)
  bool read_ = false;           // whether that record has been read
  uint32_t frontier_ = 0;       // the next position to look at
  uint64_t base_ = 1;           // the time of position p is base_ + p
  uint64_t latest_ = 0;         // the latest time handed out
  std::vector<uint64_t> next_;  // per position of the window (p % kWindow): next use of its page
  std::vector<uint64_t> last_;  // per page: the time of its latest position looked at
};

}  // namespace tables

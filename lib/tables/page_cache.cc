/*
 * Reads a file's bytes either straight from a mapped view of its first bytes or through a bounded
 * set of fixed-size pages. The pages sit in slots of pages_, which are linked into a use list from
 * newest_ to oldest_ and found by page number through the open-addressed index_. Fetch ties these
 * together: on a hit it moves the page to the head of the list, and on a miss it takes a new slot
 * or a victim, unindexes the victim, then loads, links and indexes the page. The view is used only
 * after Grow has mapped it; Attach and Invalidate drop pages, hints and index entries together.
 */
#include "tables/page_cache.h"

#include <algorithm>
#include <cstring>

namespace tables {

PageCache::PageCache(size_t capacity_bytes, int64_t map_limit)
    : capacity_pages_(std::max<size_t>(1, capacity_bytes / kCachePageSize)), map_limit_(map_limit) {
  // The index size is a power of two, so a mask can replace a modulo, and it is at least twice the
  // page count with a minimum of 8. For example, 4 MiB gives 512 pages and so 1024 places. At most
  // half the places are ever taken, so a free place always ends a probe.
  size_t places = 8;
  while (places < 2 * capacity_pages_) places *= 2;
  index_.resize(places);
}

size_t PageCache::Find(int64_t number) const {
  const size_t mask = index_.size() - 1;
  // A probe stops at the first free place (number -1), because an entry is never stored past a
  // free place of its run.
  for (size_t i = Place(number); index_[i].number >= 0; i = (i + 1) & mask) {
    if (index_[i].number == number) return index_[i].slot;
  }
  return kNone;
}

void PageCache::Index(int64_t number, size_t slot) {
  const size_t mask = index_.size() - 1;
  size_t i = Place(number);
  while (index_[i].number >= 0) i = (i + 1) & mask;
  index_[i] = {number, slot};
}

void PageCache::Unindex(int64_t number) {
  const size_t mask = index_.size() - 1;
  size_t i = Place(number);
  while (index_[i].number != number) {
    if (index_[i].number < 0) return;
    i = (i + 1) & mask;
  }
  // Moves later entries of the run back into the gap, so that no probe stops early.
  for (size_t next = (i + 1) & mask; index_[next].number >= 0; next = (next + 1) & mask) {
    const size_t home = Place(index_[next].number);
    // The entry may fill the gap when its home is not cyclically within (i, next].
    if (((next - home) & mask) >= ((next - i) & mask)) {
      index_[i] = index_[next];
      i = next;
    }
  }
  // The last gap, once no later entry of the run can fill it, becomes free.
  index_[i] = Entry{};
}

void PageCache::Attach(platform::File* file) {
  file_ = file;
  // Read and Prefetch use no view of the previous file until Grow maps this one.
  mapped_ = 0;
  Invalidate();
}

void PageCache::Grow(int64_t file_size) {
  if (!file_ || map_limit_ <= 0) return;
  const int64_t want = std::min(file_size, map_limit_);
  int64_t held = 0;
  file_->MappedPrefix(&held);  // none once the file was cut under the view
  // Maps again when more is wanted than was mapped, or when the file's view now holds less than
  // mapped_.
  if (want <= mapped_ && held >= mapped_) return;
  // mapped_ takes what MapPrefix returns, which may be less than want.
  mapped_ = file_->MapPrefix(want);
}

void PageCache::Invalidate() {
  // Hints name slots and the index names slots, so both go with the pages.
  pages_.clear();
  hints_.clear();
  std::fill(index_.begin(), index_.end(), Entry{});
  newest_ = oldest_ = kNone;
}

void PageCache::Unlink(size_t slot) {
  Page& p = pages_[slot];
  (p.newer == kNone ? newest_ : pages_[p.newer].older) = p.older;
  (p.older == kNone ? oldest_ : pages_[p.older].newer) = p.newer;
  p.newer = p.older = kNone;
}

void PageCache::MakeNewest(size_t slot) {
  Page& p = pages_[slot];
  p.older = newest_;
  p.newer = kNone;
  (newest_ == kNone ? oldest_ : pages_[newest_].newer) = slot;
  newest_ = slot;
}

void PageCache::Load(Page& page, int64_t number) {
  // A reused slot keeps its buffer; only the first use of a slot allocates.
  if (!page.bytes) page.bytes = std::make_unique<uint8_t[]>(kCachePageSize);
  page.number = number;
  // valid takes what ReadAt returns (short at the file's end), or 0 when detached.
  page.valid =
      file_ ? file_->ReadAt(number * int64_t(kCachePageSize), page.bytes.get(), kCachePageSize) : 0;
  ++file_reads_;
}

PageCache::Page& PageCache::Fetch(int64_t number) {
  // Walks in record order ask for the newest page again and again: no lookup then.
  if (newest_ != kNone && pages_[newest_].number == number) return pages_[newest_];
  if (const size_t held = Find(number); held != kNone) {
    if (held != newest_) {
      Unlink(held);
      MakeNewest(held);
    }
    return pages_[held];
  }
  size_t slot;
  if (pages_.size() < capacity_pages_) {
    slot = pages_.size();
    pages_.emplace_back();
  } else {
    // The victim leaves the use list and the index before reuse; otherwise Find would still map
    // its old number to this slot.
    slot = Victim();
    Unlink(slot);
    Unindex(pages_[slot].number);
  }
  Page& page = pages_[slot];
  // This makes any hint left for the slot's previous page stale, because hints are only pushed
  // with a when above now_, never 0.
  page.next_use = 0;
  Load(page, number);
  MakeNewest(slot);
  Index(number, slot);
  return page;
}

size_t PageCache::Victim() {
  // The oldest page goes when no use ahead is known of it. Otherwise the heap yields the page
  // needed last among those whose hints still match. For example, with now 10 and held pages
  // needed at 12 and 30, the one needed at 30 is dropped.
  if (pages_[oldest_].next_use <= now_) return oldest_;
  while (!hints_.empty()) {
    const Hint top = hints_.front();
    std::pop_heap(hints_.begin(), hints_.end());
    hints_.pop_back();
    if (pages_[top.slot].next_use == top.when && top.when > now_) return top.slot;
  }
  return oldest_;
}

void PageCache::SetNextUse(int64_t offset, uint64_t when) {
  if (offset < 0) return;
  // Only a held page takes a hint; the offset selects its page.
  const size_t slot = Find(offset / int64_t(kCachePageSize));
  if (slot == kNone) return;
  pages_[slot].next_use = when;
  if (when <= now_) return;
  // With 512 pages, compaction runs at 2064 hints: stale and past entries go, and the heap is
  // rebuilt.
  if (hints_.size() >= 4 * capacity_pages_ + 16) {
    std::erase_if(
        hints_, [&](const Hint& h) { return pages_[h.slot].next_use != h.when || h.when <= now_; });
    std::make_heap(hints_.begin(), hints_.end());
  }
  hints_.push_back({when, slot});
  std::push_heap(hints_.begin(), hints_.end());
}

void PageCache::Prefetch(int64_t offset, size_t n) const {
  if (n == 0 || offset < 0) return;
  const uint8_t* bytes = nullptr;
  // The view is used only when the whole range lies in the mapped part and the file's view still
  // reaches that far.
  if (mapped_ > 0 && offset <= mapped_ && int64_t(n) <= mapped_ - offset) {
    int64_t length = 0;
    const uint8_t* view = file_->MappedPrefix(&length);
    if (view && offset + int64_t(n) <= length) bytes = view + offset;
  }
  if (!bytes) {
    const int64_t number = offset / int64_t(kCachePageSize);
    const size_t inside = size_t(offset % int64_t(kCachePageSize));
    const size_t slot = Find(number);
    if (slot == kNone) return;
    const Page& page = pages_[slot];
    // Only bytes already loaded into the held page are announced.
    n = std::min(n, kCachePageSize - inside);  // the page's part only
    if (page.valid < inside + n) return;
    bytes = page.bytes.get() + inside;
  }
  constexpr size_t kLine = 64;
  // The start is rounded down to a 64-byte line, so each line is touched once.
  const uintptr_t first = reinterpret_cast<uintptr_t>(bytes) & ~uintptr_t(kLine - 1);
  for (uintptr_t at = first; at < reinterpret_cast<uintptr_t>(bytes) + n; at += kLine)
    __builtin_prefetch(reinterpret_cast<const void*>(at));
}

size_t PageCache::Read(int64_t offset, uint8_t* out, size_t n) {
  if (mapped_ > 0 && offset >= 0 && offset <= mapped_ && int64_t(n) <= mapped_ - offset) {
    int64_t length = 0;
    // Asked each time: the file may have dropped its view (see MappedPrefix).
    if (const uint8_t* view = file_->MappedPrefix(&length); view && offset + int64_t(n) <= length) {
      std::memcpy(out, view + offset, n);
      // Still there: the file was not cut under the copy (see MappedPrefix).
      if (file_->MappedPrefix(&length) == view) return n;
    }
  }
  // Page by page: for offset 8000 and n 400, page 0 gives 192 bytes from inside 8000, then page 1
  // gives 208 bytes from inside 0.
  size_t done = 0;
  while (done < n) {
    const int64_t at = offset + int64_t(done);
    const int64_t number = at / int64_t(kCachePageSize);
    const size_t inside = size_t(at % int64_t(kCachePageSize));
    Page* page = &Fetch(number);
    const size_t want = std::min(n - done, kCachePageSize - inside);
    // A short page may have grown since it was read.
    if (page->valid < inside + want && page->valid < kCachePageSize) Load(*page, number);
    // The page ends at or before the offset, so the file holds nothing more there.
    if (page->valid <= inside) break;
    const size_t take = std::min(want, page->valid - inside);
    std::memcpy(out + done, page->bytes.get() + inside, take);
    done += take;
    // A short take means the file ends inside this page.
    if (take < want) break;
  }
  return done;
}

}  // namespace tables

#include "tables/page_cache.h"

#include <algorithm>
#include <cstring>

namespace tables {

PageCache::PageCache(size_t capacity_bytes, int64_t map_limit)
    : capacity_pages_(std::max<size_t>(1, capacity_bytes / kCachePageSize)),
      map_limit_(map_limit) {}

void PageCache::Attach(platform::File* file) {
  file_ = file;
  mapped_ = 0;
  Invalidate();
}

void PageCache::Grow(int64_t file_size) {
  if (!file_ || map_limit_ <= 0) return;
  const int64_t want = std::min(file_size, map_limit_);
  if (want <= mapped_) return;
  mapped_ = file_->MapPrefix(want);
}

void PageCache::Invalidate() {
  pages_.clear();
  where_.clear();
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
  if (!page.bytes) page.bytes = std::make_unique<uint8_t[]>(kCachePageSize);
  page.number = number;
  page.valid =
      file_ ? file_->ReadAt(number * int64_t(kCachePageSize), page.bytes.get(), kCachePageSize) : 0;
  ++file_reads_;
}

PageCache::Page& PageCache::Fetch(int64_t number) {
  // Walks in record order ask for the newest page again and again: no lookup then.
  if (newest_ != kNone && pages_[newest_].number == number) return pages_[newest_];
  if (auto it = where_.find(number); it != where_.end()) {
    if (it->second != newest_) {
      Unlink(it->second);
      MakeNewest(it->second);
    }
    return pages_[it->second];
  }
  size_t slot;
  if (pages_.size() < capacity_pages_) {
    slot = pages_.size();
    pages_.emplace_back();
  } else {
    slot = oldest_;
    Unlink(slot);
    where_.erase(pages_[slot].number);
  }
  Page& page = pages_[slot];
  Load(page, number);
  MakeNewest(slot);
  where_[number] = slot;
  return page;
}

size_t PageCache::Read(int64_t offset, uint8_t* out, size_t n) {
  if (mapped_ > 0 && offset >= 0 && offset <= mapped_ && int64_t(n) <= mapped_ - offset) {
    int64_t length = 0;
    // Asked each time: the file may have dropped its view (see MappedPrefix).
    if (const uint8_t* view = file_->MappedPrefix(&length); view && offset + int64_t(n) <= length) {
      std::memcpy(out, view + offset, n);
      return n;
    }
  }
  size_t done = 0;
  while (done < n) {
    const int64_t at = offset + int64_t(done);
    const int64_t number = at / int64_t(kCachePageSize);
    const size_t inside = size_t(at % int64_t(kCachePageSize));
    Page* page = &Fetch(number);
    const size_t want = std::min(n - done, kCachePageSize - inside);
    // A short page may have grown since it was read.
    if (page->valid < inside + want && page->valid < kCachePageSize) Load(*page, number);
    if (page->valid <= inside) break;
    const size_t take = std::min(want, page->valid - inside);
    std::memcpy(out + done, page->bytes.get() + inside, take);
    done += take;
    if (take < want) break;
  }
  return done;
}

}  // namespace tables

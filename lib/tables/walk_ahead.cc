#include "tables/walk_ahead.h"

#include <algorithm>

namespace tables {

void WalkAhead::Start(const RecnoStore& order, uint32_t position, const Layout& layout) {
  // Times only grow: every hint of an earlier walk is in the past from now on.
  base_ = latest_ + 1;
  active_ = true;
  order_ = &order;
  layout_ = layout;
  at_ = position;
  frontier_ = position;
  if (next_.empty()) next_.assign(kWindow, 0);
  const int64_t bytes = layout.header_length + int64_t(layout.record_count) * layout.record_length;
  const size_t pages =
      std::min(kMaxPages, size_t((bytes + int64_t(kCachePageSize) - 1) / int64_t(kCachePageSize)));
  if (last_.size() < pages) last_.resize(pages, 0);
}

void WalkAhead::Step(const RecnoStore& order, uint32_t position, const Layout& layout,
                     PageCache& cache) {
  if (active_ && &order == order_ && layout == layout_ && position == at_ + 1) {
    at_ = position;
  } else {
    Start(order, position, layout);
  }
  frontier_ = std::max(frontier_, at_);
  current_ = order.Held(at_);
  read_ = false;
  latest_ = std::max(latest_, TimeOf(at_));
  cache.SetClock(TimeOf(at_));
  Scan(cache);
}

void WalkAhead::Scan(PageCache& cache) {
  const uint32_t end = uint32_t(std::min<uint64_t>(order_->size(), uint64_t(at_) + kWindow));
  for (int looked = 0; looked < 2 && frontier_ < end; ++looked) {
    const uint32_t j = frontier_;
    const uint32_t recno = order_->Held(j);
    if (recno == 0 || recno > layout_.record_count) return;  // tried again at the next step
    const uint64_t when = TimeOf(j);
    next_[j % kWindow] = 0;
    const int64_t offset = OffsetOf(recno);
    const size_t page = size_t(offset / int64_t(kCachePageSize));
    if (page < last_.size()) {
      // The page's previous position in this walk now knows its next use.
      const uint64_t before = last_[page];
      if (before >= TimeOf(at_)) next_[(before - base_) % kWindow] = when;
      const bool passed =
          before >= base_ && (before < TimeOf(at_) || (before == TimeOf(at_) && read_));
      if (passed) cache.SetNextUse(offset, when);
      last_[page] = when;
    }
    latest_ = std::max(latest_, when);
    frontier_ = j + 1;
  }
}

void WalkAhead::Read(uint32_t recno, PageCache& cache) {
  if (!active_) return;
  if (recno != current_ || current_ == 0) {
    Stop(cache);
    return;
  }
  if (read_) return;
  read_ = true;
  // Not met in the window: needed later than any page that was (beyond the window).
  uint64_t when = at_ < frontier_ ? next_[at_ % kWindow] : 0;
  if (when == 0) {
    when = TimeOf(at_) + kWindow;
    latest_ = std::max(latest_, when);
  }
  cache.SetNextUse(OffsetOf(recno), when);
}

void WalkAhead::Stop(PageCache& cache) {
  if (!active_) return;
  active_ = false;
  order_ = nullptr;
  cache.SetClock(latest_ + 1);
}

}  // namespace tables

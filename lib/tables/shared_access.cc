// Shared tables: records through the page cache, the refresh points where the header's
// record count and a rewritten index file are read again, and the bounded wait for the
// index file's rebuild lock.
#include <algorithm>
#include <cstring>

#include "runtime/call_chain.h"
#include "runtime/retry.h"
#include "tables/area.h"
#include "tables/bytes.h"
#include "tables/index_pages.h"

namespace tables {

const uint8_t* Area::record(uint32_t recno) const {
  if (record_loaded == recno && recno != 0) return record_bytes.data();
  record_bytes.resize(header.record_length);
  record_loaded = 0;
  const int64_t at = int64_t(header.header_length) + int64_t(recno - 1) * header.record_length;
  if (recno == 0 ||
      table_cache.Read(at, record_bytes.data(), record_bytes.size()) != record_bytes.size())
    return nullptr;
  if (walk.active()) walk.Read(recno, table_cache);
  record_loaded = recno;
  return record_bytes.data();
}

void Area::PrefetchRecord(uint32_t recno) const {
  if (recno == 0 || recno == record_loaded) return;
  table_cache.Prefetch(int64_t(header.header_length) + int64_t(recno - 1) * header.record_length,
                       header.record_length);
}

bool ReadWholeFile(platform::File& f, std::vector<uint8_t>& out) {
  const int64_t size = f.Size();
  if (size < 0) return false;
  out.resize(size_t(size));
  return f.ReadAt(0, out.data(), out.size()) == out.size();
}

namespace {

// The records completely in a file of this size.
uint32_t CompleteRecords(const TableHeader& h, int64_t file_size) {
  if (file_size <= int64_t(h.header_length) || h.record_length == 0) return 0;
  return uint32_t(std::min<int64_t>((file_size - h.header_length) / h.record_length, UINT32_MAX));
}

}  // namespace

bool LockRebuild(Area& a, bool exclusive, const char* operation) {
  xb::Error e = xb::Error::Generic(xb::kErrLock, kDriverName, kLockSubCode);
  e.file_name = a.index_path;
  e.operation = operation;
  e.can_retry = true;
  e.can_default = true;
  // Each try waits a bounded time for a lock another open holds.
  return xb::RetryUntilDone(e, [&] {
    const int64_t start = a.env->NowMicros();
    for (;;) {
      const int code = a.index_file->Lock(kRebuildLockOffset, 1, exclusive);
      if (code == platform::kOk) return true;
      if (code != platform::kLockViolation || a.env->NowMicros() - start >= kLockWaitMicros) {
        e.os_code = code;
        return false;
      }
      a.env->SleepMicros(kLockPollMicros);
    }
  });
}

void UnlockRebuild(Area& a) {
  a.index_file->Unlock(kRebuildLockOffset, 1);
}

xb::Status ReadIndexOrders(Area& a, bool wait) {
  const bool locked = wait ? LockRebuild(a, false, "OPEN")
                           : a.index_file->Lock(kRebuildLockOffset, 1, false) == platform::kOk;
  if (!locked) return xb::Status::Failure(kLockSubCode, "the rebuild lock is held");
  // The file is walked page by page while the lock keeps other programs from rewriting
  // it, so its orders never mix old and new pages.
  const int64_t size = a.index_file->Size();
  const uint64_t stamp = a.index_file->ChangeStamp();
  // A damaged file is read again only once it has changed.
  a.index_stamp = stamp;
  if (size < 0) {
    UnlockRebuild(a);
    return Corruption("the index could not be read");
  }
  IndexPages pages(a.index_file.get());
  CdxFile cdx;
  xb::Status read;
  if (size > 0) read = ParseCdx(uint64_t(size), pages.Reader(), cdx);
  const bool at_end = a.eof();
  const uint32_t recno = a.recno();
  std::vector<Order> saved = std::move(a.orders);
  if (read.ok()) read = LoadOrders(a, cdx);
  UnlockRebuild(a);
  if (!read.ok()) {
    a.orders = std::move(saved);
    return read;
  }
  a.orders_deferred = false;
  RaiseOrderFailures(a, "OPEN");  // with the lock let go
  // Tags this area already had keep their order numbers: another copy of the program
  // starting rebuilds them one by one, moving each to the end of the file's list, and
  // the numbers the program chose orders by must not change meaning meanwhile. New
  // tags follow; tags gone from the file are dropped (a controlling one gives order 0).
  const std::string controlling = a.order ? saved[size_t(a.order - 1)].tag : std::string();
  std::vector<Order> loaded = std::move(a.orders);
  std::vector<bool> taken(loaded.size(), false);
  a.orders.clear();
  for (const Order& old : saved)
    for (size_t i = 0; i < loaded.size(); ++i)
      if (!taken[i] && loaded[i].tag == old.tag) {
        a.orders.push_back(std::move(loaded[i]));
        taken[i] = true;
        break;
      }
  for (size_t i = 0; i < loaded.size(); ++i)
    if (!taken[i]) a.orders.push_back(std::move(loaded[i]));
  a.order = 0;
  for (size_t i = 0; i < a.orders.size(); ++i)
    if (!controlling.empty() && a.orders[i].tag == controlling) a.order = int(i) + 1;
  a.pos = at_end ? a.count() : a.PositionOfRecno(recno);
  if (a.order && a.pos >= a.orders[size_t(a.order - 1)].recnos.size()) a.pos = a.count();
  return {};
}

void RefreshArea(Area& a) {
  const bool at_end = a.eof();
  uint8_t head[dbf_layout::kRecordLength + 2];
  const int64_t size = a.table_file->Size();
  if (size >= 0 && a.table_file->ReadAt(0, head, sizeof head) == sizeof head) {
    a.header.record_count =
        std::min(GetLe32(head + dbf_layout::kRecordCount), CompleteRecords(a.header, size));
  }
  a.table_cache.Invalidate();
  if (size >= 0) a.table_cache.Grow(size);
  a.memo_cache.Invalidate();
  a.record_loaded = 0;
  if (at_end || (a.order == 0 && a.pos >= a.count())) a.pos = a.count();
  // A rebuild under way keeps the orders, and the file is tried at the next refresh
  // point; a damaged one too, but tried again only once it has changed.
  if (a.index_file && a.index_file->ChangeStamp() != a.index_stamp)
    (void)ReadIndexOrders(a, /*wait=*/false);
}

}  // namespace tables

/*
 * Holds the work areas with the current area's number, maps cursor positions to record numbers
 * through an order's stores, and raises the engine's errors. ReadOrder and LoadOrders fill an
 * order's record numbers from a parsed index tag. PositionOf builds the order's inverse the first
 * time it is needed, and Drop clears it. Failures of an order's temporary stores are collected by
 * the stores and raised later by RaiseOrderFailures, which PositionOfRecno and LostRecno call
 * after their lookups. RaiseIn, RaiseEmptyArea and RetryWhileCorrupt fill errors and raise them as
 * a library function of the engine.
 */
#include "tables/area.h"

#include "runtime/call_chain.h"
#include "runtime/retry.h"

#include <algorithm>
#include <array>
#include <optional>

#include "tables/workarea.h"

namespace tables {

std::string g_building_tag;

namespace area_detail {
// One slot more than kMaxAreas, so an area number indexes it directly from 1; the current area
// starts as area 1.
std::array<Area, kMaxAreas + 1> areas;
int current = 1;
}  // namespace area_detail

namespace {
BuildProgress g_build_progress;
}  // namespace

namespace {
// Calls each(position, recno) for every number of the store, read in blocks; false when
// the store failed on the way.
template <typename Each>
bool EachRecno(const RecnoStore& store, Each each) {
  // Blocks bound a walk's buffer to 16384 numbers (64 KiB) whatever the store's size, and the
  // buffer is never larger than the store.
  constexpr uint32_t kBlock = 16384;
  std::vector<uint32_t> block(std::min(kBlock, store.size()));
  const uint32_t n = store.size();
  for (uint32_t first = 0; first < n; first += kBlock) {
    const uint32_t count = std::min(kBlock, n - first);
    // A failed read ends the walk at once; the positions already handed to each stay handed.
    if (!store.Read(first, block.data(), count)) return false;
    for (uint32_t i = 0; i < count; ++i) each(first + i, block[i]);
  }
  return true;
}
}  // namespace

uint32_t Order::PositionOf(uint32_t recno) const {
  if (!where_built_) {
    where_built_ = true;
    where_.Clear();
    // Made in slices of record numbers, one pass over the order each: only a slice is in
    // memory besides the stores.
    const uint64_t slice_size =
        std::max<size_t>(1, recnos.limits().inverse_slice_bytes / sizeof(uint32_t));
    // A first pass finds the largest record number, which sizes the inverse at max + 1 entries,
    // index 0 included; each later pass fills one slice, so the order is read once per slice plus
    // once.
    uint32_t max = 0;
    bool read = EachRecno(recnos, [&](uint32_t, uint32_t r) { max = std::max(max, r); });
    std::vector<uint32_t> slice;
    // Example with slices of 2 numbers and recnos [3,1,2]: max is 3, the slices come out [0,2]
    // then [3,1], where_ becomes [0,2,3,1], and PositionOf(3) returns 1 - 1 = 0.
    for (uint64_t first = 0; read && first <= max; first += slice_size) {
      slice.assign(size_t(std::min<uint64_t>(slice_size, uint64_t(max) + 1 - first)), 0);
      read = EachRecno(recnos, [&](uint32_t i, uint64_t r) {
        if (r >= first && r - first < slice.size()) slice[size_t(r - first)] = i + 1;
      });
      for (uint32_t p : slice)
        if (!where_.Append(p)) break;
    }
    // where_built_ stays set, so the build is not tried again until Drop clears it.
    if (!read) where_.Clear();  // the numbers were lost while read
  }
  const uint32_t at = where_.At(recno);
  // A 0 in the inverse means absent, and an absent number maps to recnos.size(), one past the last
  // position.
  return at ? at - 1 : recnos.size();
}

void Order::Drop() {
  recnos = RecnoStore();  // the file and every buffer go
  where_ = RecnoStore();
  // Clearing the flag makes the next PositionOf rebuild the inverse from the new numbers.
  where_built_ = false;
}

uint32_t Area::PositionOfRecno(uint32_t recno) const {
  // Without a controlling order the position is the record number less one, the reverse of
  // RecnoAt's p + 1.
  if (!order) return recno - 1;
  const uint32_t at = orders[size_t(order - 1)].PositionOf(recno);
  // Raised after the lookup, with no operation name, so a store failure during it reaches the
  // user.
  RaiseOrderFailures(*this, "");
  return at;
}

uint32_t Area::LostRecno() const {
  // RecnoAt comes here when a store gave 0 for a position; the pending failure raised here is what
  // explains that empty record.
  RaiseOrderFailures(*this, "");
  return 0;
}

void RaiseOrderFailures(const Area& a, const char* operation) {
  for (const Order& o : a.orders) {
    RecnoStore::Failure failure = o.recnos.TakeFailure();
    // At most one failure per order is raised per call: the inverse's store is looked at only when
    // the numbers' store has none.
    if (failure == RecnoStore::Failure::kNone) failure = o.where_.TakeFailure();
    if (failure == RecnoStore::Failure::kNone) continue;
    const bool write = failure == RecnoStore::Failure::kWrite;
    xb::Error e = xb::Error::Generic(write ? xb::kErrWrite : xb::kErrRead, kDriverName,
                                     write ? kWriteSubCode : kReadSubCode);
    e.operation = operation;
    e.description = xb::Value::Text(xb::GenericDescription(e.gen_code) +
                                    ": the temporary file of order " + o.tag);
    e.can_default = true;
    xb::Raise(e);
  }
}

void Area::Reset() {
  *this = Area{};
}

xb::Answer RaiseIn(const char* function, xb::Error& e) {
  std::optional<xb::Frame> frame;
  // When made, the frame lives until Raise returns, so the error shows the function as the
  // innermost level; a chain that already ends in it gets no second level.
  if (xb::CallChain::ProcName(0) != function) frame.emplace(function, kDriverName, 0);
  return xb::Raise(e);
}

void SetBuildProgress(BuildProgress progress) {
  g_build_progress = std::move(progress);
}

void ReportBuildProgress(const Area& a, const std::string& tag, uint64_t done) {
  if (g_build_progress) g_build_progress(a.path, tag, done, a.count());
}

void RaiseEmptyArea(const char* operation) {
  xb::Error e = xb::Error::Generic(xb::kErrNoTable, "DBCMD", kEmptyAreaSubCode);
  e.operation = operation;
  e.can_default = true;
  RaiseIn(operation, e);  // the command that was running is a level of the call chain
}

bool RetryWhileCorrupt(const std::string& file, const char* operation,
                       const std::function<xb::Status()>& attempt) {
  xb::Error e;
  // describe refills the one shared Error from the latest failure, so each retry raises the
  // message of its own attempt.
  const auto describe = [&](const xb::Status& failure) {
    e.gen_code = xb::kErrCorruption;
    e.sub_system = xb::Value::Text(kDriverName);
    e.sub_code = xb::Value::Number(failure.code());
    e.description =
        xb::Value::Text(xb::GenericDescription(xb::kErrCorruption) + ": " + failure.message());
    e.file_name = file;
    e.operation = operation;
    e.can_retry = true;
    e.can_default = true;
  };
  // RetryUntilDone runs the attempt and, while it fails, raises e through RaiseIn as `operation`;
  // the answer decides whether the attempt runs again.
  return xb::RetryUntilDone(
      e,
      [&] {
        const xb::Status s = attempt();
        if (!s.ok()) describe(s);
        return s.ok();
      },
      [operation](xb::Error& raised) { return RaiseIn(operation, raised); });
}

xb::Status ReadOrder(const Area& a, const CdxFile& cdx, const CdxTag& t, Order& out) {
  // The order starts afresh on the area's Env, and the table's record count is the limit its
  // numbers are checked against.
  out = Order(a.env);
  out.tag = t.name;
  out.key_text = t.key_text;
  return TagRecords(cdx, t, a.count(), [&out](uint32_t recno) { out.recnos.Append(recno); });
}

xb::Status LoadOrders(Area& a, const CdxFile& cdx) {
  // Orders are gathered in a local list and moved in only after every tag was read, so a
  // corruption in any tag leaves a.orders as it was.
  std::vector<Order> orders;
  for (const auto& t : cdx.tags) {
    Order o;
    if (xb::Status s = ReadOrder(a, cdx, t, o); !s.ok()) return s;
    orders.push_back(std::move(o));
  }
  a.orders = std::move(orders);
  return {};
}

}  // namespace tables

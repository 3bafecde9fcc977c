// The state behind one work area, shared by the files of the engine (not public).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"
#include "runtime/error.h"
#include "runtime/status.h"
#include "tables/cdx_format.h"
#include "tables/dbf_format.h"
#include "tables/page_cache.h"
#include "tables/recno_store.h"
#include "tables/sub_codes.h"
#include "tables/walk_ahead.h"
#include "tables/workarea.h"

namespace tables {

constexpr const char* kDriverName = "DBFCDX";

// The index file's rebuild lock: a byte no data reaches, so readers of the data are
// never blocked by it. Shared while the file is read, exclusive while it is rewritten.
constexpr int64_t kRebuildLockOffset = 0x7FFFFFF8LL;
// How long a rebuild lock is waited for before the lock error, and the pause between
// tries (on the Env's clock).
constexpr int64_t kLockWaitMicros = 4000000;
constexpr int64_t kLockPollMicros = 20000;

// An open order: a copy of its tag's record numbers taken when the tag was read or
// built, in a store of bounded memory (recno_store.h).
struct Order {
  explicit Order(platform::Env* env = nullptr) : recnos(env), where_(env) {}
  std::string tag;
  std::string key_text;
  RecnoStore recnos;  // record numbers in key order
  // The position of recno (recnos.size() when it is not in the order); the inverse is
  // built when first needed, in memory as bounded as the numbers'.
  uint32_t PositionOf(uint32_t recno) const;
  // Lets the numbers go (the tag is being replaced).
  void Drop();

  mutable RecnoStore where_;  // recno -> position + 1, 0 when not in the order
  mutable bool where_built_ = false;
};

struct Area {
  bool open = false;
  std::string alias;
  std::string path;
  bool shared = true;
  bool read_only = false;
  platform::Env* env = nullptr;  // the Env the files were opened with
  std::unique_ptr<platform::File> table_file;
  mutable PageCache table_cache{kTableCacheBytes, kTableMapBytes};  // records are read through it
  TableHeader header;  // record_count: complete records counted at the last refresh
  std::unique_ptr<platform::File> memo_file;  // when the table has memo fields
  PageCache memo_cache{kMemoCacheBytes, kMemoMapBytes};
  uint32_t memo_block_size = 0;
  std::string memo_path;
  std::unique_ptr<platform::File> index_file;
  std::string index_path;
  bool index_attached = false;
  uint64_t index_stamp = 0;      // the index file's change stamp when its orders were read
  bool orders_deferred = false;  // opened with tags_follow: the orders are read later
  std::vector<Order> orders;
  int order = 0;  // controlling order, 0 = record order
  // Cursor: position in the controlling order's sequence; count() means end of table.
  uint32_t pos = 0;
  bool bof = false;

  uint32_t count() const { return header.record_count; }
  bool eof() const { return pos >= count(); }
  // The record at a position of the controlling order; 0 (no record: empty fields)
  // when the order's temporary file failed, which is raised then.
  uint32_t RecnoAt(uint32_t position) const {
    if (!order) return position + 1;
    const uint32_t recno = orders[size_t(order - 1)].recnos.At(position);
    return recno ? recno : LostRecno();
  }
  uint32_t recno() const { return eof() ? count() + 1 : RecnoAt(pos); }
  uint32_t PositionOfRecno(uint32_t recno) const;
  // The bytes of record recno (deletion flag first, record_length bytes), read through
  // the page cache; nullptr when the record is not completely in the file (it shrank).
  // Valid until the next call for another record or a refresh. The tag builder reads
  // records through this too.
  const uint8_t* record(uint32_t recno) const;
  // Record recno is the next one a walk reads: see PageCache::Prefetch.
  void PrefetchRecord(uint32_t recno) const;
  void Reset();

  mutable std::vector<uint8_t> record_bytes;
  mutable uint32_t record_loaded = 0;  // the recno in record_bytes, 0 for none
  // A walk forward through the controlling order: Skip(1) moves it, record() tells it
  // what was read (see walk_ahead.h).
  mutable WalkAhead walk;

 private:
  uint32_t LostRecno() const;
};

// Raises the failures of orders' temporary files not raised yet (a write error when one
// could not be made or written, a read error when it could not be read back), as
// `operation`; such an order holds no records.
void RaiseOrderFailures(const Area& a, const char* operation);

// Re-reads the record count from the table header (counting only records completely
// in the file), drops the cached pages, and reads the orders again when another program
// rewrote the index file. The position keeps its record; at end of table it stays there.
void RefreshArea(Area& a);

// Takes the rebuild lock of the area's index file, waiting at most kLockWaitMicros on
// the Env's clock, then raising 41 "Lock Failure" (retry waits again). False when the
// default was chosen.
bool LockRebuild(Area& a, bool exclusive, const char* operation);
void UnlockRebuild(Area& a);

// Reads a whole open file; false on a short read.
bool ReadWholeFile(platform::File& f, std::vector<uint8_t>& out);

// The work areas and the current one's number. Inline: every field read of every record
// starts from the current area.
namespace area_detail {
extern std::array<Area, kMaxAreas + 1> areas;
extern int current;
}  // namespace area_detail

inline Area& AreaAt(int n) {  // 1..255
  return area_detail::areas[size_t(n)];
}
inline Area& Current() {
  return area_detail::areas[size_t(area_detail::current)];
}
inline int CurrentNumber() {
  return area_detail::current;
}
inline void SetCurrentNumber(int n) {
  area_detail::current = n;
}

// The companion file of a table (".cdx", ".fpt"): an existing one in either case, else
// ".cdx" in lower case and ".fpt" in the case of the table's extension.
std::string CompanionPath(platform::Env* env, const std::string& table_path,
                          const std::string& lower_ext);
// Opens (mode kCreate: creates when missing) the index file with the create-error retry
// loop (20/1006, the OS code, retry and default); false when the default was chosen.
bool OpenIndexFile(Area& a, platform::OpenMode mode, const char* operation);
// Reads the production index under a shared lock and loads its orders; a damaged one is
// set aside without a dialog (the table opens without orders, the next tag build starts
// the file afresh). With `defer`, only opens the file: orders_deferred is set and the
// orders are read by the tag build that follows.
void OpenProductionIndex(Area& a, bool defer);
// Reads the index file under its shared rebuild lock and loads its orders, keeping the
// current order number and record. With `wait` the lock is waited for as LockRebuild
// does (and may raise); without, a held lock fails at once. Not ok, with the orders
// untouched, when the lock was not had (kLockSubCode) or the file cannot be read whole
// and valid (a Corruption saying what is wrong).
xb::Status ReadIndexOrders(Area& a, bool wait);

// Raising helpers: each fills an Error, goes through xb::Raise and returns the answer.
// Raises `e` as the library function `function` of the table engine: a level of the call
// chain with the engine's module name and line 0, unless that function is already the
// innermost level.
xb::Answer RaiseIn(const char* function, xb::Error& e);
void RaiseEmptyArea(const char* operation);
// Runs attempt until it is ok; each failure (a Corruption, saying what is wrong) is
// raised as 32 "Corruption detected" of `file`, as the library function `operation`,
// with retry (attempt runs again) and default. False when the default was chosen.
bool RetryWhileCorrupt(const std::string& file, const char* operation,
                       const std::function<xb::Status()>& attempt);

// Tells the progress callback (if any) how far the build of `tag` in a has come.
void ReportBuildProgress(const Area& a, const std::string& tag, uint64_t done);
// The tag being built now (for the reports from inside the key loop).
extern std::string g_building_tag;

// The order of tag t of the index, its records read (a number past the table's records
// is corruption; out then holds the ones read before it).
xb::Status ReadOrder(const Area& a, const CdxFile& cdx, const CdxTag& t, Order& out);
// Loads the orders of the index image into the area; on a corruption the area keeps
// the orders it had.
xb::Status LoadOrders(Area& a, const CdxFile& cdx);

}  // namespace tables

// A bounded cache of fixed-size pages of one file: records and memo blocks are read
// through it, never the whole file. Pages are dropped least recently used first; a
// short page (at the end of the file) is read again when more of it is asked for, so a
// file that grows is seen. Invalidate() drops every page (the file may have changed
// under us: another program writes shared tables).
//
// Where the file's Env can map, the file's first bytes (up to a limit that keeps a
// 32-bit address space free) are read from a mapped view instead: records asked for in
// an index's order then cost no system call each. The view shows what other programs
// write at once; Grow() maps the longer file after another program appended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/env.h"

namespace tables {

constexpr size_t kCachePageSize = 8192;
constexpr size_t kTableCacheBytes = size_t(4) << 20;  // per open table
constexpr size_t kMemoCacheBytes = size_t(1) << 20;   // per open memo file
// How much of a file may be mapped: the system keeps a mapped file's pages in the
// process as long as it likes, so the view is bounded like the cache (a 1,000,000-record
// table of the program's fits; of a bigger one the rest is read through the pages). The
// same on 32-bit, where it also leaves the address space free.
constexpr int64_t kTableMapBytes = int64_t(128) << 20;
constexpr int64_t kMemoMapBytes = int64_t(32) << 20;

class PageCache {
 public:
  explicit PageCache(size_t capacity_bytes = kTableCacheBytes, int64_t map_limit = 0);

  // Reads through file from now on (not owned; nullptr detaches); drops every page.
  void Attach(platform::File* file);
  // The file is now file_size bytes long: maps the part the view does not hold yet, up to
  // the limit (an Env that cannot map leaves every read to the pages).
  void Grow(int64_t file_size);
  // Copies up to n bytes at offset into out; returns how many the file holds there
  // (short at its end).
  size_t Read(int64_t offset, uint8_t* out, size_t n);
  void Invalidate();
  // Asks the processor to bring the bytes at [offset, offset + n) into its caches when
  // they are in the view or in a page held now: a walk in an index's order announces
  // its next record this way, so that the record's memory is near by the time it is
  // read. Changes nothing and reads nothing from the file.
  void Prefetch(int64_t offset, size_t n) const;

  // Hints of a reader that knows what it reads next (see walk_ahead.h), on a clock of its
  // own that never goes back: `now` is the present; a page held with a next use later
  // than now is needed again then. The page dropped for another is the least recently
  // used one when no use ahead is known of it (none given, or one that passed), else
  // the page needed last. Without hints the pages go least recently used first.
  void SetClock(uint64_t now) { now_ = now; }
  // The page holding offset, when held, is next needed at `when` (0: not known).
  void SetNextUse(int64_t offset, uint64_t when);

  size_t capacity_pages() const { return capacity_pages_; }
  size_t resident_pages() const { return pages_.size(); }
  uint64_t file_reads() const { return file_reads_; }
  int64_t mapped_bytes() const { return mapped_; }

 private:
  struct Page {
    int64_t number = -1;
    size_t valid = 0;
    size_t newer = kNone, older = kNone;  // the use list, most recent at its head
    uint64_t next_use = 0;                // see SetNextUse
    std::unique_ptr<uint8_t[]> bytes;
  };
  static constexpr size_t kNone = SIZE_MAX;
  Page& Fetch(int64_t number);
  void Load(Page& page, int64_t number);
  void Unlink(size_t slot);
  void MakeNewest(size_t slot);
  size_t Victim();  // the slot of the page to drop (the cache is full)
  // The index of the pages held: page number -> slot, by open addressing with linear
  // probes over twice as many places as pages (no allocation once made).
  size_t Place(int64_t number) const {
    return size_t(uint64_t(number) * 0x9E3779B97F4A7C15u >> 32) & (index_.size() - 1);
  }
  size_t Find(int64_t number) const;  // the slot, or kNone
  void Index(int64_t number, size_t slot);
  void Unindex(int64_t number);

  platform::File* file_ = nullptr;
  size_t capacity_pages_;
  int64_t map_limit_;
  int64_t mapped_ = 0;  // what the last Grow mapped
  std::vector<Page> pages_;
  struct Entry {
    int64_t number = -1;  // -1: free
    size_t slot = kNone;
  };
  std::vector<Entry> index_;
  size_t newest_ = kNone, oldest_ = kNone;
  uint64_t file_reads_ = 0;
  uint64_t now_ = 0;
  // The pages with a use ahead, needed last on top. An entry whose page has another
  // next use by now (or none) is passed over; the heap is compacted as it grows.
  struct Hint {
    uint64_t when;
    size_t slot;
    bool operator<(const Hint& o) const { return when < o.when; }
  };
  std::vector<Hint> hints_;
};

}  // namespace tables

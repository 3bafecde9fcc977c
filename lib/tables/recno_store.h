// The record numbers of one order, in a memory bounded whatever the table's size: held
// in memory while few, past a limit in a temporary file (through the Env, removed when
// the store goes) read back through a small cache of fixed-size pages. Walks position
// by position stay cheap: a number of a cached page costs a comparison and a load.
//
// A store is a private copy: nothing another program does to the index file changes
// it. When its temporary file fails (created, written or read) the store lets its
// numbers go: it is then empty, TakeFailure() says why once, and it never serves a
// number it does not hold (At answers 0). Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"

namespace tables {

struct RecnoLimits {
  size_t memory_bytes = size_t(1) << 20;   // held in memory up to this, then spilled
  size_t page_bytes = size_t(4) << 10;     // a page of the cache (rounded down to 2^n)
  size_t cache_bytes = size_t(256) << 10;  // the page cache of a spilled store
  size_t write_bytes = size_t(64) << 10;   // appends gathered before one write
  // An order's inverse (position by record number) is made in slices of this many
  // bytes, one pass over the numbers each: memory only while it is made.
  size_t inverse_slice_bytes = size_t(4) << 20;
};
// The limits new stores get; tests make them small so that small tables spill.
RecnoLimits DefaultRecnoLimits();
void SetDefaultRecnoLimits(const RecnoLimits& limits);

class RecnoStore {
 public:
  enum class Failure { kNone, kWrite, kRead };

  // env: where the temporary file is made (nullptr: the current Env, when needed).
  explicit RecnoStore(platform::Env* env = nullptr, RecnoLimits limits = DefaultRecnoLimits());
  ~RecnoStore();
  RecnoStore(RecnoStore&&) noexcept;
  RecnoStore& operator=(RecnoStore&&) noexcept;

  // Adds a number at the end; false (and the store empty) when the temporary file failed.
  bool Append(uint32_t recno) {
    std::vector<uint32_t>& to = file_ ? tail_ : memory_;
    if (to.size() + 1 >= to.capacity() || failure_ != Failure::kNone) return AppendSlow(recno);
    to.push_back(recno);
    ++size_;
    return true;
  }
  // Empties the store (a failure is forgotten); a temporary file is kept for reuse.
  void Clear();
  uint32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The number at position; 0 past the end and when the temporary file could not be
  // read (the store is empty from then on).
  uint32_t At(uint32_t position) const {
    if (const uint32_t* number = AtHand(position)) return *number;
    return position < size_ ? AtSlow(position) : 0;
  }
  // The number at position when the store has it at hand (in memory or in a cached
  // page); 0 when it would have to be read, past the end and after a failure.
  uint32_t Held(uint32_t position) const {
    const uint32_t* number = AtHand(position);
    return number ? *number : 0;
  }
  // Copies the numbers at [position, position + n) into out, past the cache (for whole
  // passes over the store); false when they are not all there (the file failed: the
  // store is empty then).
  bool Read(uint32_t position, uint32_t* out, size_t n) const;
  // A failure not yet reported, once: the caller raises it.
  Failure TakeFailure() const;
  bool spilled() const { return file_ != nullptr; }
  std::string file_path() const;  // the temporary file's, empty when not spilled
  const RecnoLimits& limits() const { return limits_; }
  size_t resident_bytes() const;  // what it holds in memory now (for the tests)

 private:
  struct TempFile;
  struct Page {
    uint32_t number = UINT32_MAX;
    uint32_t valid = 0;  // numbers read (a page at the file's end may be short)
    std::unique_ptr<uint32_t[]> numbers;
  };
  bool AppendSlow(uint32_t recno);
  // Where the number at position lies at hand (in memory, the tail or a cached page);
  // null past the end and when it would have to be read.
  const uint32_t* AtHand(uint32_t position) const {
    if (position >= size_) return nullptr;
    if (!file_) return &memory_[position];
    if (position >= flushed_) return &tail_[position - flushed_];
    const uint32_t page = position >> page_shift_;
    const uint32_t inside = position & ((uint32_t(1) << page_shift_) - 1);
    const Page& p = pages_[page % pages_.size()];
    return p.number == page && inside < p.valid ? &p.numbers[inside] : nullptr;
  }
  uint32_t AtSlow(uint32_t position) const;
  bool Spill();
  bool Flush();
  void Lose(Failure why) const;

  // Mutable: a failed read in At lets the numbers go.
  platform::Env* env_;
  RecnoLimits limits_;
  uint32_t page_shift_;  // a page holds 2^page_shift_ numbers
  mutable uint32_t size_ = 0;
  mutable std::vector<uint32_t> memory_;  // every number, while not spilled
  // Spilled: numbers [0, flushed_) in the file, the rest in tail_.
  mutable std::unique_ptr<TempFile> file_;
  mutable uint32_t flushed_ = 0;
  mutable std::vector<uint32_t> tail_;
  mutable std::vector<Page> pages_;  // a page's slot: its number modulo their count
  mutable Failure failure_ = Failure::kNone;
  mutable bool reported_ = false;
};

}  // namespace tables

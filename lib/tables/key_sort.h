// Sorting fixed-length keys: most-significant-byte radix sort over record indexes,
// with a comparison sort for small buckets. Equal keys keep ascending index order.
// KeyRunSorter bounds the memory of a sort: keys beyond its budget are sorted in runs
// kept in a temporary file and merged as they are read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tables {

// Returns the indexes 0..count-1 ordered by their keys (key i at keys + i * length),
// ties by index. With threads 2, a large sort uses a second thread for half its work.
std::vector<uint32_t> SortKeys(const uint8_t* keys, size_t length, uint32_t count, int threads = 1);

// Keys of records first_recno, first_recno + 1, ... in that order go in; they come out
// by key, equal keys by record number. Memory: about budget_bytes for the keys (at least
// one key), plus a read buffer per run while merging. Not thread-safe; different sorters
// may run on different threads, and a sorter of the records that follow another's may
// hand its runs over to it (Append), so that two threads sort one tag's keys.
class KeyRunSorter {
 public:
  KeyRunSorter(size_t key_length, size_t budget_bytes, int threads = 1, uint32_t first_recno = 1);
  ~KeyRunSorter();
  KeyRunSorter(const KeyRunSorter&) = delete;
  KeyRunSorter& operator=(const KeyRunSorter&) = delete;

  // The number of keys that will come: room for them (up to the budget) is taken at
  // once instead of growing as they come.
  void Expect(uint32_t count) { expected_ = count; }
  // Room for the next record's key (key_length bytes), valid until the next call. Null
  // when a full run could not be written to the temporary file.
  uint8_t* Next();
  // Sorts what is left, which stays in memory as the last run (keys within the budget
  // never reach the temporary file); false when the temporary file failed. Then Read
  // hands out the keys in order; Rewind starts the reading again.
  bool Finish();
  // Takes over the runs of `later`, which sorted the keys of the records right after this
  // one's; both finished. Then Read hands out the keys of both.
  void Append(KeyRunSorter& later);
  bool Read(const uint8_t** key, uint32_t* recno);
  // The next keys side by side (key i at *keys + i * key_length, with (*recnos)[i]),
  // valid until the next call: with a read-ahead, the rest of its block; else one.
  // 0 when the keys ended (or the temporary file failed).
  size_t ReadBlock(const uint8_t** keys, const uint32_t** recnos);
  // With read_ahead, a second thread merges the runs ahead of Read, a block of keys at a
  // time; a failure of the temporary file then shows as the end of the keys, and an
  // exception of that thread (out of memory) comes out of Read. Until the reading ends
  // (Rewind again, or the sorter goes), the sorter is the reading thread's alone.
  bool Rewind(bool read_ahead = false);
  uint32_t count() const { return total_; }
  size_t runs() const;  // runs in the temporary file

 private:
  struct Run;
  struct RunFile;
  struct Ahead;
  bool Spill();
  bool Load(Run& run);
  bool Advance(size_t run);
  bool MergeNext(const uint8_t** key, uint32_t* recno);
  void Produce();
  void StopAhead();
  bool Fill(size_t run);
  bool Before(size_t a, size_t b) const;

  size_t length_;
  size_t capacity_;                  // keys held in memory
  std::unique_ptr<uint8_t[]> keys_;  // the current run, unsorted; not zeroed
  size_t room_ = 0;                  // keys keys_ has room for
  uint32_t expected_ = 0;
  uint32_t held_ = 0;  // keys in keys_
  uint32_t total_ = 0;
  uint32_t read_ = 0;  // keys handed out
  uint32_t first_recno_;
  std::shared_ptr<RunFile> file_;  // this sorter's runs; runs taken over keep their own
  std::vector<std::unique_ptr<Run>> runs_;
  std::vector<size_t> losers_;  // the merge's tree of losers, by node (see Rewind)
  size_t winner_ = 0;           // the run whose entry comes next
  bool failed_ = false;
  int threads_;
  std::unique_ptr<Ahead> ahead_;
  uint32_t block_recno_ = 0;  // ReadBlock's one entry when there is no read-ahead
};

}  // namespace tables

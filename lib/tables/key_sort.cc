#include "tables/key_sort.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/system.h"
#include "tables/key_bytes.h"

namespace tables {
namespace {

constexpr size_t kSmallGroup = 32;
// A group whose remaining key bytes fit in about this much is copied together first:
// its keys lie scattered over the whole key array, and each level of the sort would
// otherwise fetch every one of them from memory again.
constexpr size_t kGatherBytes = size_t(1) << 20;
constexpr size_t kGatherMin = 256;         // below this the copying does not pay
constexpr size_t kParallelGroup = 100000;  // below this a second thread does not pay
// Keys are fetched in an order of their own (a group's keys lie far apart in the key
// array): the key this many entries ahead is asked for early, so that the fetches from
// memory overlap instead of following one another.
constexpr size_t kAhead = 8;
constexpr size_t kFewPrefixesMin = 4096;  // below this the byte passes are quick anyway

inline void FetchEarly(const uint8_t* p) {
  __builtin_prefetch(p);
}

// Eight key bytes from `depth` on as one number (zeros past the key's end) beside the
// key's index: entries sort in a contiguous array, and the keys are touched once per
// eight bytes of depth.
struct Entry {
  uint64_t prefix;
  uint32_t index;
  uint32_t unused;
};

struct Sorter {
  const uint8_t* keys;
  size_t length;
  Entry* base;  // the whole array: a group's scratch is at the same place in `scratch`
  std::vector<Entry> scratch;
  int threads = 1;
  bool gathered = false;  // the keys are a group's copy already

  void SortGathered(Entry* first, Entry* last, size_t depth);

  uint64_t PrefixAt(uint32_t index, size_t depth) const {
    return KeyPrefix(keys + size_t(index) * length + depth, length - depth);
  }

  void SmallSort(Entry* first, Entry* last, size_t depth) {
    std::sort(first, last, [&](const Entry& x, const Entry& y) {
      int c = CompareKeyBytes(keys + size_t(x.index) * length + depth,
                              keys + size_t(y.index) * length + depth, length - depth);
      return c != 0 ? c < 0 : x.index < y.index;
    });
  }

  // Whether a group is in key order as it comes (in index order, so equal keys are too):
  // keys often are, within a group, when records were added in key order (an invoice
  // number after a customer's name). One comparison per key, and the first step down
  // ends it.
  bool InOrder(const Entry* first, const Entry* last, size_t depth) const {
    const size_t rest = length - depth;
    const uint8_t* prev = keys + size_t(first->index) * length + depth;
    for (const Entry* e = first + 1; e != last; ++e) {
      if (size_t(last - e) > kAhead) FetchEarly(keys + size_t(e[kAhead].index) * length + depth);
      const uint8_t* key = keys + size_t(e->index) * length + depth;
      if (CompareKeyBytes(prev, key, rest) > 0) return false;
      prev = key;
    }
    return true;
  }

  // Places [first, last) by their prefixes in one pass when the prefixes take few
  // distinct values (a few hundred names among many keys): each is looked up in a
  // small hash table, the values are sorted, and the entries are placed by the rank of
  // theirs, in the order they come. False, and nothing moved, when a sample shows many
  // values or the table fills; the sort then goes byte by byte.
  bool PlaceByFewPrefixes(Entry* first, Entry* last) {
    const size_t n = size_t(last - first);
    constexpr size_t kSample = 256, kMaxValues = 4096, kSlots = 2 * kMaxValues;
    {
      std::vector<uint64_t> seen;
      for (size_t i = 0; i < kSample; ++i) seen.push_back(first[i * (n / kSample)].prefix);
      std::sort(seen.begin(), seen.end());
      if (std::unique(seen.begin(), seen.end()) - seen.begin() > int(kSample / 4)) return false;
    }
    std::vector<uint64_t> value(kSlots);
    std::vector<uint32_t> count(kSlots, 0);  // 0: a free slot
    size_t values = 0;
    for (Entry* e = first; e != last; ++e) {
      size_t slot = size_t((e->prefix * 0x9E3779B97F4A7C15ull) >> 51);  // 13 bits
      while (count[slot] != 0 && value[slot] != e->prefix) slot = (slot + 1) & (kSlots - 1);
      if (count[slot] == 0) {
        if (++values > kMaxValues) return false;
        value[slot] = e->prefix;
      }
      ++count[slot];
      e->unused = uint32_t(slot);
    }
    std::vector<uint32_t> used;
    for (uint32_t slot = 0; slot < kSlots; ++slot)
      if (count[slot]) used.push_back(slot);
    std::sort(used.begin(), used.end(),
              [&](uint32_t x, uint32_t y) { return value[x] < value[y]; });
    std::vector<size_t> start(kSlots);
    size_t sum = 0;
    for (uint32_t slot : used) {
      start[slot] = sum;
      sum += count[slot];
    }
    Entry* to = scratch.data() + (first - base);
    for (Entry* e = first; e != last; ++e) to[start[e->unused]++] = *e;
    std::copy(to, to + n, first);
    return true;
  }

  // Sorts [first, last), whose keys agree on their first `depth` bytes and which come
  // in ascending index order: a stable radix sort on the next eight bytes, byte by byte
  // from the last (skipping bytes all entries share), then each run of equal prefixes
  // on the following eight.
  void Sort(Entry* first, Entry* last, size_t depth) {
    const size_t n = size_t(last - first);
    if (n < 2 || depth >= length) return;
    if (n <= kSmallGroup) return SmallSort(first, last, depth);
    if (InOrder(first, last, depth)) return;
    if (depth > 0 && !gathered && n >= kGatherMin && n * (length - depth) <= kGatherBytes)
      return SortGathered(first, last, depth);
    size_t count[8][256] = {};
    for (Entry* e = first; e != last; ++e) {
      if (size_t(last - e) > kAhead) FetchEarly(keys + size_t(e[kAhead].index) * length + depth);
      e->prefix = PrefixAt(e->index, depth);
      for (int d = 0; d < 8; ++d) ++count[d][(e->prefix >> (8 * d)) & 0xFF];
    }
    Entry* from = first;
    Entry* to = scratch.data() + (first - base);
    const bool placed = n >= kFewPrefixesMin && PlaceByFewPrefixes(first, last);
    for (int d = 0; d < 8 && !placed; ++d) {
      if (std::find(count[d], count[d] + 256, n) != count[d] + 256) continue;  // one value
      size_t start[256], sum = 0;
      for (int b = 0; b < 256; ++b) {
        start[b] = sum;
        sum += count[d][b];
      }
      for (Entry* e = from; e != from + n; ++e) to[start[(e->prefix >> (8 * d)) & 0xFF]++] = *e;
      std::swap(from, to);
    }
    if (from != first) std::copy(from, from + n, first);
    if (depth + 8 >= length) return;
    // Runs of equal prefixes are independent: with two threads, each takes about half.
    Entry* split = first;
    if (threads > 1 && n >= kParallelGroup) {
      split = first + n / 2;
      while (split != last && split != first && split->prefix == (split - 1)->prefix) ++split;
    }
    auto runs = [this, depth](Entry* from_entry, Entry* to_entry) {
      for (Entry* g = from_entry; g != to_entry;) {
        Entry* end = g + 1;
        while (end != to_entry && end->prefix == g->prefix) ++end;
        if (end - g > 1) Sort(g, end, depth + 8);
        g = end;
      }
    };
    if (split == first || split == last) return runs(first, last);
    threads = 1;
    std::thread helper(runs, split, last);
    runs(first, split);
    helper.join();
  }
};

// Sorts a group on a copy of its keys' remaining bytes, laid out side by side. The
// group comes in ascending index order, so the copy's order breaks ties the same way.
void Sorter::SortGathered(Entry* first, Entry* last, size_t depth) {
  const size_t n = size_t(last - first), rest = length - depth;
  std::vector<uint8_t> local(n * rest);
  std::vector<uint32_t> index(n);
  for (size_t i = 0; i < n; ++i) {
    index[i] = first[i].index;
    if (i + kAhead < n) FetchEarly(keys + size_t(first[i + kAhead].index) * length + depth);
    CopyKeyBytes(&local[i * rest], keys + size_t(first[i].index) * length + depth, rest);
    first[i].index = uint32_t(i);
  }
  Sorter sub{local.data(), rest, first, std::vector<Entry>(n), 1, true};
  sub.Sort(first, last, 0);
  for (Entry* e = first; e != last; ++e) e->index = index[e->index];
}

uint64_t HashKey(const uint8_t* k, size_t length) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t v;
    std::memcpy(&v, k + i, 8);
    h = (h ^ v) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  for (; i < length; ++i) h = (h ^ k[i]) * 0x100000001B3ull;
  return h ^ (h >> 29);
}

// Keys that repeat a lot (a product name, a customer number) sort as their distinct
// values: each key is looked up once in a hash table, the distinct keys are sorted, and
// the records are placed by the rank of their key in one counting pass, which keeps
// equal keys in index order. False, and nothing done, when more than half the keys are
// distinct: the plain sort is then cheaper.
bool SortByDistinctKeys(const uint8_t* keys, size_t length, uint32_t count,
                        std::vector<uint32_t>& out, int threads) {
  const uint32_t limit = count / 2;
  // The table starts small and doubles when half full: a few dozen distinct keys then
  // stay in a table the processor's cache holds.
  size_t slots = 1024;
  std::vector<uint32_t> table(slots, UINT32_MAX);  // distinct number, by hash
  std::vector<uint32_t> first;                     // a record holding each distinct key
  std::vector<uint32_t> id(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* k = keys + size_t(i) * length;
    size_t slot = HashKey(k, length) & (slots - 1);
    for (;;) {
      const uint32_t d = table[slot];
      if (d == UINT32_MAX) {
        if (first.size() == limit) return false;
        if (2 * (first.size() + 1) > slots) {
          slots *= 2;
          table.assign(slots, UINT32_MAX);
          for (uint32_t e = 0; e < first.size(); ++e) {
            size_t at = HashKey(keys + size_t(first[e]) * length, length) & (slots - 1);
            while (table[at] != UINT32_MAX) at = (at + 1) & (slots - 1);
            table[at] = e;
          }
          slot = HashKey(k, length) & (slots - 1);
          continue;
        }
        table[slot] = uint32_t(first.size());
        id[i] = uint32_t(first.size());
        first.push_back(i);
        break;
      }
      if (CompareKeyBytes(keys + size_t(first[d]) * length, k, length) == 0) {
        id[i] = d;
        break;
      }
      slot = (slot + 1) & (slots - 1);
    }
  }
  table = {};
  const uint32_t distinct = uint32_t(first.size());
  std::vector<uint8_t> values(size_t(distinct) * length);
  for (uint32_t d = 0; d < distinct; ++d)
    CopyKeyBytes(&values[size_t(d) * length], keys + size_t(first[d]) * length, length);
  const std::vector<uint32_t> by_value = SortKeys(values.data(), length, distinct, threads);
  std::vector<uint32_t> start(distinct + 1, 0);  // by distinct number: first place
  std::vector<uint32_t> rank(distinct);
  for (uint32_t r = 0; r < distinct; ++r) rank[by_value[r]] = r;
  for (uint32_t i = 0; i < count; ++i) ++start[rank[id[i]] + 1];
  for (uint32_t r = 0; r < distinct; ++r) start[r + 1] += start[r];
  out.resize(count);
  for (uint32_t i = 0; i < count; ++i) out[start[rank[id[i]]]++] = i;
  return true;
}

constexpr uint32_t kDistinctTry = 4096;  // below this the plain sort is quick anyway
constexpr uint32_t kDistinctSample = 1024;

// Whether keys taken evenly over the whole set repeat enough for the sort by distinct
// keys to be worth trying: keys nearly all different (a name with an invoice number)
// would fill half its table before it gives up. Only the choice of method depends on
// it, never the order.
bool RepeatsEnough(const uint8_t* keys, size_t length, uint32_t count) {
  std::vector<uint64_t> seen(2 * kDistinctSample, 0);  // hashes; 0 is an empty slot
  uint32_t distinct = 0;
  const uint32_t stride = count / kDistinctSample;
  for (uint32_t i = 0; i < kDistinctSample; ++i) {
    const uint64_t h = HashKey(keys + size_t(i) * stride * length, length) | 1;
    size_t slot = h & (seen.size() - 1);
    while (seen[slot] != 0 && seen[slot] != h) slot = (slot + 1) & (seen.size() - 1);
    if (seen[slot] == 0) {
      seen[slot] = h;
      ++distinct;
    }
  }
  return distinct <= kDistinctSample / 2;
}

}  // namespace

std::vector<uint32_t> SortKeys(const uint8_t* keys, size_t length, uint32_t count, int threads) {
  std::vector<uint32_t> sorted;
  if (count >= kDistinctTry && RepeatsEnough(keys, length, count) &&
      SortByDistinctKeys(keys, length, count, sorted, threads))
    return sorted;
  std::vector<Entry> entries(count);
  for (uint32_t i = 0; i < count; ++i) entries[i].index = i;
  Sorter s{keys, length, entries.data(), std::vector<Entry>(count), threads};
  if (count) s.Sort(entries.data(), entries.data() + count, 0);
  std::vector<uint32_t> index(count);
  for (uint32_t i = 0; i < count; ++i) index[i] = entries[i].index;
  return index;
}

namespace {
// A run in the temporary file holds (key, record number) entries in key order.
constexpr size_t kReadBuffer = 64 * 1024;
std::atomic<uint64_t> g_sorter_serial{0};

int SeekTo(std::FILE* f, int64_t offset) {
  return platform::SeekStream(f, offset);
}
}  // namespace

// A temporary file of runs, removed when the last run in it is gone.
struct KeyRunSorter::RunFile {
  std::FILE* f = nullptr;
  std::string path;
  ~RunFile() {
    if (!f) return;
    std::fclose(f);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

// A run of keys in key order: (key, record number) entries in the temporary file, or
// the keys a sorter held last, kept in memory with the order that sorts them.
struct KeyRunSorter::Run {
  std::shared_ptr<RunFile> file;    // null for a run in memory
  int64_t offset = 0;               // in the file: the first entry
  uint32_t count = 0;               // entries
  uint32_t next = 0;                // in the file: entries read
  std::vector<uint8_t> buffer;      // in the file: entries read, not yet all handed out
  size_t at = 0, filled = 0;        // the current entry (in the buffer, or in `order`)
  std::unique_ptr<uint8_t[]> keys;  // in memory: the keys as they came
  std::vector<uint32_t> order;      // in memory: the order that sorts them
  uint32_t first_recno = 0;         // in memory: the record of keys[0]
  const uint8_t* key = nullptr;     // the current entry
  uint32_t recno = 0;
  uint64_t prefix = 0;  // of the current key
  bool done = false;    // every entry handed out
};

KeyRunSorter::KeyRunSorter(size_t key_length, size_t budget_bytes, int threads,
                           uint32_t first_recno)
    : length_(key_length),
      capacity_(std::max<size_t>(1, budget_bytes / key_length)),
      first_recno_(first_recno),
      threads_(threads) {}

// The read-ahead: two blocks of merged keys, one filled by the merging thread while
// Read hands out the other.
struct KeyRunSorter::Ahead {
  // Few handovers: under Wine each wait and wake is a round trip to its server.
  static constexpr size_t kBlockKeys = 16384;
  struct Block {
    std::vector<uint8_t> keys;
    std::vector<uint32_t> recnos;
    size_t n = 0;
    bool full = false;  // the merging thread is done with it
    bool last = false;  // no keys follow
  };
  explicit Ahead(size_t length) {
    for (Block& b : blocks) {
      b.keys.resize(kBlockKeys * length);
      b.recnos.resize(kBlockKeys);
    }
  }
  Block blocks[2];
  std::mutex lock;
  std::condition_variable changed;
  bool stop = false;
  std::exception_ptr thrown;
  std::thread thread;
  size_t reading = 0;    // the block Read hands out
  bool holding = false;  // Read has a block
  size_t at = 0;         // the next entry in it
};

KeyRunSorter::~KeyRunSorter() {
  StopAhead();
}

void KeyRunSorter::StopAhead() {
  if (!ahead_) return;
  {
    std::lock_guard<std::mutex> hold(ahead_->lock);
    ahead_->stop = true;
  }
  ahead_->changed.notify_all();
  ahead_->thread.join();
  ahead_.reset();
}

// The merging thread: fills the blocks in turn until the keys end.
void KeyRunSorter::Produce() {
  Ahead& a = *ahead_;
  try {
    for (size_t w = 0;; w ^= 1) {
      Ahead::Block& b = a.blocks[w];
      {
        std::unique_lock<std::mutex> hold(a.lock);
        a.changed.wait(hold, [&] { return !b.full || a.stop; });
        if (a.stop) return;
      }
      b.n = 0;
      bool more = true;
      const uint8_t* key;
      uint32_t recno;
      while (b.n < Ahead::kBlockKeys && (more = MergeNext(&key, &recno))) {
        CopyKeyBytes(&b.keys[b.n * length_], key, length_);
        b.recnos[b.n++] = recno;
      }
      {
        std::lock_guard<std::mutex> hold(a.lock);
        b.last = !more;
        b.full = true;
      }
      a.changed.notify_all();
      if (!more) return;
    }
  } catch (...) {
    {
      std::lock_guard<std::mutex> hold(a.lock);
      a.thrown = std::current_exception();
    }
    a.changed.notify_all();
  }
}

uint8_t* KeyRunSorter::Next() {
  if (held_ == capacity_ && !Spill()) return nullptr;
  if (held_ == room_) {
    const size_t room =
        std::min(capacity_, std::max<size_t>({size_t(held_) * 2, 1024, size_t(expected_)}));
    std::unique_ptr<uint8_t[]> grown(new uint8_t[room * length_]);
    if (held_) std::memcpy(grown.get(), keys_.get(), size_t(held_) * length_);
    keys_ = std::move(grown);
    room_ = room;
  }
  ++total_;
  return keys_.get() + held_++ * length_;
}

// Sorts the keys held and appends them to the temporary file as one run.
bool KeyRunSorter::Spill() {
  if (failed_) return false;
  if (!file_) {
    std::error_code error;
    std::filesystem::path dir = std::filesystem::temp_directory_path(error);
    const uint64_t stamp = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    auto file = std::make_shared<RunFile>();
    file->path = (dir / ("xbkeys-" + std::to_string(stamp) + "-" +
                         std::to_string(++g_sorter_serial) + ".tmp"))
                     .string();
    file->f = error ? nullptr : std::fopen(file->path.c_str(), "w+b");
    if (!file->f) return !(failed_ = true);
    file_ = std::move(file);
  }
  const std::vector<uint32_t> order = SortKeys(keys_.get(), length_, held_, threads_);
  auto run = std::make_unique<Run>();
  run->file = file_;
  // The runs so far are all in this sorter's file: the last, in memory, comes at Finish.
  run->offset = runs_.empty()
                    ? 0
                    : runs_.back()->offset + int64_t(runs_.back()->count) * int64_t(length_ + 4);
  run->count = held_;
  const uint32_t first_recno = first_recno_ + total_ - held_;
  const size_t entry = length_ + 4;
  std::vector<uint8_t> out(std::max<size_t>(1, kReadBuffer / entry) * entry);
  size_t used = 0;
  std::FILE* f = file_->f;
  if (SeekTo(f, run->offset) != 0) return !(failed_ = true);
  for (size_t k = 0; k < order.size(); ++k) {
    const uint32_t i = order[k];
    if (k + kAhead < order.size()) FetchEarly(keys_.get() + size_t(order[k + kAhead]) * length_);
    CopyKeyBytes(&out[used], keys_.get() + size_t(i) * length_, length_);
    const uint32_t recno = first_recno + i;
    std::memcpy(&out[used + length_], &recno, 4);
    used += entry;
    if (used == out.size()) {
      if (std::fwrite(out.data(), 1, used, f) != used) return !(failed_ = true);
      used = 0;
    }
  }
  if (used && std::fwrite(out.data(), 1, used, f) != used) return !(failed_ = true);
  runs_.push_back(std::move(run));
  held_ = 0;
  return true;
}

bool KeyRunSorter::Finish() {
  // The keys held stay where they are, as the last run, in memory.
  if (held_) {
    auto run = std::make_unique<Run>();
    run->order = SortKeys(keys_.get(), length_, held_, threads_);
    run->count = held_;
    run->first_recno = first_recno_ + total_ - held_;
    run->keys = std::move(keys_);
    runs_.push_back(std::move(run));
    held_ = 0;
  }
  keys_.reset();
  room_ = 0;
  return Rewind();
}

size_t KeyRunSorter::runs() const {
  size_t n = 0;
  for (const auto& run : runs_) n += run->file != nullptr;
  return n;
}

void KeyRunSorter::Append(KeyRunSorter& later) {
  // Its runs come after this one's: on equal keys the earlier run wins, and its records
  // are the earlier ones.
  for (auto& run : later.runs_) runs_.push_back(std::move(run));
  later.runs_.clear();
  total_ += later.total_;
  failed_ = failed_ || later.failed_;
  Rewind();
}

// Makes the run's entry at `at` the current one; false past its end.
bool KeyRunSorter::Load(Run& run) {
  if (run.file) {
    if (run.at >= run.filled) return false;
    run.key = run.buffer.data() + run.at * (length_ + 4);
    std::memcpy(&run.recno, run.key + length_, 4);
  } else {
    if (run.at >= run.count) return false;
    if (run.at + kAhead < run.count)
      FetchEarly(run.keys.get() + size_t(run.order[run.at + kAhead]) * length_);
    const uint32_t i = run.order[run.at];
    run.key = run.keys.get() + size_t(i) * length_;
    run.recno = run.first_recno + i;
  }
  run.prefix = KeyPrefix(run.key, length_);
  return true;
}

// Reads the next buffer of a run in the file; false when the run is used up or the file
// failed.
bool KeyRunSorter::Fill(size_t r) {
  Run& run = *runs_[r];
  const size_t entry = length_ + 4;
  const size_t n = std::min<size_t>(std::max<size_t>(1, kReadBuffer / entry), run.count - run.next);
  if (n == 0) return false;
  run.buffer.resize(n * entry);
  if (SeekTo(run.file->f, run.offset + int64_t(run.next) * int64_t(entry)) != 0 ||
      std::fread(run.buffer.data(), entry, n, run.file->f) != n) {
    failed_ = true;
    return false;
  }
  run.next += uint32_t(n);
  run.at = 0;
  run.filled = n;
  return Load(run);
}

// Moves a run to its next entry; false when it is used up or the file failed.
bool KeyRunSorter::Advance(size_t r) {
  Run& run = *runs_[r];
  ++run.at;
  if (run.file && run.at == run.filled) return Fill(r);
  return Load(run);
}

bool KeyRunSorter::Rewind(bool read_ahead) {
  StopAhead();
  read_ = 0;
  if (runs_.empty()) return !failed_;
  for (const auto& run : runs_)
    if (run->file) std::fflush(run->file->f);
  const size_t k = runs_.size();
  for (size_t r = 0; r < k; ++r) {
    Run& run = *runs_[r];
    run.next = 0;
    run.at = 0;
    run.done = !(run.file ? Fill(r) : Load(run));
    if (failed_) return false;
  }
  // A tree of losers over the runs: the leaves are k..2k-1, node n holds the loser of
  // the match between its children's winners, and winner_ the run with the smallest key.
  std::vector<size_t> winners(2 * k);
  for (size_t r = 0; r < k; ++r) winners[k + r] = r;
  losers_.assign(k, 0);
  for (size_t n = k - 1; n >= 1; --n) {
    const size_t a = winners[2 * n], b = winners[2 * n + 1];
    const bool a_wins = Before(a, b);
    winners[n] = a_wins ? a : b;
    losers_[n] = a_wins ? b : a;
  }
  winner_ = k > 1 ? winners[1] : 0;
  if (read_ahead) {
    ahead_ = std::make_unique<Ahead>(length_);
    try {
      ahead_->thread = std::thread(&KeyRunSorter::Produce, this);
    } catch (const std::system_error&) {
      ahead_.reset();  // no thread to be had: Read merges itself
    }
  }
  return true;
}

// Whether run a's current entry comes before run b's: by key, then the earlier run
// (earlier runs hold the lower record numbers); a used-up run comes last.
bool KeyRunSorter::Before(size_t a, size_t b) const {
  const Run& x = *runs_[a];
  const Run& y = *runs_[b];
  if (x.done || y.done) return !x.done && (y.done || a < b);
  if (x.prefix != y.prefix) return x.prefix < y.prefix;
  if (length_ > 8) {
    const int c = CompareKeyBytes(x.key + 8, y.key + 8, length_ - 8);
    if (c != 0) return c < 0;
  }
  return a < b;
}

size_t KeyRunSorter::ReadBlock(const uint8_t** keys, const uint32_t** recnos) {
  if (!ahead_) {
    if (!Read(keys, &block_recno_)) return 0;
    *recnos = &block_recno_;
    return 1;
  }
  if (!Read(keys, &block_recno_)) return 0;  // makes the block current, its first entry
  Ahead& a = *ahead_;
  const Ahead::Block& b = a.blocks[a.reading];
  const size_t first = a.at - 1;
  *recnos = &b.recnos[first];
  a.at = b.n;  // the rest of the block is handed out with it
  return b.n - first;
}

bool KeyRunSorter::Read(const uint8_t** key, uint32_t* recno) {
  if (ahead_) {
    Ahead& a = *ahead_;
    Ahead::Block* b = &a.blocks[a.reading];
    if (!a.holding || a.at == b->n) {
      if (a.holding) {
        if (b->last) return false;
        {
          std::lock_guard<std::mutex> hold(a.lock);
          b->full = false;
        }
        a.changed.notify_all();
        a.reading ^= 1;
        b = &a.blocks[a.reading];
      }
      {
        std::unique_lock<std::mutex> hold(a.lock);
        a.changed.wait(hold, [&] { return b->full || a.thrown; });
        if (!b->full) std::rethrow_exception(a.thrown);
      }
      a.holding = true;
      a.at = 0;
      if (b->n == 0) return false;
    }
    *key = &b->keys[a.at * length_];
    *recno = b->recnos[a.at++];  // read_ is the merging thread's
    return true;
  }
  return MergeNext(key, recno);
}

bool KeyRunSorter::MergeNext(const uint8_t** key, uint32_t* recno) {
  if (failed_ || runs_.empty()) return false;
  // The entry handed out last stays valid until this call: advance its run now, and
  // let it play its way up against the losers on its path.
  if (read_ > 0 && !runs_[winner_]->done) {
    runs_[winner_]->done = !Advance(winner_);
    if (failed_) return false;
    for (size_t n = (winner_ + runs_.size()) / 2; n >= 1; n /= 2)
      if (Before(losers_[n], winner_)) std::swap(losers_[n], winner_);
  }
  const Run& top = *runs_[winner_];
  if (top.done) return false;
  ++read_;
  *key = top.key;
  *recno = top.recno;
  return true;
}

}  // namespace tables
